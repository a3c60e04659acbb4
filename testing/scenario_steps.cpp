// The shared steps of the whole-program tests.
#include "testing/scenario_steps.h"

#include "pc/dos_file.h"
#include "tools/help_screens.h"

#include <gtest/gtest.h>

#include <string>

// Drives the program by keys through a ScreenDriver, checks what it shows, and compares floppy
// images. The file and search steps wait for each named prompt before typing into it. The floppy
// steps belong together: floppy_page_sectors makes the data, edit_and_save_the_floppy_page changes
// five bytes of it, and expect_the_floppy_page_edits_saved works out the image that must result. A
// failed ASSERT leaves only the helper it stands in, so a caller that must stop too has to check
// for it.
void expect_help_screen_2(ScreenDriver& s, const std::string& help_source) {
    s.press('h');
    ASSERT_TRUE(s.wait_for("Press H for more help"));
    s.press('H');
    ASSERT_TRUE(s.wait_for("TRELVOX Help screen 2"));
    ASSERT_TRUE(s.wait_for("TRELVOX - the sector editor"));
    DosFile* f = dos_fopen((std::string(TRELVOX_SOURCE_DIR) + "/" + help_source).c_str(), "rt");
    ASSERT_NE(f, nullptr);
    static HelpText text;
    read_help(f, text);
    dos_fclose(f);
    // The viewer's interior starts at column 10, row 3.
    for (int r = 0; r < help_rows; r++) {
        std::string line = text.lines[r];
        // Padded with blanks, or cut, to the width that is read from the screen.
        line.resize(help_width, ' ');
        EXPECT_EQ(s.at(10, 3 + r, help_width), line) << "row " << r << ":\n" << s.text();
    }
    EXPECT_EQ(s.text().find("No such file"), std::string::npos) << s.text();
    s.press(K_ESC);
    // Nothing is typed behind the Esc before the windows have gone.
    ASSERT_TRUE(s.wait_gone("TRELVOX Help screen"));
}

void type_over(ScreenDriver& s, const std::string& text) {
    s.type("x" + text);
    s.press(K_ENTER);
}

void save_the_range(ScreenDriver& s) {
    s.press('w');
    ASSERT_TRUE(s.wait_gone("Saving file"));
}

// Any command but 'a' is taken as an import. The step returns right after the last Enter, so
// waiting for the transfer to end is left to the caller.
void file_transfer(ScreenDriver& s, char command, const std::string& name, const std::string& count) {
    s.press(command);
    ASSERT_TRUE(s.wait_for(command == 'a' ? "Enter file to write to" : "Enter file to read from"));
    s.press(K_F1);
    ASSERT_TRUE(s.wait_for("Enter new filename"));
    s.type(name);
    s.press(K_ENTER);
    s.press(K_ENTER);
    ASSERT_TRUE(s.wait_for(command == 'a' ? "Enter number of bytes to write" : "Enter length of file to load"));
    s.type(count);
    s.press(K_ENTER);
}

void browse_with_mask(ScreenDriver& s, const std::string& mask) {
    s.press('r');
    ASSERT_TRUE(s.wait_for("Enter file to read from"));
    s.press(K_F2);
    ASSERT_TRUE(s.wait_for("Enter new mask"));
    s.type(mask);
    s.press(K_ENTER);
}

std::vector<uint8_t> floppy_page_sectors() {
    std::vector<uint8_t> sectors(1024);
    // 7 is odd, so every run of 256 bytes takes each value once before the two settings below.
    // Neighbours lie 7 apart, so the data holds no "CD" and the later search can only find the
    // typed one. Bytes 562 to 564 come out as 97, 104 and 111, unlike the C, D and e typed there.
    for (size_t i = 0; i < sectors.size(); i++) sectors[i] = static_cast<uint8_t>(i * 7 + 3);
    sectors[5] = 0;
    sectors[6] = 255;
    return sectors;
}

void edit_and_save_the_floppy_page(ScreenDriver& s, const std::vector<uint8_t>& page) {
    ASSERT_TRUE(s.shows(page));
    // Data bytes show as themselves in light grey, byte 0 and byte 255 as
    // marks of their own, and the page past the data's end as filler: in
    // code page 437 3 is a heart, 254 a black square, 7 a bullet.
    struct Mark {
        int col, row;
        const char* glyph;
        uint8_t ch, attr;
    };
    const std::vector<uint8_t> cells = s.cells();
    // 1000 / 80 is 12 with 40 left over, so the first cell past the data is column 40 of row 12.
    for (const Mark& m : {Mark{0, 0, "\u2665", 3, 0x07}, Mark{5, 0, "\u25A0", 254, 0x01},
                          Mark{6, 0, "\u2022", 7, 0x04}, Mark{1000 % 80, 1000 / 80, "-", '-', 0x02}}) {
        EXPECT_EQ(s.at(m.col, m.row, 1), m.glyph) << "cell " << m.col << "," << m.row;
        if (cells.empty()) continue; // a screen of text alone
        const size_t at = static_cast<size_t>(m.row * 80 + m.col) * 2;
        EXPECT_EQ(cells[at], m.ch) << "cell " << m.col << "," << m.row;
        EXPECT_EQ(cells[at + 1], m.attr) << "cell " << m.col << "," << m.row;
    }

    type_over(s, "AB");
    // After AB the cursor is at 2, and seven rows of 80 bring it to 562, byte 50 of the second
    // sector.
    for (int i = 0; i < 7; i++) s.press(K_DOWN);
    type_over(s, "CD");
    s.press(K_HOME);
    s.press('f');
    ASSERT_TRUE(s.wait_for("Enter string to find"));
    s.type("CD");
    s.press(K_ENTER);
    ASSERT_TRUE(s.wait_gone("Enter string to find"));
    type_over(s, "e");
    ASSERT_TRUE(s.wait_for("CDe"));
    EXPECT_EQ(s.at(0, 0, 2), "AB");
    EXPECT_EQ(s.at(562 % 80, 562 / 80, 3), "CDe") << s.text();
    EXPECT_EQ(s.text().find("TRELVOX error"), std::string::npos) << s.text();
    ASSERT_NO_FATAL_FAILURE(save_the_range(s));
}

void expect_the_floppy_page_edits_saved(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    std::vector<uint8_t> want = before;
    // 40 * 512 is 20480, so the edit at 562 lands on byte 21042 of the image.
    const size_t first = floppy_page_sector * 512;
    for (const auto& [at, byte] : {std::pair{0, 'A'}, {1, 'B'}, {562, 'C'}, {563, 'D'}, {564, 'e'}})
        want[first + at] = static_cast<uint8_t>(byte);
    expect_floppy_bytes(after, want);
}

void expect_floppy_bytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    // The loop indexes both by the size of got, so the sizes must agree first.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << "byte " << i << " of the floppy";
}
