// Typing, searching and saving through the real program in a terminal.
#include "testing/temp_dir.h"
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string pane_row(const TmuxSession& s, size_t row) {
    auto rows = s.capture();
    return row < rows.size() ? rows[row] : std::string();
}

TEST(EditEndToEnd, TypedBytesAreFoundAndSaved) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";

    // Eight sectors of lower-case letters with a marker at the start; the
    // program edits the first four of them, whole sectors, so the save
    // writes back every byte it loaded.
    const TempDir scratch("trelvox-edit");
    const std::string image = scratch.path_of("disk.img");
    std::vector<uint8_t> original(4096);
    for (size_t i = 0; i < original.size(); i++) original[i] = static_cast<uint8_t>('a' + i * 7 % 26);
    const std::string marker = "MARKER";
    std::copy(marker.begin(), marker.end(), original.begin());
    write_all(image, original);

    TmuxSession s(trelvox_binary + " A 0 2048", "LANG=C.UTF-8 DRIVE_A=" + image);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for("MARKER")) << s.capture_text();

    // Row 5, column 0 is position 400: type there, go home, find it, and
    // type one more byte where the search left the cursor.
    for (int i = 0; i < 5; i++) s.send("Down");
    s.send("x");
    s.send("XyZ", true);
    s.send("Enter");
    s.send("Home");
    s.send("f");
    ASSERT_TRUE(s.wait_for("Enter string to find")) << s.capture_text();
    s.send("XyZ", true);
    s.send("Enter");
    ASSERT_TRUE(s.wait_gone("Enter string to find"));
    s.send("x");
    s.send("!", true);
    s.send("Enter");
    ASSERT_TRUE(s.wait_for("XyZ!")) << s.capture_text();
    EXPECT_EQ(pane_row(s, 5).substr(0, 4), "XyZ!");
    EXPECT_EQ(s.capture_text().find("TRELVOX error"), std::string::npos);

    s.send("w");
    quit_trelvox(s);

    std::vector<uint8_t> want = original;
    const std::string typed = "XyZ!";
    std::copy(typed.begin(), typed.end(), want.begin() + 400);
    std::vector<uint8_t> got = read_all(image);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        if (got[i] != want[i]) ADD_FAILURE() << "byte " << i << " is " << int(got[i]) << ", want " << int(want[i]);
}

TEST(EditEndToEnd, TypingIntoAnEmptyBufferIsRefusedEachTime) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";

    TmuxSession s(trelvox_binary, "LANG=C.UTF-8");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for("Press any key")) << s.capture_text();
    s.press(' ');
    ASSERT_TRUE(s.wait_gone("Press any key"));

    // With no data every typed byte is refused, with a message that takes a
    // key; the data stays empty, so the page keeps its filler.
    s.press('x');
    for (const char c : {'a', 'b'}) {
        s.press(c);
        ASSERT_TRUE(s.wait_for("Cannot increase file size with TRELVOX")) << s.capture_text();
        s.press('k');
        ASSERT_TRUE(s.wait_gone("Cannot increase file size"));
    }
    s.press(K_ENTER);
    // A stamp with Space is refused the same way.
    s.press(' ');
    ASSERT_TRUE(s.wait_for("Cannot increase file size")) << s.capture_text();
    s.press('k');
    ASSERT_TRUE(s.wait_gone("Cannot increase file size"));
    // Home draws the page: filler from its first cell on.
    s.press(K_HOME);
    ASSERT_TRUE(s.wait_for(std::string(80, '-'))) << s.capture_text();
    EXPECT_EQ(pane_row(s, 0), std::string(80, '-')) << s.capture_text();
    quit_trelvox(s);
}
} // namespace
