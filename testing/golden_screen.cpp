// Golden screens (see golden_screen.h and testing/golden/README.md).
#include "testing/golden_screen.h"

#include "pc/linux/cp437.h"
#include "ui/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

bool regenerate = false;

const std::string golden_dir = TRELVOX_SOURCE_DIR "/testing/golden";

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The PC shows 0x00, 0x20 and 0xFF alike as a blank; the file tells them
// apart, so that every byte has a glyph of its own.
std::string glyph(uint8_t ch) {
    if (ch == 0x00) return utf8(0x2400); // the symbol for null
    if (ch == 0xFF) return utf8(0x00A0); // the no-break space
    return utf8(cp437_to_unicode(ch));
}

std::string hex(uint8_t attr) {
    const char* digits = "0123456789ABCDEF";
    return {digits[attr >> 4], digits[attr & 15]};
}

// One row as its cells: a glyph each in the glyph file, two hex digits each
// in the attribute file.
std::vector<std::string> glyph_cells(const std::string& row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size();) {
        const auto lead = static_cast<unsigned char>(row[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        cells.push_back(row.substr(i, n));
        i += n;
    }
    return cells;
}

std::vector<std::string> pair_cells(const std::string& row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size(); i += 2) cells.push_back(row.substr(i, 2));
    return cells;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The rows of `found` that differ from `want`, each as the row expected, the
// row found and a line marking the cells that differ (`width` columns a cell).
std::string row_diff(const std::string& want, const std::string& found,
                     std::vector<std::string> (*split)(const std::string&), int width) {
    const std::vector<std::string> want_rows = lines(want), found_rows = lines(found);
    std::ostringstream out;
    for (size_t r = 0; r < std::max(want_rows.size(), found_rows.size()); r++) {
        const std::string w = r < want_rows.size() ? want_rows[r] : "";
        const std::string f = r < found_rows.size() ? found_rows[r] : "";
        if (w == f) continue;
        const std::vector<std::string> wc = split(w), fc = split(f);
        std::string marks;
        for (size_t c = 0; c < std::max(wc.size(), fc.size()); c++) {
            const bool same = c < wc.size() && c < fc.size() && wc[c] == fc[c];
            marks += std::string(static_cast<size_t>(width), same ? ' ' : '^');
        }
        marks.erase(marks.find_last_not_of(' ') + 1);
        out << "  row " << (r < 10 ? " " : "") << r << " want |" << w << "|\n"
            << "        found |" << f << "|\n"
            << "               " << marks << "\n";
    }
    return out.str();
}

// Success when the rows found are the rows wanted; else the row diff of
// the characters, of the attributes or of both, each headed by where the
// rows wanted came from.
::testing::AssertionResult compare_rows(const std::string& what, const std::string& want_glyphs,
                                        const std::string& want_attrs, const std::string& glyphs,
                                        const std::string& attrs, const std::string& glyph_source,
                                        const std::string& attr_source) {
    if (glyphs == want_glyphs && attrs == want_attrs) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the screen is not " << what << "\n";
    if (glyphs != want_glyphs)
        failure << "characters" << glyph_source << ":\n" << row_diff(want_glyphs, glyphs, glyph_cells, 1);
    if (attrs != want_attrs)
        failure << "attributes" << attr_source << ":\n" << row_diff(want_attrs, attrs, pair_cells, 2);
    return failure;
}

} // namespace

ScreenCells screen_now() {
    ScreenCells cells;
    std::memcpy(cells.data(), screen_cells, cells.size());
    return cells;
}

std::string golden_glyph_rows(const uint8_t* cells) {
    std::string s;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) s += glyph(cells[(r * 80 + c) * 2]);
        s += '\n';
    }
    return s;
}

std::string golden_attribute_rows(const uint8_t* cells) {
    std::string s;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) s += hex(cells[(r * 80 + c) * 2 + 1]);
        s += '\n';
    }
    return s;
}

void golden_regenerate(bool on) { regenerate = on; }

::testing::AssertionResult matches_golden(const std::string& name, const uint8_t* cells) {
    const std::string glyph_path = golden_dir + "/" + name + ".txt";
    const std::string attr_path = golden_dir + "/" + name + ".attr";
    const std::string glyphs = golden_glyph_rows(cells), attrs = golden_attribute_rows(cells);
    if (regenerate) {
        std::ofstream(glyph_path, std::ios::binary) << glyphs;
        std::ofstream(attr_path, std::ios::binary) << attrs;
        std::printf("golden screen written: %s\n", glyph_path.c_str());
        return ::testing::AssertionSuccess();
    }
    std::string want_glyphs, want_attrs;
    if (!read_text(glyph_path, want_glyphs) || !read_text(attr_path, want_attrs))
        return ::testing::AssertionFailure()
               << "no golden screen " << glyph_path << " and .attr (scripts/regen-golden.sh writes it)";
    return compare_rows("the golden screen " + name, want_glyphs, want_attrs, glyphs, attrs,
                        " (" + glyph_path + ")", " (" + attr_path + ")");
}

::testing::AssertionResult same_screen(const uint8_t* found, const uint8_t* want) {
    return compare_rows("the screen expected", golden_glyph_rows(want), golden_attribute_rows(want),
                        golden_glyph_rows(found), golden_attribute_rows(found), "", "");
}
