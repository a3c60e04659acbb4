// The terminal device driven over a pseudo-terminal: what it sends is read
// from the master side, keys are typed into it.
#include "pc/linux/terminal_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Both ends of one pseudo-terminal. The tests declare it before Capture, and Capture before the
// device, because destruction runs the other way round: the device writes its exit strings while
// the reader still drains them, and the master is closed only after the reader has been joined.
struct Pty {
    int master = -1, slave = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;

    // The environment is part of the setup, since the device reads TERM and the locale in its
    // constructor; so a Pty has to exist before the device it serves. LC_ALL outranks LC_CTYPE and
    // LANG, so the caller's own locale cannot show through.
    Pty(unsigned short rows, unsigned short cols, const char* locale, const char* term = "xterm-256color") {
        setenv("TERM", term, 1);
        setenv("LC_ALL", locale, 1);
        // Curses takes LINES and COLUMNS over the size the terminal reports, which would hide the
        // rows and cols given here.
        unsetenv("LINES");
        unsetenv("COLUMNS");
        struct winsize ws {rows, cols, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
        in = fdopen(slave, "r");
        // A duplicate, so that each stream owns a descriptor of its own and the two fclose calls
        // in the destructor do not close the same one twice.
        out = fdopen(dup(slave), "w");
    }
    ~Pty() {
        fclose(in);
        fclose(out);
        close(master);
    }
    // A failed ASSERT returns from this function only; the test that called it goes on. A case
    // given as a C string ends at its first zero byte.
    void type(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), ssize_t(s.size())); }
    void resize(unsigned short rows, unsigned short cols) {
        struct winsize ws {rows, cols, 0, 0};
        ioctl(master, TIOCSWINSZ, &ws);
    }
};

// Drains the master side so the device never blocks on a full pty.
class Capture {
  public:
    explicit Capture(int fd) : fd_(fd), thread_([this] { run(); }) {}
    // The reader waits at most 20 ms in poll before it looks at the flag again, so the join comes
    // back soon even when the terminal is silent.
    ~Capture() {
        stop_ = true;
        thread_.join();
    }
    // Everything sent since the last call, once the terminal has gone quiet.
    std::string take() {
        // No buffer has this size, so the first look never counts as quiet: there are at least two
        // looks, 100 ms apart. With 500 bytes at the first look and 800 at the second and third,
        // the third ends the wait.
        size_t last = size_t(-1);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> lock(mutex_);
            if (got_.size() == last) break;
            last = got_.size();
        }
        // The loop's lock ended with its block, on break too, so taking the same mutex again does
        // not deadlock. Bytes that came between the two locks are returned as well.
        std::lock_guard<std::mutex> lock(mutex_);
        std::string s;
        s.swap(got_);
        return s;
    }

  private:
    void run() {
        char buf[4096];
        while (!stop_) {
            struct pollfd p {fd_, POLLIN, 0};
            // A timeout, or an event without readable data, goes round again to the test of stop_.
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            got_.append(buf, size_t(n));
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string got_;
    // Declared last on purpose: members are initialised in the order of declaration, and the
    // thread uses the flag, the mutex and the buffer from its first moment.
    std::thread thread_;
};

// The output with every escape sequence the terminal library writes taken
// out; what is left must be text, with no control code but line motion.
std::string without_sequences(const std::string& s, std::string* stray) {
    std::string text;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B && i + 1 < s.size()) {
            char next = s[i + 1];
            if (next == '[') {
                // Steps past Esc and the bracket, then on to the final byte, 0x40 to 0x7E; the for
                // loop's own step passes that one. In "\x1b[93mA" i goes from 0 to 2, stops at the
                // m (4), and A is read next at 5.
                i += 2;
                while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) i++;
                continue;
            }
            if (next == '(' || next == ')') {
                // These sequences have three bytes, as in Esc ( B, which chooses a character set:
                // the third is skipped unseen.
                i += 2;
                continue;
            }
            // Sequences of two bytes. An Esc followed by something else falls through to the test
            // below and is reported as stray.
            if (std::string("78=>M").find(next) != std::string::npos) {
                i++;
                continue;
            }
        }
        // Bytes from 0x80 up count as text, so that UTF-8 glyphs come through whole and can be
        // searched for.
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\b' && c != '\t') || c == 0x7F) *stray += char(c);
        else text += char(c);
    }
    return text;
}

