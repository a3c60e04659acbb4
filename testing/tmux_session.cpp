// The tmux pane driver for the terminal end-to-end tests.
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {
// Returns what cmd writes to its standard output. A pipe that cannot be opened gives "", the same
// as a command that prints nothing, and the command's exit status is dropped.
std::string run_capture(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

// Makes s one word for the shell. A single quote inside closes the quoting, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Numbers the sessions of this process; with the process id it keeps their socket and status file
// names apart.
int counter = 0;
} // namespace

// find gives a byte offset, so the characters before it are counted by skipping UTF-8 continuation
// bytes (10xxxxxx). In "║ A" the A is at byte 4 but column 2, as ║ takes three bytes.
int column_of(const std::string& row, const std::string& text) {
    size_t at = row.find(text);
    if (at == std::string::npos) return -1;
    int col = 0;
    for (size_t i = 0; i < at; i++)
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) col++;
    return col;
}

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, const std::string& env) {
    // A socket of its own means a tmux server of its own, so kill-server ends this session and no
    // other.
    socket_ = "trelvox-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    status_file_ = "/tmp/" + socket_ + ".status";
    // A file left under the same name would make exited() true before the command has ended.
    std::remove(status_file_.c_str());
    // The pane keeps showing what the program left after it ends, and the
    // exit status lands in a file. The settings hold for the whole command
    // line, not only for its first word.
    std::string inner = (env.empty() ? std::string() : "export " + env + "; ") + command +
                        "; echo $? > " + status_file_ +
                        "; sleep 600";
    // A detached new-session prints nothing when it succeeds. With stderr joined to stdout, any
    // output therefore means that the start failed.
    std::string cmd = "tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 " +
                      quote(inner) + " 2>&1";
    std::string out = run_capture(cmd);
    ok_ = out.empty();
    // The status line would take one of the 25 rows; once it is off, the resize gives the pane its
    // full height.
    if (ok_) tmux("set-option -g status off");
    if (ok_) tmux("resize-window -x 80 -y 25");
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    std::remove(status_file_.c_str());
}

void TmuxSession::close_terminal() { tmux("kill-server"); }

// Error messages are discarded, so a failed tmux command looks like one with empty output.
std::string TmuxSession::tmux(const std::string& args) const {
    return run_capture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

// Without -l tmux looks the text up as a key name, and "Enter" would press the key instead of
// typing five letters.
void TmuxSession::send(const std::string& keys, bool literal) {
    tmux(std::string("send-keys ") + (literal ? "-l " : "") + "-t 0 " + quote(keys));
}

std::vector<std::string> TmuxSession::capture() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p -t 0"));
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

std::string TmuxSession::capture_text() const { return tmux("capture-pane -p -t 0"); }

std::string TmuxSession::capture_escapes() const { return tmux("capture-pane -p -e -t 0"); }

std::string TmuxSession::format(const std::string& fmt) const {
    std::string out = tmux("display-message -p -t 0 " + quote(fmt));
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

namespace {
// The last check after the deadline catches a condition that came true during the final sleep, and
// gives a timeout of 0 one try.
template <class F> bool poll(F done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}
} // namespace

namespace {
const char* tmux_name(int key) {
    switch (key) {
    case K_ENTER: return "Enter";
    case K_ESC: return "Escape";
    case K_BACKSPACE: return "BSpace";
    case K_F1: return "F1";
    case K_F2: return "F2";
    case K_HOME: return "Home";
    case K_UP: return "Up";
    case K_PGUP: return "PPage";
    case K_LEFT: return "Left";
    case K_RIGHT: return "Right";
    case K_END: return "End";
    case K_DOWN: return "Down";
    case K_PGDN: return "NPage";
    default: return nullptr;
    }
}
} // namespace

// Named keys go first because some of their codes, such as Enter's, lie in the Ctrl range. There,
// code 3 becomes 3 - 1 + 'a', sent as C-c.
void TmuxSession::press(int key) {
    if (const char* name = tmux_name(key)) {
        send(name);
    } else if (key >= 1 && key <= 26) {
        send("C-" + std::string(1, static_cast<char>(key - 1 + 'a')));
    } else if (key >= 32 && key <= 126) {
        send(std::string(1, static_cast<char>(key)), true);
    } else {
        ADD_FAILURE() << "no tmux key for the code " << key;
    }
}

std::vector<std::string> TmuxSession::rows() {
    std::vector<std::string> rows = capture();
    // Callers can index 25 rows even when the capture came back short or empty.
    rows.resize(25);
    // capture-pane leaves out a row's trailing blanks.
    for (std::string& r : rows) {
        // Padding counts characters, not bytes: a row holding only ║ gets 79 spaces.
        int columns = 0;
        for (unsigned char c : r) columns += (c & 0xC0) != 0x80;
        if (columns < 80) r.append(static_cast<size_t>(80 - columns), ' ');
    }
    return rows;
}

// The shell creates the file before echo writes to it, so a word must be readable, not just the
// file present.
bool TmuxSession::exited() const {
    std::ifstream f(status_file_);
    std::string s;
    return static_cast<bool>(f >> s);
}

bool TmuxSession::wait_exit(int timeout_ms) const {
    return poll([&] { return exited(); }, timeout_ms);
}

int TmuxSession::exit_status() const {
    std::ifstream f(status_file_);
    // Stays -1 while the file is missing or empty.
    int status = -1;
    f >> status;
    return status;
}

// A failed ASSERT returns from this function only; the calling test goes on unless it checks for
// the failure.
void quit_trelvox(TmuxSession& pane) {
    pane.press('q');
    ASSERT_TRUE(pane.wait_for("Are you sure you want to quit (Y/N) :"));
    pane.press('y');
    ASSERT_TRUE(pane.wait_exit());
    EXPECT_EQ(pane.exit_status(), 0);
}
