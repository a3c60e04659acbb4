// The screen a terminal would show for the bytes a program sends, kept as
// text. Only what curses programs use on xterm is carried out; anything else
// is counted, so a run can tell when the model fell short.
#include "pty_screen.h"

#include <algorithm>
#include <cstdlib>

// Each cell is a string rather than a char, so that it can hold all the bytes of a UTF-8 glyph. It
// starts as one blank, so a row's text has something in every column.
PtyScreen::PtyScreen() : cells_(static_cast<size_t>(rows * cols), " ") {}

// Counts parameters from 0. One that is missing, empty or zero gives the fallback: for "5;;7" with
// fallback 1, the results for 0, 1 and 2 are 5, 1 and 7. atoi stops by itself at the next
// semicolon.
int PtyScreen::param(size_t i, int fallback) const {
    // seq_ holds the parameter bytes of a CSI sequence, private marks stripped.
    size_t at = 0;
    for (size_t k = 0; k < i; k++) {
        at = seq_.find(';', at);
        if (at == std::string::npos) return fallback;
        at++;
    }
    if (at >= seq_.size() || seq_[at] == ';') return fallback;
    int v = std::atoi(seq_.c_str() + at);
    return v == 0 ? fallback : v;
}

// The end column is exclusive, and both ends are clamped to the row, so callers may pass a count
// that runs past the edge.
void PtyScreen::clear(int row, int from, int to) {
    for (int c = std::max(0, from); c < std::min(cols, to); c++) cell(row, c).assign(1, ' ');
}

// Both margins are inclusive. Rows are copied from the top down, so each is read before it is
// overwritten; an n beyond the region's height just leaves it blank.
void PtyScreen::scroll_up(int top, int bottom, int n) {
    for (int k = 0; k < n; k++) {
        for (int r = top; r < bottom; r++)
            for (int c = 0; c < cols; c++) cell(r, c) = cell(r + 1, c);
        clear(bottom, 0, cols);
    }
}

void PtyScreen::scroll_down(int top, int bottom, int n) {
    for (int k = 0; k < n; k++) {
        // From the bottom up, the reverse of scroll_up, or the top row would be copied into every
        // row below it.
        for (int r = bottom; r > top; r--)
            for (int c = 0; c < cols; c++) cell(r, c) = cell(r - 1, c);
        clear(top, 0, cols);
    }
}

// Only the bottom margin scrolls. Below the region the cursor moves down and stops at the last
// row.
void PtyScreen::line_feed() {
    if (row_ == bottom_) scroll_up(top_, bottom_, 1);
    else if (row_ < rows - 1) row_++;
}

void PtyScreen::put_glyph(unsigned char c) {
    if (c >= 0x80 && c < 0xC0) { // a UTF-8 continuation joins the glyph before it
        // Joins the cell last written, not the one under the cursor, which has usually moved on:
        // C3 A9 ends up as one cell of two bytes.
        if (last_row_ >= 0) cell(last_row_, last_col_) += static_cast<char>(c);
        return;
    }
    if (wrap_pending_) {
        wrap_pending_ = false;
        col_ = 0;
        line_feed();
    }
    cell(row_, col_) = std::string(1, static_cast<char>(c));
    last_row_ = row_;
    last_col_ = col_;
    // A glyph in the last column leaves the cursor there and puts off the wrap until the next
    // glyph. Wrapping at once would scroll the screen whenever its bottom right cell was drawn.
    if (col_ == cols - 1) wrap_pending_ = true;
    else col_++;
}

void PtyScreen::control(unsigned char c) {
    // Drops the postponed wrap, so a full line followed by "\r\n" moves down one row, not two.
    wrap_pending_ = false;
    switch (c) {
    case '\r': col_ = 0; break;
    case '\n': case 0x0B: case 0x0C: line_feed(); break;
    case '\b': if (col_ > 0) col_--; break;
    case '\t': col_ = std::min(cols - 1, (col_ / 8 + 1) * 8); break;
    default: break; // bell, shift in and out, NUL
    }
}

void PtyScreen::escape(char final) {
    switch (final) {
    case '7': saved_row_ = row_; saved_col_ = col_; break;
    case '8': row_ = saved_row_; col_ = saved_col_; wrap_pending_ = false; break;
    case 'D': line_feed(); break;
    case 'E': col_ = 0; line_feed(); break;
    case 'M':
        if (row_ == top_) scroll_down(top_, bottom_, 1);
        else if (row_ > 0) row_--;
        break;
    // The backslash arrives here because feed treats the ESC that ends an OSC string as the start
    // of a new escape.
    case '=': case '>': case '\\': break; // keypad modes; the end of a string
    default: unknown_++; break;
    }
}

