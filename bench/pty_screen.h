// A small model of an 80 x 25 xterm screen, enough to follow what curses
// programs send: cursor motion, erasing, repeats, inserted and deleted
// characters and lines, scrolling regions. Each cell holds one glyph as
// UTF-8; colours and character sets are ignored. It tells a benchmark when
// a text has been drawn at a place, however the program chose to draw it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PtyScreen {
  public:
    static constexpr int rows = 25;
    static constexpr int cols = 80;

    PtyScreen();
    void feed(const char* bytes, size_t n);
    std::string row_text(int row) const;
    // Whether text is shown on the given row (0 is the top), or on any row for -1.
    bool shows(const std::string& text, int row = -1) const;
    std::string dump() const;
    // Control functions seen that the model does not carry out.
    int unknown() const { return unknown_; }

  private:
    enum class State { text, escape, escape_more, csi, osc };
    void put_glyph(unsigned char c);
    void control(unsigned char c);
    void csi(char final);
    void escape(char final);
    void line_feed();
    void scroll_up(int top, int bottom, int n);
    void scroll_down(int top, int bottom, int n);
    void clear(int row, int from, int to);
    int param(size_t i, int fallback) const;
    std::string& cell(int row, int col) { return cells_[static_cast<size_t>(row * cols + col)]; }

    std::vector<std::string> cells_;
    int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0;
    int top_ = 0, bottom_ = rows - 1;
    bool wrap_pending_ = false;
    int last_row_ = -1, last_col_ = -1; // the cell of the last glyph, for UTF-8 and repeats
    State state_ = State::text;
    std::string seq_;
    int unknown_ = 0;
};
