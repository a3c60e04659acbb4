// Steps that the whole-program tests of both platforms take the same way,
// over any screen driver.
#pragma once
#include "testing/screen_driver.h"

#include <cstdint>
#include <string>
#include <vector>

// The sources of the shipped help texts, under the checkout: the Linux one,
// and the one the DOS build makes TVHELP.TXT of.
inline const char* const linux_help_source = "data/tvhelp.txt";
inline const char* const dos_help_source = "data/tvhelp-dos.txt";

// From the page: h, H, and help screen 2 shows the first lines of the help
// text made from help_source, as the program's own reading of the file
// gives them, and no error; Esc closes both windows again.
void expect_help_screen_2(ScreenDriver& screen, const std::string& help_source = linux_help_source);

// From the page: x, text typed over the bytes from the cursor on, Enter.
void type_over(ScreenDriver& screen, const std::string& text);
// From the page: w, and the save's window come and gone.
void save_the_range(ScreenDriver& screen);

// From the page: a (export) or r (import), a new file's name through F1 and
// Enter, Enter again to take it, and the count of bytes.
void file_transfer(ScreenDriver& screen, char command, const std::string& name, const std::string& count);

// From the page: r, F2, the mask typed and Enter, so that the file browser
// searches with it.
void browse_with_mask(ScreenDriver& screen, const std::string& mask);

// The floppy page: TRELVOX B 40 1000 over a floppy whose sectors 40 and 41
// hold floppy_page_sectors().
inline const char* const floppy_page_args = "B 40 1000";
constexpr int floppy_page_sector = 40;
// Every byte value, 0 and 255 among them, and none of the letters typed
// later where they go.
std::vector<uint8_t> floppy_page_sectors();
// The page shows `page` (the first 1000 of those bytes as the rooms draw
// them): data in light grey, byte 0 as a blue 254, byte 255 as a red 7, the
// filler past the data as green dashes; "AB" is typed over bytes 0 and 1 and "CD" over 562
// and 563 in the last, partial sector; from Home the search for "CD" leaves
// the cursor right after it, where "e" is typed; w saves.
void edit_and_save_the_floppy_page(ScreenDriver& screen, const std::vector<uint8_t>& page);
// The bytes of a floppy image read back, got, are want, byte for byte; the
// first that differs is named.
void expect_floppy_bytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want);
// The floppy image after the program has ended, against the one before:
// exactly those five bytes changed.
void expect_the_floppy_page_edits_saved(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);
