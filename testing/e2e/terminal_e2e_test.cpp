// The real binary in an 80 x 25 tmux pane named xterm-256color, the common
// case of a TERM that names another terminal than the one in use: tmux's
// grey keys, sequences of no key, Esc typed ahead, the signals that end the
// program, a file size limit, and a terminal that cannot place the cursor.
#include "testing/temp_dir.h"
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
const std::string& binary = trelvox_binary;
const std::string xterm_env = "LANG=C.UTF-8 TERM=xterm-256color";

std::string read_all(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A scratch directory with a disk image: five sectors, so the last page
// (page 1) holds 560 bytes; each page starts with a marker.
struct Scratch {
    TempDir temp{"trelvox-e2e-term"};
    fs::path dir{temp.path};
    fs::path image;
    std::string bytes;
    Scratch() {
        image = dir / "disk.img";
        bytes.assign(2560, '.');
        bytes.replace(0, 9, "FIRSTPAGE");
        bytes.replace(2000, 8, "LASTPAGE");
        std::ofstream(image, std::ios::binary) << bytes;
    }
    std::string env() const { return xterm_env + " DRIVE_A=" + image.string(); }
};

std::string cursor(const TmuxSession& pane) { return pane.format("#{cursor_x},#{cursor_y}"); }

bool wait_cursor(const TmuxSession& pane, const std::string& want) {
    for (int i = 0; i < 250; i++) {
        if (cursor(pane) == want) return true;
        usleep(20000);
    }
    return false;
}

// The process tmux started for the pane runs the program as its child.
pid_t program_pid(const TmuxSession& pane) {
    std::string shell = pane.format("#{pane_pid}");
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (dirent* e = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        size_t close = line.rfind(')');
        size_t open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == shell && line.substr(open + 1, close - open - 1) == "trelvox") found = std::stoi(line);
    }
    closedir(proc);
    return found;
}

// The state letter of a process ('R', 'S', 'T' for stopped, 'Z'), or 0 when
// it is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const size_t close = line.rfind(") ");
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// Whether another process holds a lock on the file.
bool locked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

TEST(TerminalEndToEnd, TmuxHomeAndEndMoveAndRedraw) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    Scratch s;
    TmuxSession pane(binary + " A 0 2560", s.env());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("FIRSTPAGE"));

    // tmux sends End as Esc [ 4 ~ and Home as Esc [ 1 ~, which xterm's
    // description does not list.
    pane.press(K_END);
    ASSERT_TRUE(pane.wait_for("LASTPAGE"));
    EXPECT_TRUE(wait_cursor(pane, "79,6")) << cursor(pane); // byte 2559
    EXPECT_EQ(pane.capture_text().find("FIRSTPAGE"), std::string::npos);
    pane.press(K_HOME);
    ASSERT_TRUE(pane.wait_for("FIRSTPAGE"));
    EXPECT_TRUE(wait_cursor(pane, "0,0")) << cursor(pane);
    // Ctrl+End as xterm and tmux send it, the modifier added: Esc [ 1 ; 5 F.
    pane.send_bytes("\x1b[1;5F");
    ASSERT_TRUE(pane.wait_for("LASTPAGE"));
    EXPECT_TRUE(wait_cursor(pane, "79,6")) << cursor(pane);
    quit_trelvox(pane);
}

TEST(TerminalEndToEnd, UnknownSequenceTypesNothing) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    Scratch s;
    TmuxSession pane(binary + " A 0 2560", s.env());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("FIRSTPAGE"));

    // In typing mode every key is a byte: the sequence of no key must not
    // put a single one into the buffer.
    pane.press('x');
    pane.send_bytes("\x1b[99~");
    pane.type("AB");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("ABRSTPAGE"));
    pane.press('w');
    quit_trelvox(pane);

    std::string want = s.bytes;
    want.replace(0, 2, "AB");
    std::string got = read_all(s.image);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got.substr(0, 16), want.substr(0, 16));
    EXPECT_TRUE(got.substr(16) == want.substr(16)) << "bytes past the typed ones changed";
}