void PtyScreen::csi(char final) {
    const bool priv = !seq_.empty() && (seq_[0] == '?' || seq_[0] == '>' || seq_[0] == '=');
    if (priv) seq_.erase(0, 1);
    const int n = param(0, 1);
    // Repeat keeps the postponed wrap, since its copies go through put_glyph and must wrap as
    // typed glyphs would.
    if (final != 'b') wrap_pending_ = false;
    switch (final) {
    // Stops at the top margin when starting at or below it, otherwise at the top of the screen; B
    // mirrors this at the bottom.
    case 'A': row_ = std::max(top_ <= row_ ? top_ : 0, row_ - n); break;
    case 'B': row_ = std::min(row_ <= bottom_ ? bottom_ : rows - 1, row_ + n); break;
    case 'C': col_ = std::min(cols - 1, col_ + n); break;
    case 'D': col_ = std::max(0, col_ - n); break;
    case 'E': row_ = std::min(rows - 1, row_ + n); col_ = 0; break;
    case 'F': row_ = std::max(0, row_ - n); col_ = 0; break;
    case 'G': case '`': col_ = std::clamp(n - 1, 0, cols - 1); break;
    case 'd': row_ = std::clamp(n - 1, 0, rows - 1); break;
    case 'H': case 'f':
        row_ = std::clamp(param(0, 1) - 1, 0, rows - 1);
        col_ = std::clamp(param(1, 1) - 1, 0, cols - 1);
        break;
    case 'J': {
        const int mode = param(0, 0);
        if (mode == 0) {
            clear(row_, col_, cols);
            for (int r = row_ + 1; r < rows; r++) clear(r, 0, cols);
        } else if (mode == 1) {
            for (int r = 0; r < row_; r++) clear(r, 0, cols);
            clear(row_, 0, col_ + 1);
        } else {
            for (int r = 0; r < rows; r++) clear(r, 0, cols);
        }
        break;
    }
    case 'K': {
        const int mode = param(0, 0);
        if (mode == 0) clear(row_, col_, cols);
        else if (mode == 1) clear(row_, 0, col_ + 1);
        else clear(row_, 0, cols);
        break;
    }
    case 'X': clear(row_, col_, col_ + n); break;
    case 'P': {
        // Left to right, so each source cell is still unshifted when read: with the cursor at 10
        // and n = 3, cell 10 takes cell 13. Insertion below runs the other way for the same
        // reason.
        for (int c = col_; c < cols; c++) cell(row_, c) = c + n < cols ? cell(row_, c + n) : " ";
        break;
    }
    case '@': {
        for (int c = cols - 1; c >= col_; c--) cell(row_, c) = c - n >= col_ ? cell(row_, c - n) : " ";
        break;
    }
    case 'L': if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, n); break;
    case 'M': if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, n); break;
    case 'S': scroll_up(top_, bottom_, n); break;
    case 'T': scroll_down(top_, bottom_, n); break;
    case 'b': // repeat the last glyph
        if (last_row_ >= 0) {
            // A copy, because put_glyph moves the last position and may scroll the cell away.
            const std::string glyph = cell(last_row_, last_col_);
            for (int k = 0; k < n; k++) {
                put_glyph(static_cast<unsigned char>(glyph[0]));
                for (size_t b = 1; b < glyph.size(); b++) put_glyph(static_cast<unsigned char>(glyph[b]));
            }
        }
        break;
    case 'r':
        top_ = std::clamp(param(0, 1) - 1, 0, rows - 1);
        // The lower bound is top_, so the region has at least one row. "5;20" gives rows 4 to 19,
        // and no parameters give the whole screen.
        bottom_ = std::clamp(param(1, rows) - 1, top_, rows - 1);
        row_ = 0;
        col_ = 0;
        break;
    case 's': saved_row_ = row_; saved_col_ = col_; break;
    case 'u': row_ = saved_row_; col_ = saved_col_; break;
    case 'm': case 'h': case 'l': case 'c': case 'n': case 't': case 'q': break;
    default: unknown_++; break;
    }
}

// The state and seq_ outlive the call, so a sequence split between two reads resumes where it
// broke off.
void PtyScreen::feed(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (state_) {
        case State::text:
            if (c == 0x1B) {
                state_ = State::escape;
            } else if (c < 0x20 || c == 0x7F) {
                control(c);
            } else {
                put_glyph(c);
            }
            break;
        case State::escape:
            if (c == '[') {
                state_ = State::csi;
                seq_.clear();
            } else if (c == ']') {
                state_ = State::osc;
            } else if (c >= 0x20 && c <= 0x2F) {
                state_ = State::escape_more; // a character set chosen, and the like
            } else {
                state_ = State::text;
                escape(static_cast<char>(c));
            }
            break;
        case State::escape_more:
            // The byte that ends the sequence is swallowed too: in ESC ( B, the B must not be
            // drawn.
            if (c < 0x20 || c > 0x2F) state_ = State::text;
            break;
        case State::csi:
            if (c >= 0x40 && c <= 0x7E) {
                state_ = State::text;
                csi(static_cast<char>(c));
            } else {
                seq_ += static_cast<char>(c);
            }
            break;
        case State::osc:
            if (c == 0x07) state_ = State::text;
            else if (c == 0x1B) state_ = State::escape; // the string terminator, ESC backslash
            break;
        }
    }
}

std::string PtyScreen::row_text(int row) const {
    std::string s;
    for (int c = 0; c < cols; c++) s += cells_[static_cast<size_t>(row * cols + c)];
    return s;
}

// A match must lie within one row; text that wraps onto the next is not found.
bool PtyScreen::shows(const std::string& text, int row) const {
    if (row >= 0) return row < rows && row_text(row).find(text) != std::string::npos;
    for (int r = 0; r < rows; r++)
        if (row_text(r).find(text) != std::string::npos) return true;
    return false;
}

std::string PtyScreen::dump() const {
    std::string s;
    for (int r = 0; r < rows; r++) s += row_text(r) + "\n";
    return s;
}
