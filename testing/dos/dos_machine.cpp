// The QEMU machine of the DOS tests. QEMU runs headless with its monitor on
// a Unix socket; each command is a line, answered by output and a new
// "(qemu) " prompt. The screen is read with pmemsave, which writes the
// bytes of video memory to a file exactly as they are.
#include "testing/dos/dos_machine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a FreeDOS machine in a child QEMU process and works it through the monitor socket. boot
// prepares a private copy of the floppy, starts QEMU, connects, and waits for a mark on the
// screen. From then on everything passes through monitor, which sends one command and reads up to
// the next prompt: memory dumps guest bytes to a file, the screen and cursor methods read through
// memory, and key uses it to see a key arrive. pid_ and fd_ hold the process and the socket, with
// -1 once they are given up.
int elapsed_ms(Clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Within single quotes the shell takes everything as it is except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

} // namespace

std::string freedos_image_path() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("TRELVOX_FREEDOS_IMAGE"); env != nullptr && *env != '\0')
        return env;
    return std::string(TRELVOX_SOURCE_DIR) + "/../shared/freedos/freedos-boot-1440k.img";
}

std::string beside_freedos(const std::string& name) {
    return std::filesystem::path(freedos_image_path()).parent_path().string() + "/" + name;
}

std::string dos_machine_unavailable() {
    if (find_tool("qemu-system-i386").empty())
        return "qemu-system-i386 is not installed (Debian package qemu-system-x86)";
    const std::string image = freedos_image_path();
    if (!file_exists(image))
        return "no FreeDOS boot floppy at " + image + " (TRELVOX_FREEDOS_IMAGE names another)";
    for (const char* tool : {"mcopy", "mkfs.fat"})
        if (find_tool(tool).empty()) return std::string(tool) + " is not installed";
    return "";
}

// Returns the exit status, or -1 when the shell cannot be started or was ended by a signal.
// *output is left as it was if popen fails.
int run_command(const std::string& command, std::string* output) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    if (output != nullptr) *output = out;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

DosMachine::DosMachine(const std::string& dir) : dir_(dir), socket_(dir + "/monitor.sock") {}

DosMachine::~DosMachine() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
        // SIGKILL cannot be ignored, so the waitpid after it returns soon and leaves no zombie.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// AUTOEXEC.BAT's first lines, ahead of the setup's own: they show that
// FreeDOS has come this far, then wait for a key and clear the screen, so
// the setup's lines start on an empty screen only once boot() has seen it.
const char* const boot_mark = "FREEDOS-BOOTED";

