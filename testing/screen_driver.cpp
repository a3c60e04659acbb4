// The waits and comparisons that every screen driver shares.
#include "testing/screen_driver.h"

#include "pc/linux/cp437.h"
#include "testing/golden_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {
// Appends one code point below 0x10000 as one, two or three bytes. 0xC9 becomes C3 89, and 0x2592
// becomes E2 96 92.
void put_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

// The golden screen's glyph file as rows of a screen without attributes:
// its own marks for the bytes 0 and 255 read as the blanks they show as.
std::vector<std::string> golden_text_rows(const std::string& name) {
    std::ifstream in(std::string(TRELVOX_SOURCE_DIR) + "/testing/golden/" + name + ".txt");
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        // Each mark is several bytes long but fills one cell, so the whole sequence is replaced by
        // a single space and the columns after it stay in place.
        for (const char* mark : {"\u2400", "\u00A0"})
            for (size_t at; (at = line.find(mark)) != std::string::npos;)
                line.replace(at, std::string(mark).size(), " ");
        rows.push_back(line);
    }
    return rows;
}

::testing::AssertionResult same_rows(const std::vector<std::string>& got,
                                     const std::vector<std::string>& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "the screen differs:\n";
    // Runs to the longer of the two screens, and a row that one of them lacks is compared as an
    // empty string.
    for (size_t r = 0; r < want.size() || r < got.size(); r++) {
        const std::string w = r < want.size() ? want[r] : "", g = r < got.size() ? got[r] : "";
        if (w != g) out << "row " << r << " expected |" << w << "|\n       found    |" << g << "|\n";
    }
    return ::testing::AssertionFailure() << out.str();
}
} // namespace

std::vector<std::string> glyph_rows(const uint8_t* cells) {
    std::vector<std::string> rows(25);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            // A cell is two bytes, the character and then its attribute: row 2, column 5 is cell
            // 165, so its character is at byte 330. The caller must supply all 4000 bytes, as no
            // length is passed.
            const uint8_t ch = cells[(r * 80 + c) * 2];
            put_utf8(rows[r], ch == 0 || ch == 255 ? ' ' : cp437_to_unicode(ch));
        }
    return rows;
}

std::string ScreenDriver::text() { return joined(rows()); }

// Columns are counted in characters, not bytes, so box-drawing glyphs before col do not shift the
// result. at(12, 7, 12) gives columns 12 to 23 of row 7; a row off the screen gives an empty
// string, and a range past the row's end a shorter one.
std::string ScreenDriver::at(int col, int row, int count) {
    const std::vector<std::string> all = rows();
    if (row < 0 || row >= static_cast<int>(all.size())) return "";
    std::string out;
    int column = -1; // of the character the byte belongs to
    for (const char c : all[row]) {
        // Bytes of the form 10xxxxxx continue a character and keep its column, so a glyph is
        // copied whole or not at all. Starting from -1 puts the first character in column 0.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) column++;
        if (column >= col && column < col + count) out += c;
    }
    return out;
}

template <class Done> bool ScreenDriver::poll_screen(Done done, int timeout_ms) {
    // A timeout of 0 or less means the machine's own patience. The steady clock keeps the deadline
    // unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : patience_ms());
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline catches a change that came during the final sleep, and
    // means done runs at least once.
    return done();
}

::testing::AssertionResult ScreenDriver::wait_for(const std::string& want, int timeout_ms) {
    if (poll_screen([&] { return text().find(want) != std::string::npos; }, timeout_ms))
        return ::testing::AssertionSuccess();
    // The screen is read again for the message, so it can be slightly newer than the one the last
    // check saw.
    return ::testing::AssertionFailure() << "\"" << want << "\" never showed on the screen:\n" << text();
}

::testing::AssertionResult ScreenDriver::wait_gone(const std::string& want, int timeout_ms) {
    if (poll_screen([&] { return text().find(want) == std::string::npos; }, timeout_ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << want << "\" stayed on the screen:\n" << text();
}

::testing::AssertionResult ScreenDriver::shows_golden(const std::string& name) {
    // Empty cells mean a screen that gives only text, which is compared by its glyphs further
    // down.
    if (!cells().empty()) {
        std::vector<uint8_t> got;
        // got keeps the last screen polled, so the failure report below describes the very screen
        // that did not match, not a later one.
        if (poll_screen([&] { return matches_golden(name, (got = cells()).data()) == true; }))
            return ::testing::AssertionSuccess();
        return matches_golden(name, got.data());
    }
    // The file is read once, before the polling. If it cannot be opened there are no rows to
    // match, and the wait ends in a failure that lists the differing rows.
    const std::vector<std::string> want = golden_text_rows(name);
    std::vector<std::string> got;
    if (poll_screen([&] { return (got = rows()) == want; })) return ::testing::AssertionSuccess();
    return same_rows(got, want);
}

::testing::AssertionResult ScreenDriver::shows(const std::vector<uint8_t>& want) {
    if (!cells().empty()) {
        std::vector<uint8_t> got;
        if (poll_screen([&] { return (got = cells()) == want; })) return ::testing::AssertionSuccess();
        return same_screen(got.data(), want.data());
    }
    // want must hold a full screen of 4000 bytes. Its attributes are dropped here, so a wrong
    // colour goes unnoticed on a text-only screen.
    const std::vector<std::string> want_rows = glyph_rows(want.data());
    std::vector<std::string> got;
    if (poll_screen([&] { return (got = rows()) == want_rows; })) return ::testing::AssertionSuccess();
    return same_rows(got, want_rows);
}
