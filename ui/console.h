// The PC's text screen, keyboard and speaker, as the program uses them: the
// colour text screen's cell array, the text mode and attribute, the cursor,
// the BIOS keyboard with its character and scan codes, the speaker and the
// millisecond pause. A console device in pc/ only shows the cells and
// delivers keys; everything a PC console does with them is done here.
#pragma once
#include "pc/screen_memory.h"

#include <cstdint>

struct Console {
    uint8_t mode = 3;    // 0, 1: 40 x 25; 2, 3: 80 x 25
    uint8_t attr = 0x07; // the current text attribute
    uint8_t cursor_x = 1, cursor_y = 1; // 1-based
    int pending_scan = -1; // scan code held back by the character read
    uint64_t last_show_ms = 0;
};
extern Console console;

struct TextInfo {
    uint8_t mode;
    uint8_t attr;
    uint8_t cursor_x; // 1-based
    uint8_t cursor_y; // 1-based
};

// Columns of a text mode: 40 for modes 0 and 1, else 80.
int con_columns(uint8_t mode);

TextInfo con_query();
void con_set_mode(uint8_t mode); // switches and clears the screen
void con_set_attr(uint8_t attr);
void con_clear(); // blanks in the current attribute, cursor to 1, 1
void con_gotoxy(int col, int row); // 1-based; off the screen is ignored

// Rectangles, 1-based and inclusive; buffers hold 2 bytes a cell, row-major.
void con_save_rect(int left, int top, int right, int bottom, uint8_t* buf);
void con_restore_rect(int left, int top, int right, int bottom, const uint8_t* buf);
// Copies the source rectangle so that its top-left lands on (dest_left,
// dest_top); overlap is handled. A reversed rectangle moves nothing.
bool con_move_rect(int left, int top, int right, int bottom, int dest_left, int dest_top);

// The BIOS key read: scan code in the high byte, character code in the low.
uint16_t con_read_key();
// The character read without echo: one code a call; a key without a
// character code gives 0 and then its scan code.
int con_getch();
// Waits for one key and takes both of its codes: the character code, or 0
// for a key without one, whose scan code is dropped rather than left for the
// next read. For questions that take one key.
int con_getch_key();
// One character at the cursor in the current attribute; the cursor advances.
void con_putch(int c);

void con_tone(unsigned hz); // below 19 Hz nothing sounds
void con_tone_off();
void con_delay(unsigned ms);

// Shows the cells on the device now. A window that opens before a transfer
// and each new value of a percentage (at most 101 of them) are shown this
// way, so they are seen before the transfer that follows them starts.
void con_show();
// During other long work: shows the cells at most every few tens of
// milliseconds.
void con_progress();

// Back to the state of a PC just switched on: mode 3, attribute 0x07, a blank
// screen, the cursor at 1, 1, no key held back.
void console_reset();