// Character and attribute alternate, the layout show() copies: 80 columns give 4000 bytes, 40 give
// 2000. A vector made for 40 columns is too short to be shown as 80.
std::vector<uint8_t> blank_screen(int columns, uint8_t attr = 0x07) {
    std::vector<uint8_t> cells;
    for (int i = 0; i < columns * 25; i++) {
        cells.push_back(' ');
        cells.push_back(attr);
    }
    return cells;
}

// The characters are code page 437 bytes, not UTF-8, and the text has to end inside the grid. Row
// 3, column 10 of 80 is cell 250, bytes 500 and 501.
void put_text(std::vector<uint8_t>& cells, int columns, int row, int col, const std::string& s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); i++) {
        cells[size_t(row * columns + col + int(i)) * 2] = uint8_t(s[i]);
        cells[size_t(row * columns + col + int(i)) * 2 + 1] = attr;
    }
}

// Every byte value, in every colour, on screen at once.
std::vector<uint8_t> all_bytes_screen() {
    // The 1024 cells start at row 1, which leaves row 0 to the tests' own text. As 7 is odd, each
    // run of 256 cells goes through all 256 attributes once, and i / 256 shifts them by one per
    // run: byte 65 gets attribute 0xC7 in the first run and 0xC8 in the second.
    std::vector<uint8_t> cells = blank_screen(80);
    for (int i = 0; i < 256 * 4; i++) {
        cells[size_t(80 + i) * 2] = uint8_t(i);
        cells[size_t(80 + i) * 2 + 1] = uint8_t(i * 7 + i / 256);
    }
    return cells;
}

class TerminalDeviceTest : public testing::Test {
  protected:
    void SetUp() override { alarm(30); } // a key that never arrives fails instead of hanging
    // Cancels the alarm, which would otherwise go off in a later test; SIGALRM ends the whole test
    // process, not one test.
    void TearDown() override { alarm(0); }
};

TEST_F(TerminalDeviceTest, CellBytesNeverReachTheTerminalAsControlCodes) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    {
        // The block ends the device's life before the last take(), which looks for what the
        // destructor sends.
        TerminalDevice dev(pty.in, pty.out);
        std::vector<uint8_t> cells = all_bytes_screen();
        // The literal is split because B and C are hex digits and would be read as part of the \x
        // escapes. The glyphs expected below are those of code page 437 for 0x1B and 0x07.
        put_text(cells, 80, 0, 10, "A\x1b" "B\x07" "C", 0x1E);
        dev.show(cells.data(), 80, 0, 0);
        std::string sent = capture.take();
        std::string stray;
        std::string text = without_sequences(sent, &stray);
        EXPECT_EQ(stray, "");
        EXPECT_NE(text.find("A\u2190B\u2022C"), std::string::npos) << text;
    }
    EXPECT_NE(capture.take().find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
}

TEST_F(TerminalDeviceTest, WithoutUtf8OnlyAsciiAndLineDrawing) {
    // The C locale's character set is not UTF-8, which puts the device on its ASCII fallback.
    Pty pty(25, 80, "C");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    std::vector<uint8_t> cells = all_bytes_screen();
    put_text(cells, 80, 0, 10, "x\x82y", 0x1E);
    dev.show(cells.data(), 80, 0, 0);
    std::string stray;
    std::string text = without_sequences(capture.take(), &stray);
    EXPECT_EQ(stray, "");
    // Line drawing passes this test too: it is sent as ordinary ASCII characters after a switch of
    // character set, and that switch has been taken out already.
    for (char c : text) EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\b' || c == '\t') << int(c);
    EXPECT_NE(text.find("x.y"), std::string::npos);
}

TEST_F(TerminalDeviceTest, OnlyChangedCellsAreSent) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    std::vector<uint8_t> cells = all_bytes_screen();
    dev.show(cells.data(), 80, 0, 0);
    size_t first = capture.take().size();
    // Row 5, column 40: only the character byte changes, from 'h' (cell 360 of the pattern, 360 -
    // 256 = 104) to the full block, and the attribute stays.
    cells[(5 * 80 + 40) * 2] = 0xDB;
    dev.show(cells.data(), 80, 0, 0);
    std::string second = capture.take();
    EXPECT_NE(second.find("\u2588"), std::string::npos);
    EXPECT_LT(second.size(), 64u) << testing::PrintToString(second);
    EXPECT_GT(first, 20 * second.size());
    // The cells equal the device's shadow copy, so none is put again and only the cursor's move is
    // left to send.
    dev.show(cells.data(), 80, 3, 7); // the cursor alone
    std::string third = capture.take();
    EXPECT_GT(third.size(), 0u);
    EXPECT_LT(third.size(), 16u) << third;
}