TEST(TerminalEndToEnd, EscThenQTypedAtOnceReachesTheQuitQuestion) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    TmuxSession pane(binary, xterm_env);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("Press any key"));
    // One write: Esc closes the splash, q asks whether to quit.
    pane.send_bytes("\x1bq");
    ASSERT_TRUE(pane.wait_for("Are you sure you want to quit"));
    pane.press('y');
    ASSERT_TRUE(pane.wait_exit());
    EXPECT_EQ(pane.exit_status(), 0);
}

class TerminalSignal : public testing::TestWithParam<int> {};

TEST_P(TerminalSignal, TerminalGivenBackAndTheShellSeesTheSignal) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const int sig = GetParam();
    Scratch s;
    const fs::path modes = s.dir / "stty";
    // After the program the pane's shell reports the tty's modes and keeps
    // the program's status for the session to read.
    TmuxSession pane(binary + " A 0 2560; s=$?; stty -a > " + modes.string() + "; (exit $s)", s.env());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("FIRSTPAGE"));
    ASSERT_EQ(pane.format("#{alternate_on}"), "1");
    pid_t pid = program_pid(pane);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, sig), 0);
    ASSERT_TRUE(pane.wait_exit()) << pane.capture_text();
    EXPECT_EQ(pane.exit_status(), 128 + sig);
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1") << "the cursor is shown again";
    std::istringstream words(read_all(modes));
    std::vector<std::string> flags{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    auto has = [&](const std::string& f) { return std::find(flags.begin(), flags.end(), f) != flags.end(); };
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) EXPECT_TRUE(has(mode)) << mode << " is off";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, testing::Values(SIGUSR1, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A signal that comes during a save, or a terminal that closes, waits until
// the save and its sync are done: the image then holds the new bytes only,
// and the program still ends by that signal, the terminal given back. A stop
// of the job (SIGTSTP) that a SIGCONT follows during the save stops nothing:
// the save ends whole, lets go of the image, and the program still has its
// terminal. It runs under a shell with job control there, as from a
// terminal's shell; without one the kernel drops a stop of the job anyway.
class TerminalSignalDuringSave : public testing::TestWithParam<int> {};

TEST_P(TerminalSignalDuringSave, ImageWhollyNewThenEndedBySignal) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const int sig = GetParam();
    constexpr size_t size = 64000000;
    const TempDir disk_dir("trelvox-e2e-save-disk");
    const TempDir work_dir("trelvox-e2e-save-work");
    const std::string image = disk_dir.path_of("disk.img");
    std::ofstream(image, std::ios::binary) << std::string(size, 'O');
    std::ofstream(work_dir.path_of("BIN_FILE"), std::ios::binary) << std::string(size, 'N');
    const std::string cd = "cd " + work_dir.path + " && ";
    const std::string program = binary + " A 0 64000000";
    TmuxSession pane(sig == SIGTSTP ? "set -m; " + cd + program : "sh -c \"" + cd + "exec " + program + "\"",
                     xterm_env + " DRIVE_A=" + image);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("OOOOOOOOOOOOOOOO", 30000));
    // The whole file read over the buffer, then saved.
    pane.press('r');
    ASSERT_TRUE(pane.wait_for("F2 : Change directory"));
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("Enter length of file to load"));
    pane.type("64000000");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_gone("Read bit", 30000));
    ASSERT_TRUE(pane.wait_for("NNNNNNNNNNNNNNNN"));
    const pid_t pid = program_pid(pane);
    ASSERT_GT(pid, 0);
    const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    pane.press('w');
    // The save goes from the range's start: its first byte new is the save
    // under way; the signal comes 5 ms later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char first = 'O';
    while (first != 'N' && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(pread(fd, &first, 1, 0), 1);
        if (first != 'N') std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    close(fd);
    ASSERT_EQ(first, 'N') << pane.capture_text();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (sig == 0) {
        // The terminal closed: the program is gone once the save is done
        // (no shell is left to see how it ended).
        pane.close_terminal();
        const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto gone = [pid] { return process_state(pid) == 0 || process_state(pid) == 'Z'; };
        while (!gone() && std::chrono::steady_clock::now() < gone_by)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(gone()) << "the program goes on without its terminal";
    } else if (sig == SIGTSTP) {
        // Held or not, the stop comes before the SIGCONT: unheld, the shell
        // takes the terminal back, and the program goes on behind it.
        ASSERT_EQ(kill(pid, SIGTSTP), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        const auto free_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (locked(image) && std::chrono::steady_clock::now() < free_by)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(locked(image)) << "the image is still locked: the save stopped";
        // The program kept its terminal: a job stopped and continued behind
        // the shell would never see these keys.
        quit_trelvox(pane);
    } else {
        ASSERT_EQ(kill(pid, sig), 0);
        ASSERT_TRUE(pane.wait_exit(30000)) << pane.capture_text();
        EXPECT_EQ(pane.exit_status(), 128 + sig);
        EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    }
    const std::string saved = read_all(image);
    ASSERT_EQ(saved.size(), size);
    const size_t old_at = saved.find_first_not_of('N');
    EXPECT_EQ(old_at, std::string::npos) << "old bytes from " << old_at << ", "
                                         << std::count(saved.begin(), saved.end(), 'O') << " of them";
}

// 0: the terminal closed.
INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalDuringSave, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGTSTP, 0),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Closed") : std::string(sigabbrev_np(info.param));
                         });

