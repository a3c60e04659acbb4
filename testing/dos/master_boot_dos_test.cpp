// Sector -1 of a hard disk drive is the master boot sector of the disk that
// holds it, as DOS's drive data tables tell: on a PC whose first disk holds
// C: and D: (two primary partitions) and whose second disk has no
// partitions, D:'s sector -1 is the first disk's, and a save of it leaves
// the second disk alone.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/scenario_steps.h"

#include <cstring>

namespace {

constexpr uint32_t disk_sectors = 32 * 2048;
constexpr uint32_t c_start = hard_disk_partition_start;
constexpr uint32_t d_start = 16 * 2048;

// CHS in the partition entry's form, for 16 heads of 63 sectors.
void put_chs(uint8_t* p, uint32_t lba) {
    const uint32_t cylinder = lba / (16 * 63), head = lba / 63 % 16, sector = lba % 63 + 1;
    p[0] = static_cast<uint8_t>(head);
    p[1] = static_cast<uint8_t>(sector | (cylinder >> 2 & 0xC0));
    p[2] = static_cast<uint8_t>(cylinder);
}

void put_entry(uint8_t* entry, bool active, uint32_t first, uint32_t count) {
    entry[0] = active ? 0x80 : 0x00;
    put_chs(entry + 1, first);
    entry[4] = 0x06;
    put_chs(entry + 5, first + count - 1);
    for (int i = 0; i < 4; i++) entry[8 + i] = static_cast<uint8_t>(first >> (8 * i));
    for (int i = 0; i < 4; i++) entry[12 + i] = static_cast<uint8_t>(count >> (8 * i));
}

class MasterBootDos : public DosTest {};

TEST_F(MasterBootDos, DriveOnTheFirstDiskReachesItsMasterBootSector) {
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX D -1 512", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    // The first disk: C: in 16 MB, then D:.
    std::vector<uint8_t> disk(uint64_t{disk_sectors} * 512);
    put_entry(disk.data() + 446, true, c_start, d_start - c_start);
    put_entry(disk.data() + 462, false, d_start, disk_sectors - d_start);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    write_host_file(hard_disk, std::string(disk.begin(), disk.end()));
    const std::string mkfs = find_tool("mkfs.fat");
    ASSERT_EQ(run_command(mkfs + " -F 16 -n CDRIVE --offset " + std::to_string(c_start) + " -h " +
                              std::to_string(c_start) + " -S 512 " + hard_disk + " " +
                              std::to_string((d_start - c_start) / 2) + " >/dev/null 2>&1"),
              0);
    ASSERT_EQ(run_command(mkfs + " -F 16 -n DDRIVE --offset " + std::to_string(d_start) + " -h " +
                              std::to_string(d_start) + " -S 512 " + hard_disk + " " +
                              std::to_string((disk_sectors - d_start) / 2) + " >/dev/null 2>&1"),
              0);
    for (const char* f : {"TRELVOX.COM", "RUN.BAT"}) {
        const std::string host = f == std::string("RUN.BAT") ? dir + "/RUN.BAT" : dos_program(f);
        ASSERT_EQ(put_file(mtools_image(hard_disk, true), host, std::string("::") + f), "");
    }
    // The second disk: no partition table, a sector 0 of its own.
    setup.hard_disk_2 = dir + "/second.img";
    std::vector<uint8_t> second(uint64_t{4 * 2048} * 512);
    for (size_t i = 0; i < 512; i++) second[i] = static_cast<uint8_t>(i * 3 + 1);
    write_host_file(setup.hard_disk_2, std::string(second.begin(), second.end()));

    const std::vector<uint8_t> first = file_bytes(hard_disk);
    boot();
    ASSERT_TRUE(machine->shows(golden_page({first.begin(), first.begin() + 512})));
    type_over(*machine, "QZ");
    ASSERT_NO_FATAL_FAILURE(save_the_range(*machine));
    quit_and_shut_down();

    std::vector<uint8_t> want = first;
    want[0] = 'Q';
    want[1] = 'Z';
    EXPECT_TRUE(file_bytes(hard_disk) == want) << "the first disk is not as typed";
    EXPECT_TRUE(file_bytes(setup.hard_disk_2) == second) << "the second disk was written";
}

} // namespace