TEST_F(TerminalDeviceTest, FortyColumnCellsAreTwoWide) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    // At 40 columns each cell covers two terminal columns, the right one a blank in the same
    // attribute; so "AB" is expected as "A B ".
    std::vector<uint8_t> cells = blank_screen(40, 0x1F);
    put_text(cells, 40, 2, 0, "AB\x01", 0x1F);
    dev.show(cells.data(), 40, 1, 2);
    std::string stray;
    std::string t = capture.take(); EXPECT_NE(without_sequences(t, &stray).find("A B \u263A"), std::string::npos) << testing::PrintToString(t);
}

// A cell's colours reach the terminal as its own: all sixteen on both sides
// where it has sixteen colours; where it has eight, bold for a bright
// foreground.
TEST_F(TerminalDeviceTest, CellColoursAsTheTerminalKnowsThem) {
    // The low four bits of an attribute are the foreground, the high four the background. 0x1E is
    // 14 on 1: with sixteen colours 14 becomes terminal colour 11, sent as 93, and 1 becomes 4,
    // sent as 44. With eight, 14 keeps its low bits, 6, which become 3, sent as 33 with bold for
    // the lost bright bit.
    const struct {
        const char* term;
        uint8_t attr;
        const char* foreground;
        const char* background;
        bool bold;
    } cases[] = {{"xterm-256color", 0x1E, "\x1b[93m", "\x1b[44m", false},
                 {"xterm-256color", 0x74, "\x1b[31m", "\x1b[47m", false},
                 {"xterm-256color", 0xC9, "\x1b[94m", "\x1b[101m", false},
                 {"xterm", 0x1E, "\x1b[33m", "\x1b[44m", true},
                 {"xterm", 0x62, "\x1b[32m", "\x1b[43m", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " attribute " + std::to_string(c.attr));
        Pty pty(25, 80, "C.UTF-8", c.term);
        Capture capture(pty.master);
        TerminalDevice dev(pty.in, pty.out);
        std::vector<uint8_t> cells = blank_screen(80);
        put_text(cells, 80, 3, 10, "Q", c.attr);
        dev.show(cells.data(), 80, 0, 0);
        const std::string sent = capture.take();
        const std::string shown = testing::PrintToString(sent);
        EXPECT_NE(sent.find(c.foreground), std::string::npos) << shown;
        EXPECT_NE(sent.find(c.background), std::string::npos) << shown;
        EXPECT_EQ(sent.find("\x1b[0;1m") != std::string::npos, c.bold) << shown;
    }
}

TEST_F(TerminalDeviceTest, KeysAsThePcKeyboardGivesThem) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    // Keys without a character give 0 and their scan code. Ctrl+C arrives as byte 3, because raw
    // mode makes no signal of it. The euro sign has no place in the PC's character set and is
    // dropped, so the key read is the k after it. The lone Esc is a key only once the decoder's
    // wait for more has run out.
    struct Case { const char* typed; int ch, scan; } cases[] = {
        {"\x1b[A", 0, 0x48}, {"\x1bOB", 0, 0x50}, {"\x1b[15~", 0, 0x3F}, {"\x1bOP", 0, 0x3B},
        {"\x1b[6~", 0, 0x51}, {"\x03", 3, 0x2E}, {"\r", 13, 0x1C},
        {"\x7f", 8, 0x0E}, {"\xc3\xa9", 0x82, 0}, {"\xe2\x82\xac" "k", 'k', 0x25}, {"\x1b", 27, 0x01},
    };
    for (const Case& c : cases) {
        pty.type(c.typed);
        KeyStroke k = dev.read_key();
        EXPECT_EQ(k.ch, c.ch) << c.typed + 1;
        EXPECT_EQ(k.scan, c.scan) << c.typed + 1;
    }
}

// The keys' common sequences whatever TERM names, and what that terminal's
// own description adds.
struct TermCase {
    const char* term;
    const char* own; // a sequence only this terminal's description knows, or ""
    KeyStroke own_key;
};

class TerminalDeviceKeys : public testing::TestWithParam<TermCase> {
  protected:
    void SetUp() override { alarm(30); }
    void TearDown() override { alarm(0); }
};

