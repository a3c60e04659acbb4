// Absolute sector access: the master boot sector ahead of logical sector 0,
// the BIOS disk numbers, and the two forms of the DOS services.
#include "disk/sector_access.h"

#include "pc/dos_version.h"
#include "pc/linux/fault.h"
#include "pc/linux/stand_in.h"
#include "testing/disk_fixture.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using SectorAccessTest = DiskTest;

// Stamps sector k of the buffer with first_number + k, so a sector that lands in the wrong place
// is recognised by its number: sectors_of(7, 3) holds 7, 8 and 9.
std::vector<uint8_t> sectors_of(uint32_t first_number, int count) {
    std::vector<uint8_t> data(size_t(count) * 512);
    for (int k = 0; k < count; k++) fill_sector(&data[size_t(k) * 512], first_number + uint32_t(k));
    return data;
}

// Here sector counts from the start of the buffer, not of the disk, and the buffer must hold at
// least sector + 1 sectors.
int64_t number_at(const std::vector<uint8_t>& data, int sector) {
    return sector_number(&data[size_t(sector) * 512]);
}

// A hard disk of 300 sectors, sector s holding 1000 + s, with partition 1
// from sector 50 on, as drive C:.
std::string partitioned_c(const ImageDir& images) {
    const std::string disk = images.make_image("hd.img", 300, 1000);
    put_partition(disk, 1, 6, 50, 200);
    set_drive(2, disk + "@1");
    return disk;
}

// With the partition at sector 50, logical sector n of C: holds 1050 + n, while the disk's own
// first sector holds 1000. A read of 32 sectors from -1 therefore takes the boot sector and
// logical sectors 0 to 30, and the next read has to start at 31.
TEST_F(SectorAccessTest, MasterBootSectorThenThePartitionsLogicalSectors) {
    partitioned_c(images);
    std::vector<uint8_t> first(32 * 512), next(32 * 512);
    ASSERT_EQ(sector_read(2, 32, -1, first.data()), 0);
    ASSERT_EQ(sector_read(2, 32, 31, next.data()), 0);
    EXPECT_EQ(number_at(first, 0), 1000) << "the image's own first sector";
    // Index k holds logical sector k - 1, so the values run from 1050 at k = 1 to 1080 at k = 31;
    // the second buffer then begins with 1081.
    for (int k = 1; k < 32; k++) EXPECT_EQ(number_at(first, k), 1050 + k - 1) << k;
    // The next call goes on where the first stopped, without a gap.
    for (int k = 0; k < 32; k++) EXPECT_EQ(number_at(next, k), 1050 + 31 + k) << k;

    // The read at -1 splits into one BIOS transfer and one of the remaining 31 sectors; the read
    // at 31 is a single transfer. ASSERT stops the test here, because the lines below index the
    // vector.
    ASSERT_EQ(transfers.size(), 3u);
    EXPECT_EQ(transfers[0].transfer.service, SectorService::bios);
    EXPECT_EQ(transfers[0].transfer.drive, 0x80);
    EXPECT_EQ(transfers[1].transfer.service, SectorService::packet);
    EXPECT_EQ(transfers[1].transfer.first, 0);
    EXPECT_EQ(transfers[1].transfer.count, 31);
    EXPECT_EQ(transfers[2].transfer.first, 31);
    EXPECT_EQ(transfers[2].transfer.count, 32);
}

// The three stamps must land in two places: 7 in the disk's first sector, 8 and 9 in the
// partition's logical sectors 0 and 1, which are disk sectors 50 and 51.
TEST_F(SectorAccessTest, WritingAtMinusOneReachesTheSameSectors) {
    const std::string disk = partitioned_c(images);
    std::vector<uint8_t> data = sectors_of(7, 3);
    // Keep the partition table, or the drive would lose its volume.
    std::vector<uint8_t> image = file_bytes(disk);
    // Offset 446 plus 66 bytes reaches the end of the 512-byte sector: four 16-byte partition
    // entries and the two signature bytes.
    std::memcpy(&data[446], &image[446], 66);
    ASSERT_EQ(sector_write(2, 3, -1, data.data()), 0);
    EXPECT_EQ(image_sector(disk, 0), 7);
    EXPECT_EQ(image_sector(disk, 50), 8);
    EXPECT_EQ(image_sector(disk, 51), 9);
    // Sector 1 would change if the logical part were written straight after the boot sector, and
    // sector 52 if one sector too many were written.
    EXPECT_EQ(image_sector(disk, 1), 1001);
    EXPECT_EQ(image_sector(disk, 52), 1052);
}

// The first two drives keep their own number, and later ones get 0x80 + drive - 2, so drive 3
// gives 0x81. Each image starts at a different number, 100 * (drive + 1), which shows whose disk a
// read reached.
TEST_F(SectorAccessTest, BiosDiskNumbersOfTheDrives) {
    struct { int16_t drive; int bios; } cases[] = {{0, 0}, {1, 1}, {2, 0x80}, {3, 0x81}};
    for (auto& c : cases) {
        const std::string name = "d" + std::to_string(c.drive) + ".img";
        const std::string path = images.make_image(name, 4, 100u * uint32_t(c.drive + 1));
        set_drive(c.drive, path);
    }
    // All the images are attached before the first transfer, so a call that picked the wrong disk
    // would find another drive's number instead of failing for want of a disk.
    for (auto& c : cases) {
        transfers.clear();
        std::vector<uint8_t> buffer(512);
        ASSERT_EQ(sector_read(c.drive, 1, -1, buffer.data()), 0);
        EXPECT_EQ(number_at(buffer, 0), 100 * (c.drive + 1));
        std::vector<uint8_t> data = sectors_of(uint32_t(77 + c.drive), 1);
        ASSERT_EQ(sector_write(c.drive, 1, -1, data.data()), 0);
        ASSERT_EQ(transfers.size(), 2u) << "the master boot sector alone, each way";
        for (auto& t : transfers) {
            EXPECT_EQ(t.transfer.service, SectorService::bios);
            EXPECT_EQ(t.transfer.drive, c.bios) << c.drive;
        }
    }
    // The images are checked only after every drive has been written, so a later write that
    // strayed onto an earlier disk is noticed too. Sector 1 must keep its first number, 301 for
    // drive 2.
    for (auto& c : cases) {
        const std::string path = images.path_of("d" + std::to_string(c.drive) + ".img");
        EXPECT_EQ(image_sector(path, 0), 77 + c.drive);
        EXPECT_EQ(image_sector(path, 1), 100 * (c.drive + 1) + 1);
    }
}

