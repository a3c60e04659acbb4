// The headless test fixture.
#include "testing/headless_fixture.h"

#include "core/editor_state.h"
#include "pc/far_memory.h"
#include "testing/program_state.h"
#include "ui/console.h"

#include <sys/mman.h>

// Drives the program from a test without a terminal: keys are queued on the device with their scan
// codes, and the result is read back from screen_cells. SetUp starts the program state on the
// fixture's device; TearDown gives up the edit buffer before that state is reset. Both buffer
// makers drop the previous buffer first, so a test may call them repeatedly.
void HeadlessTest::SetUp() {
    program_state_start(&dev);
}

// While guarded_base_ is set, edit_buf points into the mapping and not at a far block, so it must
// go to munmap and never to far_free.
void HeadlessTest::drop_buffer() {
    if (guarded_base_ != nullptr) {
        munmap(guarded_base_, guarded_span_);
        guarded_base_ = nullptr;
    } else if (ed.edit_buf != nullptr) {
        far_free(ed.edit_buf);
    }
    ed.edit_buf = nullptr;
    ed.buf_capacity = 0;
}

void HeadlessTest::TearDown() {
    drop_buffer();
    program_state_reset();
}

// Neighbouring keys have consecutive scan codes, so the code is the row's start plus the index:
// 'e' is at index 2 of the row from 0x10 and gives 0x12. Capitals are folded first; shifted signs
// such as '!' give 0.
uint8_t scan_of(int ch) {
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static const uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2B};
    if (ch >= 'A' && ch <= 'Z') ch += 32;
    for (int r = 0; r < 4; r++)
        for (int i = 0; rows[r][i] != '\0'; i++)
            if (rows[r][i] == ch) return static_cast<uint8_t>(starts[r] + i);
    switch (ch) {
    case ' ': return 0x39;
    case 13: return 0x1C;
    case 8: return 0x0E;
    case 9: return 0x0F;
    case 27: return 0x01;
    default: return 0;
    }
}

void HeadlessTest::keys(std::initializer_list<int> codes) {
    for (int code : codes) {
        if (code >= 256)
            dev.push_key(0, static_cast<uint8_t>(code - 256));
        else
            dev.push_key(static_cast<uint8_t>(code), scan_of(code));
    }
}

void HeadlessTest::type(const std::string& text, bool enter) {
    for (unsigned char c : text) dev.push_key(c, scan_of(c));
    if (enter) dev.push_key(13, 0x1C);
}

void HeadlessTest::give_guarded_buffer(int32_t capacity, int32_t data_len) {
    drop_buffer();
    // Rounded up to whole pages: capacity 5000 gives a body of 8192, and the buffer starts at
    // offset 3192 so that its last byte touches the guard page.
    size_t body = (static_cast<size_t>(capacity) + 4095) / 4096 * 4096;
    guarded_span_ = body + 4096;
    guarded_base_ = static_cast<uint8_t*>(
        mmap(nullptr, guarded_span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(guarded_base_ + body, 4096, PROT_NONE);
    ed.edit_buf = guarded_base_ + body - capacity;
    ed.buf_capacity = capacity;
    ed.data_len = data_len;
    // The whole capacity is filled, not just data_len. As 7 is odd, 256 different bytes pass
    // before the pattern repeats.
    for (int32_t i = 0; i < capacity; i++) ed.edit_buf[i] = static_cast<uint8_t>(i * 7 + 3);
}

void HeadlessTest::give_buffer(int32_t capacity, int32_t data_len) {
    drop_buffer();
    ed.edit_buf = far_alloc(capacity);
    ed.buf_capacity = capacity;
    ed.data_len = data_len;
    for (int32_t i = 0; i < capacity; i++) ed.edit_buf[i] = static_cast<uint8_t>(i * 7 + 3);
}

uint8_t HeadlessTest::ch_at(int col, int row) const { return screen_cells[(row * 80 + col) * 2]; }
uint8_t HeadlessTest::attr_at(int col, int row) const {
    return screen_cells[(row * 80 + col) * 2 + 1];
}

char screen_glyph(uint8_t ch) {
    switch (ch) {
    case 205: return '=';
    case 186: return '|';
    case 201: case 187: case 200: case 188: return '+';
    case 254: return '#';
    case 7: return '*';
    default: return ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.';
    }
}

std::string HeadlessTest::row_text(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; c++) s += screen_glyph(ch_at(c, row));
    return s;
}

std::string HeadlessTest::screen_text() const { return screen_as_text(); }

std::string screen_as_text() {
    std::string s;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) s += screen_glyph(screen_cells[(r * 80 + c) * 2]);
        s += '\n';
    }
    return s;
}