TEST(TerminalEndToEnd, ExportPastTheFileSizeLimitIsAnError) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    Scratch s;
    // A limit of four 512-byte blocks; the export writes 2500 bytes.
    TmuxSession pane("sh -c \"ulimit -f 4; cd " + s.dir.string() + " && exec " + binary + " A 0 2560\"", s.env());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("FIRSTPAGE"));
    pane.press('a');
    ASSERT_TRUE(pane.wait_for("F2 : Change directory"));
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("Enter number of bytes to write"));
    pane.type("2500");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("File too large"));
    pane.press('k');
    ASSERT_TRUE(pane.wait_gone("File too large"));
    ASSERT_TRUE(pane.wait_gone("Write bit"));
    // The bytes up to the limit were written, none past it.
    auto written = fs::file_size(s.dir / "BIN_FILE");
    EXPECT_TRUE(written > 0 && written < 2500 && written % 512 == 0) << written;
    // The program goes on.
    pane.press(K_END);
    ASSERT_TRUE(pane.wait_for("LASTPAGE"));
    quit_trelvox(pane);
}

// The program in an 80 x 25 pseudo-terminal of its own, its address space
// limited to limit bytes: what it wrote before it ended, or up to the start
// of its screen, where it is ended; *status is its exit status then, or -1.
std::string run_limited(rlim_t limit, int* status) {
    int master = -1;
    struct winsize ws {25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return "no pty";
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        const struct rlimit lim {limit, limit};
        setrlimit(RLIMIT_AS, &lim);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < deadline) {
        struct pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break; // the program has ended
        out.append(buf, static_cast<size_t>(n));
        started = out.find("\033[?1049h") != std::string::npos;
    }
    if (started) kill(pid, SIGKILL);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(master);
    *status = started || !WIFEXITED(wstatus) ? -1 : WEXITSTATUS(wstatus);
    return started ? "started" : out;
}

// Memory that runs out at start-up is reported as such, wherever it ran
// out: the edit buffer, or curses setting up the terminal, which needs a
// little more than the buffer and fails in a narrow band of limits above it.
TEST(TerminalEndToEnd, SmallAddressSpaceSaysOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
    if (!have_binary()) GTEST_SKIP() << "needs the trelvox binary";
    int started = 0;
    for (rlim_t limit = rlim_t{64} << 20; limit < rlim_t{76} << 20; limit += rlim_t{64} << 10) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        int status = 0;
        const std::string said = run_limited(limit, &status);
        if (said == "started") {
            started++;
            continue;
        }
        EXPECT_EQ(said, "Out of memory");
        EXPECT_EQ(status, 1);
    }
    EXPECT_GT(started, 0) << "the program never started under the largest limits";
}

