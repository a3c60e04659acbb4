// The real binary in an 80 x 25 tmux pane on an image named by DRIVE_A: the
// range given on the command line shows on the page, and a save of what was
// loaded leaves the image as it was, byte for byte, also when the range ends
// inside a sector.
#include "testing/pc_test_images.h"
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A 1.44 MB floppy image in printable bytes: sector s begins with
// "SECTOR" and its number in five digits, then letters that run on.
std::string make_floppy(const ImageDir& images) {
    const std::string path = images.make_image("floppy.img", 2880, 0, 0);
    std::vector<uint8_t> data(2880 * 512);
    for (size_t s = 0; s < 2880; s++) {
        uint8_t* sector = &data[s * 512];
        for (size_t i = 0; i < 512; i++) sector[i] = uint8_t('a' + (s + i) % 26);
        char head[16];
        std::snprintf(head, sizeof head, "SECTOR%05zu", s);
        std::memcpy(sector, head, 11);
    }
    write_at(path, 0, data.data(), data.size());
    return path;
}

// Starts trelvox on drive A: with a range, checks the first page, saves with
// w and quits with q y.
void load_save_quit(const std::string& image, const std::string& range, int32_t start) {
    TmuxSession pane(trelvox_binary + " " + range, "LANG=C.UTF-8 TERM=xterm-256color DRIVE_A=" + image);
    ASSERT_TRUE(pane.started());
    char first[24];
    std::snprintf(first, sizeof first, "SECTOR%05d", start);
    ASSERT_TRUE(pane.wait_for(first));
    std::vector<std::string> rows = pane.capture();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0].rfind(first, 0), 0u) << rows[0];
    // Byte 512 of the page, the next sector's first: row 6, column 32.
    char second[24];
    std::snprintf(second, sizeof second, "SECTOR%05d", start + 1);
    EXPECT_EQ(rows[6].substr(32, 11), second);

    pane.press('w');
    quit_trelvox(pane);
}

TEST(DiskEndToEnd, SaveWhatWasLoadedLeavesTheImageAsItWas) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    ImageDir images;
    const std::string image = make_floppy(images);
    const std::vector<uint8_t> before = file_bytes(image);
    // The boot sector, both FATs and the root directory of a floppy.
    load_save_quit(image, "A 0 16896", 0);
    EXPECT_TRUE(file_bytes(image) == before) << "the image changed";
}

TEST(DiskEndToEnd, RangeEndingInsideASectorKeepsTheBytesAfterIt) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    ImageDir images;
    const std::string image = make_floppy(images);
    const std::vector<uint8_t> before = file_bytes(image);
    // 1000 bytes from sector 3: all of sector 3 and 488 bytes of sector 4.
    load_save_quit(image, "A 3 1000", 3);
    const std::vector<uint8_t> after = file_bytes(image);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++)
        ASSERT_EQ(after[i], before[i]) << "image byte " << i << " (sector " << i / 512 << ")";
}

// Under a file-size limit of 8 blocks the save of a 16896-byte range could
// write only its first part: it writes nothing, says so, and the program
// goes on; the edits at both ends of the range stay in the buffer only.
TEST(DiskEndToEnd, SavePastTheFileSizeLimitWritesNothing) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    ImageDir images;
    const std::string image = make_floppy(images);
    const std::vector<uint8_t> before = file_bytes(image);
    TmuxSession pane("sh -c \"ulimit -f 8; exec " + trelvox_binary + " A 0 16896\"",
                     "LANG=C.UTF-8 TERM=xterm-256color DRIVE_A=" + image);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("SECTOR00000"));
    pane.press('x');
    pane.press('Q');
    pane.press(K_ENTER);
    pane.press(K_END);
    pane.press('x');
    pane.press('Z');
    pane.press(K_ENTER);
    pane.press('w');
    ASSERT_TRUE(pane.wait_for("Error writing disk"));
    pane.press('k');
    ASSERT_TRUE(pane.wait_gone("Error writing disk"));
    quit_trelvox(pane);
    EXPECT_TRUE(file_bytes(image) == before) << "the image changed";
}
} // namespace