TEST_P(TerminalDeviceKeys, CommonSequencesUnderAnyTerm) {
    const TermCase& t = GetParam();
    Pty pty(25, 80, "C.UTF-8", t.term);
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    struct Case {
        std::string typed;
        std::vector<KeyStroke> keys;
    };
    const KeyStroke home{0, 0x47}, end{0, 0x4F}, esc{27, 0x01};
    // An unknown but complete sequence, Esc [ 99 ~, is swallowed whole and only the z comes out,
    // while Esc before a plain q is two keys. If the decoder gives fewer keys than a case lists,
    // read_key waits until the alarm.
    std::vector<Case> cases = {
        {"\x1b[1~", {home}}, {"\x1b[4~", {end}}, {"\x1b[7~", {home}}, {"\x1b[8~", {end}},
        {"\x1b[H", {home}}, {"\x1b[F", {end}}, {"\x1bOH", {home}}, {"\x1bOF", {end}},
        {"\x1b[1;5H", {home}}, {"\x1b[2~", {{0, 0x52}}}, {"\x1b[3~", {{0, 0x53}}},
        {"\x1b[5~", {{0, 0x49}}}, {"\x1b[6~", {{0, 0x51}}}, {"\x1b[11~", {{0, 0x3B}}},
        {"\x1bOS", {{0, 0x3E}}}, {"\x1b[17~", {{0, 0x40}}}, {"\x1b[24~", {{0, 0x86}}},
        {"\x1b[D", {{0, 0x4B}}}, {"\x1bOA", {{0, 0x48}}},
        {"\x1b[99~z", {{'z', 0x2C}}}, {"\x1bq", {esc, {'q', 0x10}}},
    };
    if (*t.own) cases.push_back({t.own, {t.own_key}});
    for (const Case& c : cases) {
        pty.type(c.typed);
        for (KeyStroke want : c.keys) {
            KeyStroke k = dev.read_key();
            EXPECT_EQ(k.ch, want.ch) << testing::PrintToString(c.typed);
            EXPECT_EQ(k.scan, want.scan) << testing::PrintToString(c.typed);
        }
    }
    // Nothing was left over: the next key is the next one typed.
    pty.type("k");
    EXPECT_EQ(dev.read_key().ch, 'k');
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminalDeviceKeys,
    testing::Values(TermCase{"xterm-256color", "", {}}, TermCase{"screen", "", {}},
                    TermCase{"vt100", "\x1bOt", {0, 0x3F}}, TermCase{"linux", "\x1b\t", {0, 0x0F}},
                    TermCase{"rxvt", "", {}}, TermCase{"sun", "\x1b[214z", {0, 0x47}}),
    [](const testing::TestParamInfo<TermCase>& info) {
        std::string name = info.param.term;
        // Googletest takes only letters, digits and underscores in a test's name: "xterm-256color"
        // becomes "xterm_256color".
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A terminal that cannot place the cursor is refused as an unknown one is,
// before anything is sent to it.
TEST_F(TerminalDeviceTest, TerminalThatCannotPlaceTheCursorIsRefused) {
    // The first type is known but has no cursor placement, the second is not known at all; both
    // have to end in the same message.
    for (const char* term : {"dumb", "no-such-terminal"}) {
        Pty pty(25, 80, "C.UTF-8", term);
        Capture capture(pty.master);
        try {
            TerminalDevice dev(pty.in, pty.out);
            ADD_FAILURE() << term << " was taken";
        } catch (const TerminalError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("cannot use the terminal type ") + term);
        }
        EXPECT_EQ(capture.take(), "") << term;
    }
}

TEST_F(TerminalDeviceTest, SmallTerminalWaitsForResize) {
    Pty pty(24, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    std::vector<uint8_t> cells = blank_screen(80);
    // Row 24 is the last of the 25, the one a terminal of 24 rows lacks.
    put_text(cells, 80, 24, 0, "bottom", 0x07);
    dev.show(cells.data(), 80, 0, 0);
    std::string before = capture.take();
    EXPECT_NE(before.find("trelvox needs an 80 x 25 terminal"), std::string::npos);
    EXPECT_EQ(before.find("bottom"), std::string::npos);
    pty.resize(25, 80);
    raise(SIGWINCH); // the pty is not this process's terminal, so no one else sends it
    pty.type("z");
    // The device looks at the terminal's size before it waits, and redraws from the picture it
    // kept, so the text appears without another show(). A key taken while the terminal is still
    // too small would be dropped.
    KeyStroke k = dev.read_key();
    EXPECT_EQ(k.ch, 'z');
    EXPECT_NE(capture.take().find("bottom"), std::string::npos);
}

TEST_F(TerminalDeviceTest, ToneRingsTheBellOncePerTone) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    capture.take();
    dev.tone(440);
    // The same tone going on: no second bell until tone_off() has been called.
    dev.tone(440);
    dev.delay(1);
    dev.tone_off();
    dev.tone(880);
    std::string sent = capture.take();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 2);
}