// A captured row (capture-pane -e) as its cells: each glyph with the
// attributes it was drawn in, "b" bold, "u" underline, "r" reverse.
std::vector<std::pair<std::string, std::string>> row_cells(const std::string& row) {
    std::vector<std::pair<std::string, std::string>> cells;
    bool bold = false, under = false, rev = false;
    for (size_t i = 0; i < row.size();) {
        if (row[i] == '\033' && i + 1 < row.size() && row[i + 1] == '[') {
            size_t end = row.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
            if (end == std::string::npos) break;
            if (row[end] == 'm') {
                std::istringstream params(row.substr(i + 2, end - i - 2));
                std::string p;
                bool any = false;
                while (std::getline(params, p, ';')) {
                    any = true;
                    const int n = p.empty() ? 0 : std::stoi(p);
                    if (n == 0) bold = under = rev = false;
                    else if (n == 1) bold = true;
                    else if (n == 4) under = true;
                    else if (n == 7) rev = true;
                    else if (n == 22) bold = false;
                    else if (n == 24) under = false;
                    else if (n == 27) rev = false;
                }
                if (!any) bold = under = rev = false;
            }
            i = end + 1;
            continue;
        }
        size_t len = 1;
        const auto lead = static_cast<unsigned char>(row[i]);
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        std::string attrs = std::string(bold ? "b" : "") + (under ? "u" : "") + (rev ? "r" : "");
        cells.emplace_back(row.substr(i, len), attrs);
        i += len;
    }
    return cells;
}

// A terminal without colours: the page's byte 0, byte 255 and the cells past
// the data are told from data bytes of the same shape by an attribute the
// terminal has; a window is in reverse video.
TEST(TerminalEndToEnd, WithoutColoursTheMarkedCellsDifferFromData) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const TempDir dir("trelvox-e2e-mono");
    const std::string image = dir.path_of("disk.img");
    // Data: '-', byte 0, byte 255, then the bytes of the same shapes (254, 7);
    // twelve bytes, so the row goes on with the filler.
    std::string bytes(512, '\0');
    bytes.replace(0, 11, std::string("A-B\0C\xff" "D\xfe" "E\x07" "F", 11));
    std::ofstream(image, std::ios::binary) << bytes;
    TmuxSession pane(binary + " A 0 12", "LANG=C.UTF-8 TERM=vt100 DRIVE_A=" + image);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("A-B"));
    std::istringstream rows(pane.capture_escapes());
    std::string first;
    std::getline(rows, first);
    const auto cells = row_cells(first);
    ASSERT_GE(cells.size(), 14u) << first;
    struct Pair {
        size_t data, marked; // the data byte and the marked cell of its shape
    };
    for (Pair p : {Pair{1, 12}, Pair{7, 3}, Pair{9, 5}, Pair{7, 11}}) {
        SCOPED_TRACE("cells " + std::to_string(p.data) + " and " + std::to_string(p.marked));
        EXPECT_EQ(cells[p.data].first, cells[p.marked].first) << "the same shape";
        EXPECT_EQ(cells[p.data].second, "");
        EXPECT_NE(cells[p.marked].second, "");
        EXPECT_EQ(cells[p.marked].second.find('r'), std::string::npos) << "not a window's reverse";
    }
    // The status screen's window: its text in reverse video.
    pane.press('h');
    ASSERT_TRUE(pane.wait_for("Press H for more help"));
    std::istringstream screen(pane.capture_escapes());
    std::string text_row;
    for (std::string row; std::getline(screen, row);)
        if (row.find("Press") != std::string::npos) text_row = row;
    std::string reversed;
    for (const auto& c : row_cells(text_row))
        if (c.second.find('r') != std::string::npos) reversed += c.first;
    EXPECT_NE(reversed.find("Press H for more help"), std::string::npos) << text_row;
    pane.press(K_ESC);
    quit_trelvox(pane);
}

TEST(TerminalEndToEnd, DumbTerminalIsRefused) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    TmuxSession pane(binary, "LANG=C.UTF-8 TERM=dumb");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_exit()) << pane.capture_text();
    EXPECT_EQ(pane.exit_status(), 1);
    auto rows = pane.capture();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "trelvox: cannot use the terminal type dumb");
    for (size_t r = 1; r < rows.size(); r++) EXPECT_EQ(rows[r], "") << r;
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
}

} // namespace
