// The terminal device driven over a pseudo-terminal: what it sends is read
// from the master side, keys are typed into it.
#include "pc/terminal_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Both ends of a pseudo-terminal: the device gets the slave as its two streams, the test plays
// keyboard and screen at the master. Tests declare it before the capture and the device, so it is
// destroyed last and its descriptors outlive both.
struct Pty {
    int master = -1, slave = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;

    Pty(unsigned short rows, unsigned short cols, const char* locale) {
        // The environment must be set before a device is built: curses picks the terminal type
        // from TERM, and the device's setlocale call reads LC_ALL. LINES and COLUMNS would
        // override the size given to the pty.
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", locale, 1);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        struct winsize ws {rows, cols, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
        in = fdopen(slave, "r");
        // The duplicate gives each stream a descriptor of its own, so that each fclose closes a
        // different one; the slave itself goes with in.
        out = fdopen(dup(slave), "w");
    }
    ~Pty() {
        fclose(in);
        fclose(out);
        close(master);
    }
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
    ~Capture() {
        stop_ = true;
        thread_.join();
    }
    // Everything sent since the last call, once the terminal has gone quiet.
    std::string take() {
        // No buffer has this size, so the first pass cannot end the wait: take returns after two
        // sleeps at the earliest, once 100 ms have added nothing.
        size_t last = size_t(-1);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> lock(mutex_);
            if (got_.size() == last) break;
            last = got_.size();
        }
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
            // The 20 ms limit lets the loop look at stop_ even when nothing is sent; without it
            // the join in the destructor could wait for good.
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
    // Declared last because members are built in order: the thread starts at once and uses stop_,
    // mutex_ and got_.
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
                // Parameters run up to a final byte from 0x40 to 0x7E: in ESC [ 3 1 m the scan
                // stops at m, and the for loop steps past it.
                i += 2;
                while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) i++;
                continue;
            }
            if (next == '(' || next == ')') {
                i += 2;
                continue;
            }
            if (std::string("78=>M").find(next) != std::string::npos) {
                i++;
                continue;
            }
        }
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\b' && c != '\t') || c == 0x7F) *stray += char(c);
        else text += char(c);
    }
    return text;
}

std::vector<uint8_t> blank_screen(int columns, uint8_t attr = 0x07) {
    std::vector<uint8_t> cells;
    for (int i = 0; i < columns * 25; i++) {
        cells.push_back(' ');
        cells.push_back(attr);
    }
    return cells;
}

void put_text(std::vector<uint8_t>& cells, int columns, int row, int col, const std::string& s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); i++) {
        // The index counts rows of the given width: row 2 of a 40-column screen begins at cell 80,
        // byte 160. The caller keeps the text inside the screen.
        cells[size_t(row * columns + col + int(i)) * 2] = uint8_t(s[i]);
        cells[size_t(row * columns + col + int(i)) * 2 + 1] = attr;
    }
}

// Every byte value, in every colour, on screen at once.
std::vector<uint8_t> all_bytes_screen() {
    std::vector<uint8_t> cells = blank_screen(80);
    for (int i = 0; i < 256 * 4; i++) {
        cells[size_t(80 + i) * 2] = uint8_t(i);
        // The factor 7 is odd, so 256 cells in a row run through all 256 attributes; i / 256
        // shifts the pairing each round, giving byte 0 the attributes 0 to 3. The 1024 cells end
        // in row 13 and leave row 0 for a test's own text.
        cells[size_t(80 + i) * 2 + 1] = uint8_t(i * 7 + i / 256);
    }
    return cells;
}

class TerminalDeviceTest : public testing::Test {
  protected:
    void SetUp() override { alarm(30); } // a key that never arrives fails instead of hanging
    void TearDown() override { alarm(0); }
};

TEST_F(TerminalDeviceTest, CellBytesNeverReachTheTerminalAsControlCodes) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    {
        // The inner block destroys the device while the capture still runs, so the exit sequence
        // can be read afterwards.
        TerminalDevice dev(pty.in, pty.out);
        std::vector<uint8_t> cells = all_bytes_screen();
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
    Pty pty(25, 80, "C");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    std::vector<uint8_t> cells = all_bytes_screen();
    put_text(cells, 80, 0, 10, "x\x82y", 0x1E);
    dev.show(cells.data(), 80, 0, 0);
    std::string stray;
    std::string text = without_sequences(capture.take(), &stray);
    EXPECT_EQ(stray, "");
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
    // Cell 440 held byte 104 (440 - 80 = 360, less 256), so this is a real change, and the only
    // cell that differs from the device's shadow copy.
    cells[(5 * 80 + 40) * 2] = 0xDB;
    dev.show(cells.data(), 80, 0, 0);
    std::string second = capture.take();
    EXPECT_NE(second.find("\u2588"), std::string::npos);
    EXPECT_LT(second.size(), 64u) << testing::PrintToString(second);
    EXPECT_GT(first, 20 * second.size());
    dev.show(cells.data(), 80, 3, 7); // the cursor alone
    std::string third = capture.take();
    EXPECT_GT(third.size(), 0u);
    EXPECT_LT(third.size(), 16u) << third;
}