bool DosMachine::boot(const DosMachineSetup& setup) {
    boots_++;
    const std::string floppy = boot_floppy();
    std::string out;
    // The copy takes over the mode of the source, so a read-only image would give a floppy that
    // mcopy cannot change.
    if (run_command("cp " + shell_quote(freedos_image_path()) + " " + shell_quote(floppy) +
                        " && chmod u+w " + shell_quote(floppy),
                    &out) != 0) {
        error_ = "cannot copy the FreeDOS floppy: " + out;
        return false;
    }
    const std::string mcopy = "MTOOLS_SKIP_CHECK=1 " + find_tool("mcopy") + " -o -i " + shell_quote(floppy);
    const std::string autoexec = dir_ + "/AUTOEXEC.BAT";
    {
        std::ofstream f(autoexec, std::ios::binary);
        f << "@ECHO OFF\r\nECHO " << boot_mark << "\r\nPAUSE > NUL\r\nCLS\r\n";
        for (const std::string& line : setup.autoexec) f << line << "\r\n";
    }
    if (run_command(mcopy + " " + shell_quote(autoexec) + " ::AUTOEXEC.BAT", &out) != 0) {
        error_ = "cannot write AUTOEXEC.BAT: " + out;
        return false;
    }
    if (!setup.config.empty() || !setup.xms_driver.empty()) {
        // The floppy's own lines, each ended by CR LF, the XMS driver's
        // before DOS=HIGH, then the test's.
        const std::string config = dir_ + "/CONFIG.SYS";
        if (run_command(mcopy + " ::CONFIG.SYS " + shell_quote(config), &out) != 0) {
            error_ = "cannot read CONFIG.SYS: " + out;
            return false;
        }
        std::string text;
        {
            std::ifstream in(config, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Without this a last line with no line end would run together with the first line added.
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        if (!setup.xms_driver.empty()) {
            // Also right for a name without a slash: npos + 1 wraps to 0 and the whole string is
            // the name.
            const std::string name = setup.xms_driver.substr(setup.xms_driver.find_last_of('/') + 1);
            if (run_command(mcopy + " " + shell_quote(setup.xms_driver) + " ::" + name, &out) != 0) {
                error_ = "cannot copy the XMS driver: " + out;
                return false;
            }
            // DOS can move into high memory only once an XMS driver provides it. If the file has
            // no such line, the driver goes at the very start.
            const size_t at = text.find("DOS=HIGH");
            text.insert(at == std::string::npos ? 0 : at, "DEVICE=A:\\" + name + "\r\n");
        }
        for (const std::string& line : setup.config) text += line + "\r\n";
        // The unnamed stream is destroyed at the end of the statement, which flushes the file
        // before mcopy reads it.
        std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
        if (run_command(mcopy + " " + shell_quote(config) + " ::CONFIG.SYS", &out) != 0) {
            error_ = "cannot write CONFIG.SYS: " + out;
            return false;
        }
    }

    std::vector<std::string> args = {find_tool("qemu-system-i386"), "-display", "none", "-m",
                                     std::to_string(setup.memory_mb),
                                     "-boot", "a", "-drive",
                                     "file=" + floppy + ",format=raw,if=floppy,index=0"};
    // A drive B: always exists; without an image it holds no disk.
    args.push_back("-drive");
    args.push_back(setup.floppy_b.empty() ? "if=floppy,index=1"
                                          : "file=" + setup.floppy_b + ",format=raw,if=floppy,index=1");
    if (!setup.hard_disk.empty()) {
        args.push_back("-drive");
        args.push_back("file=" + setup.hard_disk + ",format=raw,if=ide,index=0");
    }
    if (!setup.hard_disk_2.empty()) {
        args.push_back("-drive");
        args.push_back("file=" + setup.hard_disk_2 + ",format=raw,if=ide,index=1");
    }
    args.push_back("-monitor");
    // nowait lets the guest start without a client; connect_monitor joins when the socket is
    // there.
    args.push_back("unix:" + socket_ + ",server,nowait");
    args.push_back("-serial");
    args.push_back("none");
    args.push_back("-parallel");
    args.push_back("none");
    args.push_back("-net");
    args.push_back("none");

    const std::string log = dir_ + "/qemu.log";
    pid_ = fork();
    if (pid_ == 0) {
        // QEMU's messages go to the log, which the parent reads back as the reason when the start
        // fails.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        // The pointers lead into args, which must stay unchanged until execv has taken them.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers
        // inherited from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    if (pid_ < 0 || !connect_monitor()) {
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        error_ = "QEMU did not start: " + ss.str();
        return false;
    }
    if (wait_for(boot_mark, setup.boot_ms)) {
        // Answers the PAUSE in AUTOEXEC.BAT, so the setup's own lines start only now.
        press(' ');
        return true;
    }
    // The screen is read before quit, since it comes through the monitor.
    const std::string why = "FreeDOS did not reach AUTOEXEC.BAT within " +
                            std::to_string(setup.boot_ms / 1000) + " s of boot " + std::to_string(boots_) +
                            "; the screen:\n" + screen_text();
    quit();
    // boots_ counts the calls on this object, not the tries of one call. A failed first boot is
    // tried once more, from a fresh floppy copy; a failure on the second or a later boot is final.
    if (boots_ >= 2) {
        error_ = why;
        return false;
    }
    std::fprintf(stderr, "%sbooting it again\n", why.c_str());
    return boot(setup);
}

bool DosMachine::connect_monitor() {
    const auto start = Clock::now();
    // QEMU creates the socket some time after the fork, so early attempts fail and are repeated
    // every 20 ms for up to 10 seconds, each with a new socket.
    while (elapsed_ms(start) < 10000) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            monitor(""); // the banner and the first prompt
            return true;
        }
        close(fd_);
        fd_ = -1;
        // A QEMU that has already ended is noticed here, without waiting out the time limit. The
        // call also reaps it, so pid_ is cleared to keep the destructor from killing a number the
        // system may have given to another process.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Returns all that QEMU wrote, the prompt included, or "" without a connection or when the write
// fails. Reading up to the prompt matters: leftover output would be taken for the answer to the
// next command. After 10 seconds it returns what has come so far.
std::string DosMachine::monitor(const std::string& command) {
    if (fd_ < 0) return "";
    if (!command.empty()) {
        const std::string line = command + "\n";
        if (write(fd_, line.data(), line.size()) < 0) return "";
    }
    // The answer ends with the next prompt.
    std::string out;
    const auto start = Clock::now();
    while (elapsed_ms(start) < 10000) {
        pollfd p{fd_, POLLIN, 0};
        // The short wait brings the loop back to its time check even when QEMU stays silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        // An answer may arrive in several pieces, so the seven characters of the prompt are looked
        // for at the end of all the text gathered, not of the last piece.
        if (out.size() >= 7 && out.compare(out.size() - 7, 7, "(qemu) ") == 0) break;
    }
    return out;
}

std::vector<uint8_t> DosMachine::memory(uint32_t address, uint32_t count) {
    const std::string file = dir_ + "/memory" + std::to_string(dumps_++ % 2) + ".bin";
    // The two file names are used in turn, so an old dump may be there; without the removal a
    // failed pmemsave would hand back its bytes as new.
    std::remove(file.c_str());
    monitor("pmemsave " + std::to_string(address) + " " + std::to_string(count) + " \"" + file + "\"");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The caller can index count bytes in any case: a short or absent dump is filled up with
    // zeros.
    bytes.resize(count);
    return bytes;
}

// Colour text memory: 80 columns by 25 rows, a character and an attribute byte for each cell, 4000
// bytes.
std::vector<uint8_t> DosMachine::screen_cells() { return memory(0xB8000, 4000); }

// The BIOS keeps the cursor of page 0 at 0040:0050, column first, so the pair is column, then row.
std::pair<int, int> DosMachine::cursor() {
    std::vector<uint8_t> at = memory(0x450, 2);
    return {at[0], at[1]};
}

// Takes the screen as settled when two readings quiet_ms apart are equal. After 50 rounds of
// change it returns the last reading, so the caller gets no sign that the screen never came to
// rest.
std::vector<uint8_t> DosMachine::settled_cells(int quiet_ms) {
    std::vector<uint8_t> last = screen_cells();
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
        std::vector<uint8_t> now = screen_cells();
        if (now == last) return now;
        last = now;
    }
    return last;
}

std::vector<std::string> DosMachine::screen_rows() {
    std::vector<uint8_t> cells = screen_cells();
    std::vector<std::string> rows(25);
    // Characters are at the even bytes and attributes at the odd ones; row 1, column 0 is byte
    // 160.
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) rows[r] += static_cast<char>(cells[(r * 80 + c) * 2]);
    return rows;
}