// The count is also the number of transfers expected: one BIOS transfer for 1, none for 0, and
// both calls succeed.
TEST_F(SectorAccessTest, CountsOfOneAndZeroAtTheMasterBootSector) {
    set_drive(0, images.make_image("a.img", 10));
    for (int16_t count : {1, 0}) {
        transfers.clear();
        // The buffer is at least one sector larger than any count used, so bytes written too far
        // would replace the 0xEE filling.
        std::vector<uint8_t> buffer(2 * 512, 0xEE);
        ASSERT_EQ(sector_read(0, count, -1, buffer.data()), 0);
        ASSERT_EQ(transfers.size(), size_t(count)) << count;
        if (count == 1) {
            EXPECT_EQ(transfers[0].transfer.service, SectorService::bios);
        }
        for (size_t i = size_t(count) * 512; i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], 0xEE) << "nothing past the sectors asked for, count " << count;
    }
}

// The boot sector goes first in both directions, and its failure has to end the call before any
// logical sector is moved.
TEST_F(SectorAccessTest, AFailedMasterBootSectorFailsTheWholeCall) {
    const std::string path = images.make_image("a.img", 10);
    set_drive(0, path);
    // No handler is installed: the read fault fails the BIOS call at once.
    fault_inject(FaultOp::read, EIO, 1, 1);
    std::vector<uint8_t> buffer(4 * 512, 0xEE);
    EXPECT_EQ(sector_read(0, 4, -1, buffer.data()), -1);
    EXPECT_EQ(errno, EIO);
    ASSERT_EQ(transfers.size(), 1u) << "no logical step after the failed one";
    // Byte 512 is where logical sector 0 would have gone.
    EXPECT_EQ(buffer[512], 0xEE);

    fault_reset();
    fault_inject(FaultOp::write, EIO, 1, 1);
    std::vector<uint8_t> data = sectors_of(500, 4);
    EXPECT_EQ(sector_write(0, 4, -1, data.data()), -1);
    // Sector s of this image holds s, so any of the stamps 500 to 503 found here would mean that
    // part of the failed write reached the disk.
    for (uint64_t s = 0; s < 4; s++) EXPECT_EQ(image_sector(path, s), int64_t(s));
}

TEST_F(SectorAccessTest, SectorNumbersEachFormCanCarry) {
    const std::string path = images.make_image("big.img", 70100, 0, 8);
    // The sectors the table reads successfully need their own numbers on the disk first.
    for (uint32_t s : {65535u, 65536u, 65541u, 70000u}) {
        std::vector<uint8_t> one = sectors_of(s, 1);
        write_at(path, uint64_t{s} * 512, one.data(), 512);
    }
    set_drive(0, path);
    // 65535 is the last sector number that fits in 16 bits, and 65536 the first that needs the
    // packet form. A sector may succeed in only one row, since that row's write replaces its
    // number.
    struct { int version; int32_t sector; int result; SectorService service; } cases[] = {
        {3, 65535, 0, SectorService::classic},
        {3, 65541, -1, SectorService::classic}, // its low 16 bits are sector 5
        {3, 70000, -1, SectorService::classic},
        {3, -2, -1, SectorService::classic},
        {4, 65536, 0, SectorService::packet},
        {7, 70000, 0, SectorService::packet},
        {7, -2, -1, SectorService::packet},
    };
    for (auto& c : cases) {
        dos_version_set(c.version);
        transfers.clear();
        std::vector<uint8_t> buffer(512, 0xEE);
        // Cleared so that the EINVAL expected below cannot be left over from an earlier row.
        errno = 0;
        EXPECT_EQ(sector_read(0, 1, c.sector, buffer.data()), c.result) << c.sector;
        // The read above has to come before this write, which puts 9999 over the number the read
        // is checked against.
        std::vector<uint8_t> data = sectors_of(9999, 1);
        EXPECT_EQ(sector_write(0, 1, c.sector, data.data()), c.result) << c.sector;
        if (c.result == 0) {
            EXPECT_EQ(number_at(buffer, 0), c.sector);
            ASSERT_EQ(transfers.size(), 2u);
            EXPECT_EQ(transfers[0].transfer.service, c.service);
            EXPECT_EQ(transfers[0].transfer.first, c.sector);
            EXPECT_EQ(image_sector(path, uint64_t(c.sector)), 9999);
        } else {
            EXPECT_EQ(errno, EINVAL);
            EXPECT_TRUE(transfers.empty()) << "refused before the disk: " << c.sector;
            EXPECT_EQ(buffer[0], 0xEE);
        }
    }
    EXPECT_EQ(image_sector(path, 5), 5) << "sector 65541 never wraps onto sector 5";
    // A write cut to 16 bits would have left 9999 in sector 4464, as it would in sector 5 above.
    EXPECT_EQ(image_sector(path, 70000 - 65536), 0) << "nor 70000 onto 4464";
}

} // namespace
