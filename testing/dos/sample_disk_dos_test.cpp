// The sample hard disk of ./scripts/make-samples.sh as FreeDOS's C:: DOS
// reads its partition without complaint, copies a file of many clusters on
// it, and the volume stays whole.
#include "testing/dos/dos_fixture.h"

#include <string>

namespace {

TEST_F(DosTest, SampleHardDiskIsDriveC) {
    ASSERT_EQ(run_command(std::string(TRELVOX_SOURCE_DIR) + "/scripts/make-samples.sh " + dir), 0);
    hard_disk = dir + "/harddisk.img";
    const std::string c_drive = hard_disk + "@@" + std::to_string(2048 * 512);
    // 100 KB of varied bytes: many clusters, read and written in one go.
    std::string big;
    for (uint32_t i = 0; i < 100000; i++) big += static_cast<char>(i * 7 + i / 251);
    write_host_file(dir + "/big.bin", big);
    ASSERT_EQ(put_file(c_drive, dir + "/big.bin", "::BIG.BIN"), "");
    write_host_file(dir + "/RUN.BAT", "@ECHO OFF\r\nCOPY C:\\BIG.BIN C:\\COPY.BIN > NUL\r\n"
                                      "TYPE C:\\DISK.TXT\r\nECHO SAMPLE-DONE\r\n");
    ASSERT_EQ(put_file(c_drive, dir + "/RUN.BAT", "::RUN.BAT"), "");
    boot();
    ASSERT_TRUE(machine->wait_for("SAMPLE-DONE"));
    const std::string text = machine->screen_text();
    shut_down();
    EXPECT_NE(text.find("A file on the hard disk."), std::string::npos) << text;
    EXPECT_EQ(text.find("rror"), std::string::npos) << text;
    std::string copy;
    ASSERT_EQ(mtools("mcopy", c_drive, "::COPY.BIN " + dir + "/copy.bin"), 0);
    EXPECT_TRUE(file_bytes(dir + "/copy.bin") == file_bytes(dir + "/big.bin"));
    std::string report;
    EXPECT_EQ(check_fat(hard_disk, 2048 * 512, &report), 0) << report;
}

} // namespace
