// The terminal console device. The PC's text screen is a grid of byte and
// attribute pairs; here each pair becomes a Unicode glyph (or the nearest
// ASCII, line drawing through the alternate character set) in one of the
// sixteen PC colours on one of sixteen backgrounds. A copy of what the
// terminal already shows keeps the traffic to the cells that changed. Disk
// data is shown as glyphs only, so no byte of it can reach the terminal as a
// control code. The terminal is given back on every way out: destruction,
// exit, and the signals that end a process.
#include "pc/terminal_device.h"

#include "pc/cp437.h"
#include "pc/terminal_keys.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;
constexpr uint32_t unknown_cell = 0xFFFFFFFFu;
constexpr char small_message[] = "trelvox needs an 80 x 25 terminal";

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr short pc_to_curses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

short terminal_colour(int pc) { return static_cast<short>(pc_to_curses[pc & 7] + (pc & 8)); }

// What a fatal signal needs to put the terminal back, prepared beforehand so
// the handler only calls write and tcsetattr.
TerminalDevice* live_device = nullptr;
char exit_sequence[512];
size_t exit_sequence_len = 0;
int out_fd = -1, in_fd = -1;
struct termios saved_modes;
bool have_saved_modes = false;
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previous_actions[sizeof fatal_signals / sizeof fatal_signals[0]];
bool installed[sizeof fatal_signals / sizeof fatal_signals[0]];

extern "C" void on_fatal_signal(int sig) {
    if (out_fd >= 0 && exit_sequence_len > 0) {
        ssize_t n = write(out_fd, exit_sequence, exit_sequence_len);
        (void)n;
    }
    if (have_saved_modes) tcsetattr(in_fd, TCSANOW, &saved_modes);
    signal(sig, SIG_DFL);
    raise(sig); // delivered with the default action once the handler returns
}

void restore_at_exit() {
    if (live_device != nullptr) live_device->restore();
}

void add_exit_string(const char* cap) {
    char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    size_t n = strlen(s);
    if (exit_sequence_len + n > sizeof exit_sequence) return;
    memcpy(exit_sequence + exit_sequence_len, s, n);
    exit_sequence_len += n;
}

void install_signal_handlers() {
    struct sigaction act {};
    act.sa_handler = on_fatal_signal;
    sigemptyset(&act.sa_mask);
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; i++) {
        installed[i] = false;
        if (sigaction(fatal_signals[i], nullptr, &previous_actions[i]) != 0) continue;
        if (previous_actions[i].sa_handler == SIG_IGN) continue; // started under nohup
        installed[i] = sigaction(fatal_signals[i], &act, nullptr) == 0;
    }
}

void remove_signal_handlers() {
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; i++)
        if (installed[i]) sigaction(fatal_signals[i], &previous_actions[i], nullptr);
}

} // namespace

bool TerminalDevice::terminal_available() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

TerminalDevice::TerminalDevice(FILE* in, FILE* out)
    : out_(out), cells_(screen_rows * screen_cols * 2, 0),
      shadow_(screen_rows * screen_cols, unknown_cell) {
    if (live_device != nullptr) throw TerminalError("the terminal is already in use");
    setlocale(LC_CTYPE, "");
    utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    in_fd = fileno(in);
    out_fd = fileno(out);
    out_fd_ = out_fd;
    have_saved_modes = tcgetattr(in_fd, &saved_modes) == 0;

    screen_ = newterm(nullptr, out, in);
    if (screen_ == nullptr) {
        const char* term = getenv("TERM");
        throw TerminalError(std::string("cannot use the terminal type ") + (term ? term : "(none)"));
    }
    set_term(screen_);
    raw(); // Ctrl+C and Ctrl+Z are keys like any other
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_escdelay(terminal_esc_delay_ms);
    // Cursor keys as a terminal sends them outside keypad mode.
    define_key("\033[A", KEY_UP);
    define_key("\033[B", KEY_DOWN);
    define_key("\033[C", KEY_RIGHT);
    define_key("\033[D", KEY_LEFT);
    define_key("\033[H", KEY_HOME);
    define_key("\033[F", KEY_END);

    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 256) colours_ = 16;
        else if (COLORS >= 8 && COLOR_PAIRS >= 64) colours_ = 8;
        int combos = colours_ * colours_;
        // Pair 0 is the terminal's own default; use it only when short of pairs,
        // for black on black, which then is drawn as a blank.
        pair_base_ = COLOR_PAIRS > combos ? 1 : 0;
        for (int bg = 0; bg < colours_; bg++)
            for (int fg = 0; fg < colours_; fg++) {
                int pair = pair_base_ + bg * colours_ + fg;
                if (pair != 0) init_pair(static_cast<short>(pair), terminal_colour(fg), terminal_colour(bg));
            }
    }

    exit_sequence_len = 0;
    add_exit_string("sgr0");
    add_exit_string("cnorm");
    add_exit_string("rmkx");
    add_exit_string("rmcup");
    live_device = this;
    install_signal_handlers();
    static bool registered = false;
    if (!registered) registered = atexit(restore_at_exit) == 0;
    erase();
    refresh();
}

TerminalDevice::~TerminalDevice() {
    restore();
    remove_signal_handlers();
    delscreen(screen_);
    live_device = nullptr;
    out_fd = -1;
    have_saved_modes = false;
}

void TerminalDevice::restore() {
    if (ended_) return;
    ended_ = true;
    endwin();
    fflush(out_);
}

bool TerminalDevice::too_small() const { return LINES < screen_rows || COLS < screen_cols; }

void TerminalDevice::forget_screen() {
    std::fill(shadow_.begin(), shadow_.end(), unknown_cell);
    cursor_shown_ = -1;
}

bool TerminalDevice::follow_size() {
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
    resizeterm(ws.ws_row, ws.ws_col);
    return true;
}

