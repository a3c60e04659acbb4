// The terminal console device. The PC's text screen is a grid of byte and
// attribute pairs; here each pair becomes a Unicode glyph (or the nearest
// ASCII, line drawing through the alternate character set) in one of the
// sixteen PC colours on one of sixteen backgrounds. A copy of what the
// terminal already shows keeps the traffic to the cells that changed. Disk
// data is shown as glyphs only, so no byte of it can reach the terminal as a
// control code. The terminal is given back on every way out: destruction,
// exit, and (through pc/linux/terminal_signals) the signals that end a
// process.
#include "pc/linux/terminal_device.h"

#include "pc/linux/cp437.h"
#include "pc/linux/terminal_keys.h"
#include "pc/linux/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <curses.h>
#include <langinfo.h>
#include <term.h>
// term.h names every capability as a macro; these clash with words used here.
#undef columns
#undef lines
#undef tone
#include <sys/ioctl.h>
#include <sys/mman.h>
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

TerminalDevice* live_device = nullptr;

void restore_at_exit() {
    if (live_device != nullptr) live_device->restore();
}

void add_exit_string(const char* cap) {
    char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    terminal_signals_add_exit(s);
}

// Whether the terminal that TERM names can be used at all: it must be known
// and able to place the cursor (a hard-copy or dumb terminal cannot show a
// screen of cells).
bool terminal_type_usable(int fd) {
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) return false;
    const char* cup = tigetstr("cup");
    bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return usable;
}

// Whether the address space has room for what curses sets up (about 1.5 MB
// for a terminal's description and its screens), with some to spare. Only
// the room is asked for: nothing is touched, and it is given back at once.
bool room_for_curses() {
    constexpr size_t room = 4u << 20;
    void* p = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    munmap(p, room);
    return true;
}

// The key sequences that the terminal's description gives, added to the
// decoder's common forms; one that does not start with Esc is left out.
void add_described_keys(TerminalKeyDecoder& keys) {
    for (size_t i = 0; i < key_capability_count; i++) {
        const char* seq = tigetstr(key_capabilities[i].name);
        if (seq == nullptr || seq == reinterpret_cast<char*>(-1) || seq[0] != '\033') continue;
        keys.add_sequence(seq + 1, key_capabilities[i].key);
    }
}

// One colour pair for every foreground on every background of the PC's
// colours, as many as the terminal has pairs for (colours: 16, 8, or 0 when
// too few), from the pair of black on black (pair_base) on.
void set_up_colour_pairs(int& colours, int& pair_base) {
    if (COLORS >= 16 && COLOR_PAIRS >= 256) colours = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64) colours = 8;
    int combos = colours * colours;
    // Pair 0 is the terminal's own default; use it only when short of pairs,
    // for black on black, which then is drawn as a blank.
    pair_base = COLOR_PAIRS > combos ? 1 : 0;
    for (int bg = 0; bg < colours; bg++)
        for (int fg = 0; fg < colours; fg++) {
            int pair = pair_base + bg * colours + fg;
            if (pair != 0) init_pair(static_cast<short>(pair), terminal_colour(fg), terminal_colour(bg));
        }
}

} // namespace

bool TerminalDevice::terminal_available() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

TerminalDevice::TerminalDevice(FILE* in, FILE* out)
    : out_(out), cells_(screen_rows * screen_cols * 2, 0),
      shadow_(screen_rows * screen_cols, unknown_cell) {
    if (live_device != nullptr) throw TerminalError("the terminal is already in use");
    setlocale(LC_CTYPE, "");
    utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const int in_fd = fileno(in);
    out_fd_ = fileno(out);
    const char* term = getenv("TERM");
    const std::string refused = std::string("cannot use the terminal type ") + (term && *term ? term : "(none)");
    // Curses ends the process itself, with a message of its own, when memory
    // runs out while it reads the terminal's description; so the room it
    // needs is made sure of first. Where it fails anyway, the system's error
    // tells a terminal type it cannot use from memory that ran out.
    if (!room_for_curses()) throw std::bad_alloc();
    errno = 0;
    if (!terminal_type_usable(out_fd_)) {
        if (errno == ENOMEM) throw std::bad_alloc();
        throw TerminalError(refused);
    }
    // Ours before curses starts: it then leaves the signals to us instead of
    // putting in handlers of its own that end the process with status 1.
    terminal_signals_install(in_fd, out_fd_);

    errno = 0;
    screen_ = newterm(nullptr, out, in);
    if (screen_ == nullptr) {
        terminal_signals_remove();
        if (errno == ENOMEM) throw std::bad_alloc();
        throw TerminalError(refused);
    }
    set_term(screen_);
    raw(); // Ctrl+C and Ctrl+Z are keys like any other
    noecho();
    nonl();
    // The key decoder reads the escape sequences itself, so curses passes
    // every character on as it comes; what the terminal's description says
    // of its keys is added to the common forms.
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    add_described_keys(keys_);

    // The mark of a colour on a terminal without colours: underline where it
    // has one, else bold.
    colour_mark_ = (termattrs() & A_UNDERLINE) != 0 ? A_UNDERLINE : A_BOLD;
    if (has_colors() && start_color() == OK) set_up_colour_pairs(colours_, pair_base_);

    add_exit_string("sgr0");
    add_exit_string("cnorm");
    add_exit_string("rmkx");
    add_exit_string("rmcup");
    live_device = this;
    static bool registered = false;
    if (!registered) registered = atexit(restore_at_exit) == 0;
    erase();
    refresh();
}

TerminalDevice::~TerminalDevice() {
    restore();
    terminal_signals_remove();
    delscreen(screen_);
    live_device = nullptr;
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
        // Without colours: a background other than black is reverse video,
        // a bright foreground bold, and a foreground in a colour (neither
        // grey nor black) underlined, so that the page's blue square, red
        // bullet and green minus differ from the data bytes of the same
        // shape, and a highlight from the window around it.
        if (bg & 7) a |= A_REVERSE;
        if (fg & 8) a |= A_BOLD;
        if ((fg & 7) != 0 && (fg & 7) != 7) a |= colour_mark_;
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

bool TerminalDevice::next_char(int timeout_ms, int* code) {
    int failures = 0;
    for (;;) {
        // A resize signal that came before this wait is not reported as a key.
        if (follow_size()) redraw_all();
        wtimeout(stdscr, timeout_ms);
        wint_t w = 0;
        int got = wget_wch(stdscr, &w);
        if (got == OK) {
            *code = static_cast<int>(w);
            return true;
        }
        if (got == KEY_CODE_YES) {
            if (w == KEY_RESIZE) redraw_all();
            continue;
        }
        if (timeout_ms >= 0) return false;
        // A read that keeps failing at once is a terminal that has gone away.
        if (++failures > 100) {
            restore();
            terminal_signals_hang_up();
        }
    }
}

KeyStroke TerminalDevice::read_key() {
    for (;;) {
        KeyStroke key{};
        while (keys_.take(&key))
            if (!too_small()) return key; // else a key for a screen nobody can see
        int code = 0;
        if (next_char(keys_.waiting() ? terminal_esc_delay_ms : -1, &code))
            keys_.put(code);
        else
            keys_.time_out();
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