std::string DosMachine::screen_text() {
    std::string text;
    for (const std::string& row : screen_rows()) text += row + "\n";
    return text;
}

bool DosMachine::wait_for_cells(const std::vector<uint8_t>& cells, int timeout_ms) {
    const auto start = Clock::now();
    for (;;) {
        // The screen is compared before the clock is checked, so even a timeout of 0 gets one
        // look. The attributes count too: the right text in other colours does not match.
        if (screen_cells() == cells) return true;
        if (elapsed_ms(start) > timeout_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

namespace {
// QEMU's name of the key whose getkey code is code, upper case through
// shift and Ctrl with a letter for the codes 1 to 26 that have no key of
// their own; "" for a code that no key of the US layout gives.
std::string qemu_key_of(int code) {
    switch (code) {
    case K_ENTER: return "ret";
    case K_ESC: return "esc";
    case K_BACKSPACE: return "backspace";
    case '\t': return "tab";
    case K_F1: return "f1";
    case K_F2: return "f2";
    case K_HOME: return "home";
    case K_UP: return "up";
    case K_PGUP: return "pgup";
    case K_LEFT: return "left";
    case K_RIGHT: return "right";
    case K_END: return "end";
    case K_DOWN: return "down";
    case K_PGDN: return "pgdn";
    case ' ': return "spc";
    case '-': return "minus";
    case '_': return "shift-minus";
    case '.': return "dot";
    case ',': return "comma";
    case '/': return "slash";
    case '\\': return "backslash";
    case ':': return "shift-semicolon";
    case ';': return "semicolon";
    case '=': return "equal";
    case '+': return "shift-equal";
    case '*': return "shift-8";
    case '?': return "shift-slash";
    case '!': return "shift-1";
    }
    const auto letter = [](int c) { return std::string(1, static_cast<char>(c)); };
    if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) return letter(code);
    if (code >= 'A' && code <= 'Z') return "shift-" + letter(code - 'A' + 'a');
    // Code 3 gives ctrl-c. The switch comes first, so 9 has already become the Tab key and not
    // ctrl-i.
    if (code >= 1 && code <= 26) return "ctrl-" + letter(code - 1 + 'a');
    return "";
}
} // namespace

void DosMachine::press(int code) {
    const std::string name = qemu_key_of(code);
    if (name.empty()) {
        // Marks the test as failed but lets it go on; no key is sent.
        ADD_FAILURE() << "no QEMU key for the code " << code;
        return;
    }
    key(name);
}

void DosMachine::type(const std::string& text) {
    // The cast keeps bytes above 127 from becoming negative codes.
    for (char c : text) press(static_cast<unsigned char>(c));
}

void DosMachine::ctrl_break() { key("ctrl-pause"); }

void DosMachine::key(const std::string& name) {
    // The tail of the BIOS keyboard buffer (0040:001C) moves when the
    // keyboard interrupt has put the key in; the program may already have
    // taken it out again, which moves the head only.
    const auto tail = [this] { return memory(0x41C, 2); };
    // Read before the key is sent, since afterwards there would be nothing to compare with. The
    // address is 0x40 * 16 + 0x1C = 0x41C.
    const std::vector<uint8_t> before = tail();
    monitor("sendkey " + name);
    const auto start = Clock::now();
    // Waiting for each key keeps a fast run of them in order and from crowding the guest. The
    // limit of half a second covers a key that leaves the tail where it was.
    while (tail() == before && elapsed_ms(start) < 500)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void DosMachine::change_floppy(int drive, const std::string& image) {
    monitor("change floppy" + std::to_string(drive) + " " + image + " raw");
}

void DosMachine::quit() {
    // Makes a second call harmless, as pid_ is -1 once the process has been reaped.
    if (pid_ <= 0) return;
    // Asking QEMU to quit lets it finish writing the disk images; the kill below is only for a
    // process that has not ended after 10 seconds.
    monitor("quit");
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    const auto start = Clock::now();
    while (elapsed_ms(start) < 10000) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