void TerminalDevice::redraw_all() {
    clearok(curscr, TRUE); // what a resized terminal shows is anyone's guess
    erase();
    message_shown_ = false;
    forget_screen();
    paint();
}

void TerminalDevice::show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) {
    columns_ = columns == 40 ? 40 : screen_cols;
    size_t n = static_cast<size_t>(columns_) * screen_rows * 2;
    std::copy(cells, cells + n, cells_.begin());
    cursor_col_ = cursor_col;
    cursor_row_ = cursor_row;
    have_picture_ = true;
    paint();
}

void TerminalDevice::put_cell(int row, int col, uint8_t ch, uint8_t attr) {
    int fg = attr & 15, bg = attr >> 4;
    attr_t a = A_NORMAL;
    int pair = 0;
    if (colours_ == 16) {
        pair = pair_base_ + bg * 16 + fg;
    } else if (colours_ == 8) {
        pair = pair_base_ + (bg & 7) * 8 + (fg & 7);
        if (fg & 8) a |= A_BOLD; // a bright foreground the terminal cannot colour
    } else {
        if (bg & 7) a |= A_REVERSE;
        if (fg & 8) a |= A_BOLD;
    }
    if (colours_ != 0 && pair == 0) {
        // Out of pairs for black on black: a blank, or dim grey for dark grey.
        pair = pair_base_ + 7;
        if (fg == 0) ch = 0;
        else a = A_DIM;
    }
    wchar_t glyph[2] = {L' ', 0};
    if (utf8_) {
        glyph[0] = static_cast<wchar_t>(cp437_to_unicode(ch));
    } else {
        bool acs = false;
        char c = cp437_ascii_fallback(ch, &acs);
        glyph[0] = static_cast<unsigned char>(c);
        if (acs) {
            chtype line = NCURSES_ACS(c);
            wchar_t w = static_cast<wchar_t>(line & A_CHARTEXT);
            glyph[0] = (w >= 0x20 && w < 0x7F) ? w : L'.';
            a |= line & A_ALTCHARSET;
        }
    }
    cchar_t cell;
    setcchar(&cell, glyph, a, static_cast<short>(pair), nullptr);
    mvwadd_wch(stdscr, row, col, &cell);
}

void TerminalDevice::paint() {
    if (ended_) return;
    if (too_small()) {
        if (!message_shown_) {
            erase();
            attrset(A_NORMAL);
            mvaddnstr(0, 0, small_message, COLS);
            curs_set(0);
            message_shown_ = true;
            forget_screen();
        }
        refresh();
        return;
    }
    if (message_shown_) {
        erase();
        message_shown_ = false;
        forget_screen();
    }
    if (!have_picture_) return;
    int width = screen_cols / columns_; // terminal columns per cell
    for (int row = 0; row < screen_rows; row++)
        for (int col = 0; col < screen_cols; col++) {
            int cell = col / width;
            bool filler = col % width != 0; // the right half of a wide cell
            const uint8_t* p = &cells_[static_cast<size_t>(row * columns_ + cell) * 2];
            uint8_t ch = filler ? 0 : p[0];
            uint32_t want = static_cast<uint32_t>(p[1]) << 8 | ch;
            uint32_t& have = shadow_[static_cast<size_t>(row * screen_cols + col)];
            if (have == want) continue;
            put_cell(row, col, ch, p[1]);
            have = want;
        }
    bool visible = cursor_col_ >= 0 && cursor_col_ < columns_ && cursor_row_ >= 0 && cursor_row_ < screen_rows;
    if (visible) {
        leaveok(stdscr, FALSE);
        move(cursor_row_, cursor_col_ * width);
    } else {
        leaveok(stdscr, TRUE);
    }
    if (cursor_shown_ != static_cast<int>(visible)) {
        curs_set(visible ? 1 : 0);
        cursor_shown_ = visible;
    }
    refresh();
}

KeyStroke TerminalDevice::read_key() {
    int failures = 0;
    for (;;) {
        // A resize signal that came before this wait is not reported as a key.
        if (follow_size()) redraw_all();
        wint_t w = 0;
        int got = wget_wch(stdscr, &w);
        if (got == ERR) {
            // A read that keeps failing at once is a terminal that has gone away.
            if (++failures > 100) {
                restore();
                signal(SIGHUP, SIG_DFL);
                raise(SIGHUP);
                _exit(128 + SIGHUP);
            }
            continue;
        }
        failures = 0;
        if (got == KEY_CODE_YES && w == KEY_RESIZE) {
            redraw_all();
            continue;
        }
        if (too_small()) continue; // keys for a screen nobody can see
        bool alt = false;
        if (got == OK && w == 27) {
            // An Esc with a character right behind it is how terminals send Alt.
            wtimeout(stdscr, 0);
            wint_t next = 0;
            int got_next = wget_wch(stdscr, &next);
            wtimeout(stdscr, -1);
            if (got_next == OK && next != 27) {
                alt = true;
                w = next;
            } else if (got_next == OK) {
                unget_wch(static_cast<wchar_t>(next));
            } else if (got_next == KEY_CODE_YES) {
                ungetch(static_cast<int>(next));
            }
        }
        KeyStroke key{};
        if (decode_terminal_key(static_cast<int>(w), got == KEY_CODE_YES, alt, &key)) return key;
    }
}

void TerminalDevice::tone(unsigned hz) {
    if (hz < 19 || tone_on_ || ended_) return;
    tone_on_ = true;
    beep();
}

void TerminalDevice::tone_off() { tone_on_ = false; }

void TerminalDevice::delay(unsigned ms) {
    if (!ended_) doupdate();
    fflush(out_);
    struct timespec left {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint64_t TerminalDevice::now_ms() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}