// Waits for a child that runs a device on the pty, reading what it sends.
// (A thread of the parent would be a hazard: the child of a fork gets a copy
// of any lock that thread held.)
int wait_draining(pid_t child, int master, std::string* sent) {
    int status = 0;
    char buf[4096];
    for (;;) {
        struct pollfd p {master, POLLIN, 0};
        // The child is asked about only after 200 ms of silence, so what it sent last is read
        // before its status is returned. The parent has to keep its own slave end open: with all
        // of them closed, poll would report the hang-up at once each time and the silence would
        // never come.
        if (poll(&p, 1, 200) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) sent->append(buf, size_t(n));
        } else if (waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
    }
}

// A signal that ends the process still gives the terminal back, and the
// process then ends by that signal.
struct SignalCase {
    int sig;
    // The order matters: signal_case_name uses the value as an index into its names.
    enum { sent, abort_called, fault } how;
};

class TerminalDeviceSignal : public testing::TestWithParam<SignalCase> {};

std::string signal_case_name(const testing::TestParamInfo<SignalCase>& info) {
    static const char* const how[] = {"sent", "abort", "fault"};
    // Real-time signals have no abbreviation, and the result is null for them. The suffix keeps
    // the names apart where a signal occurs twice, as SEGV_fault and SEGV_sent do.
    const char* name = sigabbrev_np(info.param.sig);
    return std::string(name != nullptr ? name : "RT") + "_" + how[info.param.how];
}

TEST_P(TerminalDeviceSignal, TerminalRestored) {
    const SignalCase c = GetParam();
    Pty pty(25, 80, "C.UTF-8");
    struct termios before {};
    tcgetattr(pty.slave, &before);
    // Raw mode clears this flag; were it clear from the start, the comparison at the end would
    // prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The action found at start is the default one (a sanitizer build
        // has its own for the crash signals).
        signal(c.sig, SIG_DFL);
        TerminalDevice dev(pty.in, pty.out);
        std::vector<uint8_t> cells = blank_screen(80);
        dev.show(cells.data(), 80, 0, 0);
        if (c.how == SignalCase::abort_called) abort();
        if (c.how == SignalCase::fault) {
            // A page without any access, so that the write below makes the kernel raise a real
            // SIGSEGV at the faulting instruction, rather than one sent by a call.
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        }
        raise(c.sig);
        // Reached only if the signal did not end the child; the parent then sees a normal exit and
        // fails. _exit runs no exit handlers, so they cannot restore the terminal in the signal's
        // place.
        _exit(0);
    }
    std::string sent;
    int status = wait_draining(child, pty.master, &sent);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos);
    struct termios after {};
    // The settings belong to the terminal, not to a process, so the parent reads through its own
    // slave end what the child left behind.
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalDeviceSignal,
    testing::Values(SignalCase{SIGTERM, SignalCase::sent}, SignalCase{SIGHUP, SignalCase::sent},
                    SignalCase{SIGINT, SignalCase::sent}, SignalCase{SIGQUIT, SignalCase::sent},
                    SignalCase{SIGUSR1, SignalCase::sent}, SignalCase{SIGPIPE, SignalCase::sent},
                    SignalCase{SIGALRM, SignalCase::sent}, SignalCase{SIGRTMIN + 2, SignalCase::sent},
                    SignalCase{SIGABRT, SignalCase::abort_called}, SignalCase{SIGSEGV, SignalCase::fault},
                    SignalCase{SIGSEGV, SignalCase::sent}, SignalCase{SIGFPE, SignalCase::sent},
                    SignalCase{SIGBUS, SignalCase::sent}, SignalCase{SIGILL, SignalCase::sent}),
    signal_case_name);

// Past the file size limit a write fails with EFBIG; the process goes on.
TEST(TerminalDeviceFileSize, WritePastTheLimitFails) {
    Pty pty(25, 80, "C.UTF-8");
    std::string path = testing::TempDir() + "fsize_" + std::to_string(getpid());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child alone, as the limit would hold for every file the test process writes.
        // Of the first 4096 bytes 1024 fit, a short write; the second write starts at the limit
        // and fails, and the SIGXFSZ that comes with it must not end the process.
        struct rlimit limit {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        TerminalDevice dev(pty.in, pty.out);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char block[4096] = {};
        ssize_t first = write(fd, block, sizeof block);
        ssize_t second = write(fd, block, sizeof block);
        _exit(first == 1024 && second == -1 && errno == EFBIG ? 0 : 1);
    }
    std::string sent;
    int status = wait_draining(child, pty.master, &sent);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unlink(path.c_str());
}

} // namespace