TEST_F(TerminalDeviceTest, FortyColumnCellsAreTwoWide) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    std::vector<uint8_t> cells = blank_screen(40, 0x1F);
    put_text(cells, 40, 2, 0, "AB\x01", 0x1F);
    // Each cell covers two terminal columns, the right one a blank in the same attribute, hence
    // the spaces in the expected text; cursor column 1 lands on terminal column 2.
    dev.show(cells.data(), 40, 1, 2);
    std::string stray;
    std::string t = capture.take(); EXPECT_NE(without_sequences(t, &stray).find("A B \u263A"), std::string::npos) << testing::PrintToString(t);
}

TEST_F(TerminalDeviceTest, KeysAsThePcKeyboardGivesThem) {
    Pty pty(25, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    struct Case { const char* typed; int ch, scan; } cases[] = {
        {"\x1b[A", 0, 0x48}, {"\x1bOB", 0, 0x50}, {"\x1b[15~", 0, 0x3F}, {"\x1bOP", 0, 0x3B},
        {"\x1b[6~", 0, 0x51}, {"\x03", 3, 0x2E}, {"\x1bx", 0, 0x2D}, {"\r", 13, 0x1C},
        {"\x7f", 8, 0x0E}, {"\xc3\xa9", 0x82, 0}, {"\xe2\x82\xac" "k", 'k', 0x25}, {"\x1b", 27, 0x01},
    };
    for (const Case& c : cases) {
        // The whole sequence is waiting before the read starts, so Esc and x make Alt+X, while the
        // lone Esc finds nothing behind it. The euro sign has no code page 437 character: read_key
        // passes over it and returns the k.
        pty.type(c.typed);
        KeyStroke k = dev.read_key();
        EXPECT_EQ(k.ch, c.ch) << c.typed + 1;
        EXPECT_EQ(k.scan, c.scan) << c.typed + 1;
    }
}

TEST_F(TerminalDeviceTest, SmallTerminalWaitsForResize) {
    Pty pty(24, 80, "C.UTF-8");
    Capture capture(pty.master);
    TerminalDevice dev(pty.in, pty.out);
    std::vector<uint8_t> cells = blank_screen(80);
    put_text(cells, 80, 24, 0, "bottom", 0x07);
    dev.show(cells.data(), 80, 0, 0);
    std::string before = capture.take();
    EXPECT_NE(before.find("trelvox needs an 80 x 25 terminal"), std::string::npos);
    EXPECT_EQ(before.find("bottom"), std::string::npos);
    pty.resize(25, 80);
    raise(SIGWINCH); // the pty is not this process's terminal, so no one else sends it
    // read_key asks for the size before it waits, so the picture kept by show is painted before
    // the z is read; while the terminal is too small, keys are dropped.
    pty.type("z");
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
    // This call is silent because a tone is already on; tone_off is what lets the next one ring,
    // hence two bells for three calls.
    dev.tone(440);
    dev.delay(1);
    dev.tone_off();
    dev.tone(880);
    std::string sent = capture.take();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 2);
}

// A signal that ends the process still gives the terminal back.
class TerminalDeviceSignal : public testing::TestWithParam<int> {};

TEST_P(TerminalDeviceSignal, TerminalRestored) {
    Pty pty(25, 80, "C.UTF-8");
    struct termios before {};
    tcgetattr(pty.slave, &before);
    // Line mode must be on at the start, or the comparison at the end would prove nothing: raw
    // turns it off in the child.
    ASSERT_TRUE(before.c_lflag & ICANON);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TerminalDevice dev(pty.in, pty.out);
        std::vector<uint8_t> cells = blank_screen(80);
        dev.show(cells.data(), 80, 0, 0);
        raise(GetParam());
        _exit(0);
    }
    int status = 0;
    std::string sent;
    char buf[4096];
    for (;;) {
        struct pollfd p {pty.master, POLLIN, 0};
        // Reading goes on while the child lives, so it cannot block on a full pty; its end is
        // looked for only after 200 ms without output, when the exit sequence has been read.
        if (poll(&p, 1, 200) > 0) {
            ssize_t n = read(pty.master, buf, sizeof buf);
            if (n > 0) sent.append(buf, size_t(n));
        } else if (waitpid(child, &status, WNOHANG) == child) {
            break;
        }
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos);
    struct termios after {};
    // The parent's own slave descriptor keeps the pty alive after the child, so its modes can
    // still be read.
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalDeviceSignal, testing::Values(SIGTERM, SIGHUP));

} // namespace
