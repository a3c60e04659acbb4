// The BIOS disk service: which disk each drive number reaches, what it refuses
// and the status of each failure.
#include "pc/bios_disk.h"

#include "testing/pc_disk_fixture.h"

#include <cerrno>

namespace {

using BiosDisk = DiskFixture;

// Each disk's sectors hold 1000 x (its drive + 1) + their number.
TEST_F(BiosDisk, DriveNumbersReachTheDisksBehindTheLetters) {
    struct Case {
        int bios_drive;
        int drive;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0x80, 2}, {0x81, 3}};
    // Filled in case order, so images[n] belongs to drive n only while the cases list drives 0, 1,
    // 2, 3 in that order; the check after the write indexes by drive.
    std::vector<std::string> images;
    for (const Case& c : cases) {
        images.push_back(make_image("disk" + std::to_string(c.drive), 8, 1000u * (c.drive + 1)));
        set_drive(c.drive, images.back());
    }
    uint8_t sector[512];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bios_drive);
        const uint32_t base = 1000u * (c.drive + 1);
        ASSERT_EQ(bios_disk(BIOS_DISK_READ, c.bios_drive, 0, 0, 1, 1, sector), BIOS_OK);
        EXPECT_EQ(sector_number(sector), base);
        // 4242 differs from the four bases 1000 to 4000, so a write that lands on another drive's
        // image shows there too.
        fill_sector(sector, 4242);
        ASSERT_EQ(bios_disk(BIOS_DISK_WRITE, c.bios_drive, 0, 0, 1, 1, sector), BIOS_OK);
        for (const Case& other : cases)
            EXPECT_EQ(image_sector(images[other.drive], 0),
                      other.drive == c.drive ? 4242 : 1000 * (other.drive + 1));
        // The base number goes back, since the next rounds expect it in this image again.
        fill_sector(sector, base);
        ASSERT_EQ(bios_disk(BIOS_DISK_WRITE, c.bios_drive, 0, 0, 1, 1, sector), BIOS_OK);
    }
    // Each image is opened once to read and once to write, and synced once,
    // by the reset.
    EXPECT_EQ(fault_count(FaultOp::open), 8);
    // Eight writes have gone out by now without a sync; the reset then syncs each of the four
    // files once, not once per write.
    EXPECT_EQ(fault_count(FaultOp::sync), 0);
    EXPECT_EQ(dos_disk_reset(), 0);
    EXPECT_EQ(fault_count(FaultOp::sync), 4);

    // A missing disk asks about the drive that stands for it.
    for (const Case& c : cases) {
        calls.clear();
        // This works only after the reset: while a drive's file is open, the drive table is not
        // read again and the old image would still answer.
        set_drive(c.drive, path_of("gone.img"));
        // The handler aborts with code 2. That code ends up in errno, while the status is derived
        // from the critical error, so both are checked.
        script = {{false, 2}};
        errno = 0;
        EXPECT_EQ(bios_disk(BIOS_DISK_READ, c.bios_drive, 0, 0, 1, 1, sector), BIOS_NOT_READY);
        EXPECT_EQ(errno, 2);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].code, CRIT_NOT_READY);
        EXPECT_EQ(calls[0].device, c.drive);
    }
}

TEST_F(BiosDisk, SectorsOfTheFirstTrackFollowOneAnother) {
    set_drive(2, make_image("hd.img", 100));
    uint8_t buffer[3 * 512];
    // BIOS sectors count from 1 and image sectors from 0: sector 5 is image sector 4, and the run
    // of three holds 4, 5 and 6.
    ASSERT_EQ(bios_disk(BIOS_DISK_READ, 0x80, 0, 0, 5, 3, buffer), BIOS_OK);
    for (int k = 0; k < 3; k++) EXPECT_EQ(sector_number(buffer + k * 512), 4 + k);
}

TEST_F(BiosDisk, RefusesWhatItCannotPlaceWithoutTouchingTheDisk) {
    set_drive(2, make_image("hd.img", 100));
    // Each row breaks a single rule. 0x98 is 0x80 + 24, one past the last hard disk number; sector
    // 64 and count 129 are one past their limits.
    struct Case {
        int function, bios_drive, cylinder, head, sector, count;
    } cases[] = {
        {0x04, 0x80, 0, 0, 1, 1}, {0x02, 0x02, 0, 0, 1, 1}, {0x02, 0x7F, 0, 0, 1, 1},
        {0x02, 0x98, 0, 0, 1, 1}, {0x02, 0x80, 1, 0, 1, 1}, {0x03, 0x80, 0, 1, 1, 1},
        {0x02, 0x80, 0, 0, 0, 1}, {0x02, 0x80, 0, 0, 64, 1}, {0x02, 0x80, 0, 0, 1, 0},
        {0x03, 0x80, 0, 0, 1, 129}, {0x02, -1, 0, 0, 1, 1},
    };
    const std::vector<uint8_t> before = file_bytes(path_of("hd.img"));
    // Room for 130 sectors exceeds the largest count asked for, 129, so even a read that got
    // through would stay inside the buffer.
    std::vector<uint8_t> buffer(130 * 512, 0xEE);
    for (const Case& c : cases) {
        EXPECT_EQ(bios_disk(c.function, c.bios_drive, c.cylinder, c.head, c.sector, c.count,
                            buffer.data()),
                  BIOS_BAD_COMMAND);
    }
    EXPECT_EQ(fault_count(FaultOp::open), 0);
    for (uint8_t b : buffer) ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(file_bytes(path_of("hd.img")), before);
}

TEST_F(BiosDisk, StatusTellsWhatWentWrong) {
    set_drive(2, make_image("hd.img", 4));
    set_drive(3, path_of("files"));
    std::filesystem::create_directory(path_of("files"));
    uint8_t buffer[8 * 512];
    // An error of 0 means that no fault is injected. In the first row sector 4 is image sector 3,
    // which leaves one sector of the four where two are asked for: ENXIO.
    struct Case {
        const char* name;
        int function, bios_drive, sector, count;
        FaultOp op;
        int error;
        int status;
    } cases[] = {
        {"past the end", 0x02, 0x80, 4, 2, FaultOp::any, 0, BIOS_SECTOR_NOT_FOUND},
        {"directory drive", 0x02, 0x81, 1, 1, FaultOp::any, 0, BIOS_BAD_COMMAND},
        {"no such drive", 0x02, 0x82, 1, 1, FaultOp::any, 0, BIOS_BAD_COMMAND},
        {"write-protected", 0x03, 0x80, 1, 1, FaultOp::open, EROFS, BIOS_WRITE_PROTECTED},
        {"read fault", 0x02, 0x80, 1, 1, FaultOp::read, EIO, BIOS_READ_ERROR},
        {"write fault", 0x03, 0x80, 1, 1, FaultOp::write, EIO, BIOS_WRITE_FAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Closing the files makes each case open its image anew, which the write-protected case
        // needs for its open fault to be met.
        dos_disk_reset();
        fault_reset();
        if (c.error != 0) {
            fault_inject(c.op, c.error, 1, -1);
            script = {{false, 5}};
        }
        EXPECT_EQ(bios_disk(c.function, c.bios_drive, 0, 0, c.sector, c.count, buffer), c.status);
        // Requests that no disk could satisfy fail without a question; an injected fault asks
        // once, and the Abort ends the retry loop.
        EXPECT_EQ(calls.size(), c.error != 0 ? 1u : 0u);
    }
}

} // namespace
