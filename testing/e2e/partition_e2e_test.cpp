// The real binary in an 80 x 25 tmux pane on a hard-disk image with two
// partitions, drive C: being partition 1. A range from the master boot
// sector holds the partition table: moving partition 1's start there and
// saving, twice, writes the logical sectors back where they were loaded
// from, and nothing at the new start changes. A FIFO as the drive is a drive without
// its disk: the question comes at once and Abort ends the load.
#include "testing/pc_test_images.h"
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const std::string& binary = trelvox_binary;


// Debian's sfdisk (package fdisk), where root's PATH or the usual places have it.
std::string sfdisk_path() {
    for (const char* p : {"/usr/sbin/sfdisk", "/sbin/sfdisk", "/usr/bin/sfdisk"})
        if (access(p, X_OK) == 0) return p;
    return std::system("command -v sfdisk >/dev/null 2>&1") == 0 ? "sfdisk" : "";
}

// The glyph (UTF-8) in screen column col of a captured row.
std::string cell_at(const std::string& row, int col) {
    size_t i = 0;
    for (int c = 0; i < row.size(); c++) {
        size_t n = 1;
        while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) n++;
        if (c == col) return row.substr(i, n);
        i += n;
    }
    return "";
}

// Moves the cursor from page position `from` to `to` with the arrow keys,
// types text there in typing mode, and returns where the cursor is then.
int type_at(TmuxSession& pane, int from, int to, const std::string& text) {
    for (int row = from / 80; row != to / 80; row += row < to / 80 ? 1 : -1)
        pane.press(row < to / 80 ? K_DOWN : K_UP);
    for (int col = from % 80; col != to % 80; col += col < to % 80 ? 1 : -1)
        pane.press(col < to % 80 ? K_RIGHT : K_LEFT);
    pane.press('x');
    pane.type(text);
    pane.press(K_ENTER);
    return to + static_cast<int>(text.size());
}

TEST(PartitionEndToEnd, MovingPartitionOneInTheTableLeavesItsSectorsWhereTheyWere) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const std::string sfdisk = sfdisk_path();
    if (sfdisk.empty()) GTEST_SKIP() << "sfdisk is not installed (Debian package fdisk)";

    // 400 sectors of printable bytes: sector s begins with "SECTOR" and its
    // number. Partition 1 from sector 40 (start byte 0x28, '('), partition
    // 2 from sector 120 (0x78, 'x').
    ImageDir images;
    const std::string image = images.make_image("hd.img", 400, 0, 0);
    std::vector<uint8_t> data(400 * 512);
    for (size_t s = 0; s < 400; s++) {
        for (size_t i = 0; i < 512; i++) data[s * 512 + i] = uint8_t('a' + (s + i) % 26);
        char head[16];
        std::snprintf(head, sizeof head, "SECTOR%05zu", s);
        std::memcpy(&data[s * 512], head, 11);
    }
    write_at(image, 0, data.data(), data.size());
    const std::string table = "printf 'label: dos\\nunit: sectors\\nstart=40, size=80, type=6\\n"
                              "start=120, size=100, type=83\\n' | " +
                              sfdisk + " --no-reread --no-tell-kernel -q " + image;
    ASSERT_EQ(std::system(table.c_str()), 0) << table;
    const std::vector<uint8_t> before = file_bytes(image);
    ASSERT_EQ(before[454], 40);
    ASSERT_EQ(before[16 + 454], 120);

    TmuxSession pane(binary + " C -1 1024",
                     "LANG=C.UTF-8 TERM=xterm-256color DRIVE_C=" + image + "@1");
    ASSERT_TRUE(pane.started());
    // The master boot sector on the first rows, logical sector 0 (the disk's
    // sector 40) from position 512 on: row 6, column 32.
    ASSERT_TRUE(pane.wait_for("SECTOR00040"));
    std::vector<std::string> rows = pane.capture();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0].rfind("SECTOR00000", 0), 0u) << rows[0];
    EXPECT_EQ(column_of(rows[6], "SECTOR00040"), 32) << rows[6];
    EXPECT_EQ(cell_at(rows[5], 54), "(");

    // Partition 1 now starts where partition 2 does; and a byte of logical
    // sector 0 changes (position 600: row 7, column 40).
    const int at = type_at(pane, 0, 454, "x");
    type_at(pane, at, 600, "Q");
    ASSERT_TRUE(pane.wait_for("Q"));
    rows = pane.capture();
    EXPECT_EQ(cell_at(rows[5], 54), "x");
    EXPECT_EQ(cell_at(rows[7], 40), "Q");
    // Saved twice: the drive's partition was found at the program's first
    // transfer, so the second save too goes to the old start.
    pane.press('w');
    pane.press('w');
    quit_trelvox(pane);

    // Byte for byte: the table changed, the logical sector's byte changed at
    // the old start, and nothing else, so nothing at the new start.
    std::vector<uint8_t> want = before;
    want[454] = 'x';
    want[40 * 512 + 600 - 512] = 'Q';
    const std::vector<uint8_t> after = file_bytes(image);
    ASSERT_EQ(after.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(after[i], want[i]) << "image byte " << i << " (sector " << i / 512 << ")";
}

TEST(PartitionEndToEnd, FifoAsTheDriveAsksAtOnceAndAbortEndsTheLoad) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    ImageDir images;
    const std::string fifo = images.path_of("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TmuxSession pane(binary + " C 0 1024", "LANG=C.UTF-8 TERM=xterm-256color DRIVE_C=" + fifo);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("Disk error 2 on drive C:"));
    ASSERT_TRUE(pane.wait_for("Retry or Abort (R/A) ?"));
    pane.press('a');
    ASSERT_TRUE(pane.wait_for("Error reading disk"));
    pane.press(' ');
    ASSERT_TRUE(pane.wait_gone("Error reading disk"));
    quit_trelvox(pane);
}
} // namespace
