// The DOS absolute disk services over image fixtures: both forms, partitions,
// the failure table and the critical errors it raises.
#include "pc/dos_absolute_disk.h"

#include "pc/bios_disk.h"
#include "pc/dos_disk_reset.h"
#include "pc/linux/image_cache.h"
#include "pc/linux/stand_in.h"
#include "testing/pc_disk_fixture.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int drive_c = 2;
constexpr uint8_t untouched = 0xEE;

// Reads through either form; the packet form whenever packet is set.
int absolute_read(int drive, bool packet, uint32_t sector, uint16_t count, uint8_t* buffer) {
    if (!packet) return dos_absolute_read(drive, count, static_cast<uint16_t>(sector), buffer);
    DiskPacket p{sector, count, buffer};
    return dos_absolute_read(drive, dos_disk_packet_count, 0, &p);
}

int absolute_write(int drive, bool packet, uint32_t sector, uint16_t count, uint8_t* buffer) {
    if (!packet) return dos_absolute_write(drive, count, static_cast<uint16_t>(sector), buffer);
    DiskPacket p{sector, count, buffer};
    return dos_absolute_write(drive, dos_disk_packet_count, 0, &p);
}

int open_descriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d) != nullptr) n++;
    closedir(d);
    return n;
}

using DosAbsoluteDisk = DiskFixture;

TEST_F(DosAbsoluteDisk, ReadsExactlyTheSectorsAskedForInBothForms) {
    // A large sparse volume: sector numbers above 65535 exist only in the packet form.
    const std::string image = make_image("big.img", 70000, 0, 64);
    fill_sectors(image, 65530, 70);
    fill_sectors(image, 69990, 10);
    set_drive(drive_c, image);
    struct Case {
        bool packet;
        uint32_t sector;
        uint16_t count;
    } cases[] = {
        {false, 0, 1}, {false, 10, 32}, {false, 65535, 1}, {true, 0, 1},
        {true, 31, 33}, {true, 65536, 3}, {true, 69990, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.packet ? "packet " : "classic ") << c.sector);
        std::vector<uint8_t> buffer((c.count + 1) * 512u, untouched);
        ASSERT_EQ(absolute_read(drive_c, c.packet, c.sector, c.count, buffer.data()), 0);
        for (uint32_t k = 0; k < c.count; k++) EXPECT_EQ(sector_number(&buffer[k * 512]), c.sector + k);
        for (size_t i = c.count * 512u; i < buffer.size(); i++) ASSERT_EQ(buffer[i], untouched);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fault_count(FaultOp::sync), 0);
}

TEST_F(DosAbsoluteDisk, WritesReachTheImageAndTheResetSyncsThem) {
    const std::string image = make_image("big.img", 70000, 0, 16);
    fill_sectors(image, 65530, 16);
    set_drive(drive_c, image);
    struct Case {
        bool packet;
        uint32_t sector;
        uint16_t count;
    } cases[] = {{false, 5, 3}, {true, 65537, 2}};
    for (const Case& c : cases) {
        fault_reset();
        std::vector<uint8_t> data(c.count * 512u);
        for (uint32_t k = 0; k < c.count; k++) fill_sector(&data[k * 512], 9000 + k);
        ASSERT_EQ(absolute_write(drive_c, c.packet, c.sector, c.count, data.data()), 0);
        EXPECT_EQ(fault_count(FaultOp::sync), 0) << "a write is synced by the reset only";
        ASSERT_EQ(dos_disk_reset(), 0);
        EXPECT_EQ(fault_count(FaultOp::sync), 1);
        EXPECT_EQ(image_sector(image, c.sector - 1), c.sector - 1);
        for (uint32_t k = 0; k < c.count; k++) EXPECT_EQ(image_sector(image, c.sector + k), 9000 + k);
        EXPECT_EQ(image_sector(image, c.sector + c.count), c.sector + c.count);
    }
    EXPECT_EQ(std::filesystem::file_size(image), 70000u * 512);
}

struct DeviceFault {
    const char* name;
    FaultOp op;
    int error;
    bool write;
    uint16_t crit;
};

void PrintTo(const DeviceFault& f, std::ostream* os) { *os << f.name; }

class DosAbsoluteDiskFault : public DiskFixture, public testing::WithParamInterface<DeviceFault> {};

// Retry after a passing fault completes the transfer; Abort fails it with the
// handler's code. Each transfer is followed by the disk reset, as a load or a
// save ends, which is where a sync fails.
TEST_P(DosAbsoluteDiskFault, RaisesTheCriticalErrorRetryAndAbort) {
    const DeviceFault& f = GetParam();
    const std::string image = make_image("disk.img", 100);
    set_drive(3, image);
    std::vector<uint8_t> buffer(4 * 512, untouched);
    for (int k = 0; k < 4; k++) fill_sector(&buffer[k * 512], 500 + k);
    auto transfer = [&] {
        const int moved = f.write ? dos_absolute_write(3, 4, 20, buffer.data())
                                  : dos_absolute_read(3, 4, 20, buffer.data());
        const int saved_errno = errno;
        const int reset = dos_disk_reset();
        if (moved != 0) errno = saved_errno;
        return moved == 0 && reset == 0 ? 0 : -1;
    };

    fault_inject(f.op, f.error, 1, 1);
    script = {{true}};
    ASSERT_EQ(transfer(), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, f.crit);
    EXPECT_EQ(calls[0].device, 3);
    EXPECT_EQ(f.write ? image_sector(image, 23) : sector_number(&buffer[3 * 512]),
              f.write ? 503 : 23);

    calls.clear();
    fault_inject(f.op, f.error, 1, -1);
    script = {{false, 2}};
    errno = 0;
    EXPECT_EQ(transfer(), -1);
    EXPECT_EQ(errno, 2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, f.crit);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DosAbsoluteDiskFault,
    testing::Values(DeviceFault{"ReadOpenMissing", FaultOp::open, ENOENT, false, CRIT_NOT_READY},
                    DeviceFault{"ReadOpenNotPermitted", FaultOp::open, EACCES, false, CRIT_NOT_READY},
                    DeviceFault{"WriteOpenMissing", FaultOp::open, ENOENT, true, CRIT_NOT_READY},
                    DeviceFault{"WriteOpenReadOnlyFs", FaultOp::open, EROFS, true, CRIT_WRITE_PROTECT},
                    DeviceFault{"WriteOpenReadOnlyFile", FaultOp::open, EACCES, true, CRIT_WRITE_PROTECT},
                    DeviceFault{"WriteReadOnly", FaultOp::write, EROFS, true, CRIT_WRITE_PROTECT},
                    DeviceFault{"ReadIoError", FaultOp::read, EIO, false, CRIT_READ_FAULT},
                    DeviceFault{"WriteIoError", FaultOp::write, EIO, true, CRIT_WRITE_FAULT},
                    DeviceFault{"WriteDiskFull", FaultOp::write, ENOSPC, true, CRIT_WRITE_FAULT},
                    DeviceFault{"SyncIoError", FaultOp::sync, EIO, true, CRIT_WRITE_FAULT},
                    DeviceFault{"SyncReadOnlyFs", FaultOp::sync, EROFS, true, CRIT_WRITE_PROTECT}),
    [](const testing::TestParamInfo<DeviceFault>& info) { return std::string(info.param.name); });

TEST_F(DosAbsoluteDisk, RetryReopensAnImageThatAppearedMeanwhile) {
    const std::string late = path_of("late.img");
    set_drive(drive_c, late);
    script = {{true, 0, [&] { make_image("late.img", 40); }}};
    std::vector<uint8_t> buffer(2 * 512);
    ASSERT_EQ(dos_absolute_read(drive_c, 2, 7, buffer.data()), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, CRIT_NOT_READY);
    EXPECT_EQ(calls[0].device, drive_c);
    EXPECT_EQ(sector_number(&buffer[512]), 8);
}

TEST_F(DosAbsoluteDisk, AbortOnAnImageThatStaysMissingFailsWithTheGivenCode) {
    set_drive(drive_c, path_of("never.img"));
    script = {{true}, {true}, {false, 2}};
    std::vector<uint8_t> buffer(512, untouched);
    errno = 0;
    EXPECT_EQ(dos_absolute_write(drive_c, 1, 0, buffer.data()), -1);
    EXPECT_EQ(errno, 2);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(fault_count(FaultOp::open), 3);
    EXPECT_FALSE(std::filesystem::exists(path_of("never.img")));
}

// Requests no disk could satisfy fail at once, without a question, and move nothing.
TEST_F(DosAbsoluteDisk, ImpossibleRequestsFailAtOnce) {
    const std::string plain = make_image("plain.img", 100);
    const std::string parted = make_image("parted.img", 200);
    put_partition(parted, 1, 0x06, 50, 100);
    std::filesystem::create_directory(path_of("files"));
    struct Case {
        const char* name;
        std::string drive_value; // empty: the drive is left unset
        int drive;
        bool write;
        bool packet;
        uint32_t sector;
        uint16_t count;
        int error;
    } cases[] = {
        {"past the end", plain, drive_c, false, false, 99, 2, ENXIO},
        {"write past the end", plain, drive_c, true, false, 99, 2, ENXIO},
        {"start past the end", plain, drive_c, true, true, 0xFFFFFFFF, 0xFFFF, ENXIO},
        {"no such drive", "", 5, false, false, 0, 1, ENODEV},
        {"beyond Z:", "", 26, false, false, 0, 1, ENODEV},
        {"negative drive", "", -1, true, false, 0, 1, ENODEV},
        {"file-system drive", path_of("files"), drive_c, false, false, 0, 1, ENOTBLK},
        {"empty partition entry", parted + "@2", drive_c, false, false, 0, 1, ENXIO},
        {"no partition table", plain + "@1", drive_c, false, false, 0, 1, ENXIO},
        {"past the partition's end", parted + "@1", drive_c, true, false, 99, 2, ENXIO},
    };
    const std::vector<uint8_t> plain_before = file_bytes(plain);
    const std::vector<uint8_t> parted_before = file_bytes(parted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each request its own command: the drive table is read afresh.
        dos_disk_reset();
        clear_drives();
        if (!c.drive_value.empty()) set_drive(c.drive, c.drive_value);
        std::vector<uint8_t> buffer(2 * 512, untouched);
        errno = 0;
        const int result = c.write ? absolute_write(c.drive, c.packet, c.sector, c.count, buffer.data())
                                   : absolute_read(c.drive, c.packet, c.sector, c.count, buffer.data());
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, c.error);
        for (uint8_t b : buffer) ASSERT_EQ(b, untouched);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(file_bytes(plain), plain_before);
    EXPECT_EQ(file_bytes(parted), parted_before);
}

// A drive that names neither an image file nor a block device is a drive
// without its disk, for both services and both directions: a FIFO, whose
// open would wait for a writer, or a character device. Nothing that could
// wait is opened.
TEST_F(DosAbsoluteDisk, NeitherFileNorBlockDeviceIsADriveNotReady) {
    const std::string fifo = path_of("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FailIfItWaits guard(10);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        set_drive(drive_c, path);
        for (bool write : {false, true}) {
            SCOPED_TRACE(path + (write ? " written" : " read"));
            std::vector<uint8_t> buffer(512, untouched);
            calls.clear();
            script = {{true}, {false, 2}};
            errno = 0;
            EXPECT_EQ(write ? dos_absolute_write(drive_c, 1, 0, buffer.data())
                            : dos_absolute_read(drive_c, 1, 0, buffer.data()),
                      -1);
            EXPECT_EQ(errno, 2);
            ASSERT_EQ(calls.size(), 2u) << "Retry asks again";
            EXPECT_EQ(calls[1].code, CRIT_NOT_READY);
            script = {{false, 2}};
            EXPECT_EQ(bios_disk(write ? BIOS_DISK_WRITE : BIOS_DISK_READ, 0x80, 0, 0, 1, 1,
                                buffer.data()),
                      BIOS_NOT_READY);
            for (uint8_t b : buffer) ASSERT_EQ(b, untouched);
        }
    }
}

TEST_F(DosAbsoluteDisk, PartitionDriveStartsAtThePartitionAndItsDiskAtTheImage) {
    const std::string image = make_image("hd.img", 300);
    put_partition(image, 1, 0x06, 63, 200);
    set_drive(drive_c, image + "@1");
    std::vector<uint8_t> buffer(3 * 512);
    ASSERT_EQ(dos_absolute_read(drive_c, 3, 0, buffer.data()), 0);
    for (int k = 0; k < 3; k++) EXPECT_EQ(sector_number(&buffer[k * 512]), 63 + k);

    fill_sector(buffer.data(), 7777);
    ASSERT_EQ(dos_absolute_write(drive_c, 1, 199, buffer.data()), 0);
    EXPECT_EQ(image_sector(image, 262), 7777);
    EXPECT_EQ(image_sector(image, 261), 261);
    EXPECT_EQ(image_sector(image, 263), 263);

    ASSERT_EQ(bios_disk(BIOS_DISK_READ, 0x80, 0, 0, 1, 1, buffer.data()), BIOS_OK);
    EXPECT_EQ(sector_number(buffer.data()), 0);
    EXPECT_EQ(buffer[510], 0x55);
    EXPECT_EQ(buffer[511], 0xAA);
}

// A command that rewrites the partition table on the way: its later transfers
// still reach partition 1 where the table put it at the command's first
// transfer, also after a Retry, and so do the commands after it: the new
// table holds only for a program started after it.
TEST_F(DosAbsoluteDisk, ThePartitionStaysWhereTheCommandFoundIt) {
    const std::string image = make_image("hd.img", 400);
    put_partition(image, 1, 0x06, 40, 100);
    put_partition(image, 2, 0x06, 200, 100);
    set_drive(drive_c, image + "@1");
    uint8_t boot[512];
    std::vector<uint8_t> buffer(3 * 512);
    // The load: the master boot sector, then logical sectors 0 to 2.
    ASSERT_EQ(bios_disk(BIOS_DISK_READ, 0x80, 0, 0, 1, 1, boot), BIOS_OK);
    ASSERT_EQ(dos_absolute_read(drive_c, 3, 0, buffer.data()), 0);
    for (int k = 0; k < 3; k++) EXPECT_EQ(sector_number(&buffer[k * 512]), 40 + k);
    ASSERT_EQ(dos_disk_reset(), 0);

    // The save: partition 1 now starts at 200, over partition 2, and the
    // table goes first. The second logical write fails once; Retry.
    const uint32_t new_start = 200;
    std::memcpy(boot + 454, &new_start, 4);
    for (int k = 0; k < 3; k++) fill_sector(&buffer[k * 512], 9000 + k);
    const std::vector<uint8_t> before = file_bytes(image);
    fault_inject(FaultOp::write, EIO, 3, 1);
    script = {{true}};
    ASSERT_EQ(bios_disk(BIOS_DISK_WRITE, 0x80, 0, 0, 1, 1, boot), BIOS_OK);
    ASSERT_EQ(dos_absolute_write(drive_c, 1, 0, buffer.data()), 0);
    ASSERT_EQ(dos_absolute_write(drive_c, 2, 1, buffer.data() + 512), 0);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(dos_disk_reset(), 0);
    std::vector<uint8_t> want = before;
    std::memcpy(&want[0], boot, 512);
    std::memcpy(&want[40 * 512], buffer.data(), buffer.size());
    const std::vector<uint8_t> after = file_bytes(image);
    ASSERT_EQ(after.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(after[i], want[i]) << "image byte " << i;

    // The next command too reads partition 1 from where the program's first
    // transfer found it: the drive's partition is found once.
    ASSERT_EQ(dos_absolute_read(drive_c, 1, 0, buffer.data()), 0);
    EXPECT_EQ(sector_number(buffer.data()), 9000);
    ASSERT_EQ(dos_disk_reset(), 0);
    // A program started now finds it at its new start.
    image_cache_forget_all();
    ASSERT_EQ(dos_absolute_read(drive_c, 1, 0, buffer.data()), 0);
    EXPECT_EQ(sector_number(buffer.data()), 200);
}

// A run of calls opens the image once for reading, and again for reading and
// writing at the first write, which closes the first; the reset closes it,
// and the next call opens it again.
TEST_F(DosAbsoluteDisk, FilesStayOpenUntilTheReset) {
    const std::string image = make_image("disk.img", 10);
    set_drive(drive_c, image);
    const int before = open_descriptors();
    std::vector<uint8_t> buffer(2 * 512);
    for (int k = 0; k < 3; k++) EXPECT_EQ(dos_absolute_read(drive_c, 2, 2 * k, buffer.data()), 0);
    for (int k = 0; k < 3; k++) EXPECT_EQ(dos_absolute_write(drive_c, 2, 2 * k, buffer.data()), 0);
    EXPECT_EQ(dos_absolute_read(drive_c, 2, 8, buffer.data()), 0);
    EXPECT_EQ(fault_count(FaultOp::open), 2);
    EXPECT_EQ(open_descriptors(), before + 1);
    errno = EBADF;
    EXPECT_EQ(dos_disk_reset(), 0);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(fault_count(FaultOp::sync), 1) << "only the file written is synced";
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(dos_absolute_read(drive_c, 2, 0, buffer.data()), 0);
    EXPECT_EQ(fault_count(FaultOp::open), 3);
    EXPECT_EQ(dos_disk_reset(), 0);
    EXPECT_EQ(fault_count(FaultOp::sync), 1) << "nothing was written since the last reset";
}

// A failed transfer closes the file at once, whether the call then fails or
// is retried; a file written before it is kept for the reset to sync.
TEST_F(DosAbsoluteDisk, AFailedTransferClosesTheFile) {
    const std::string image = make_image("disk.img", 10);
    set_drive(drive_c, image);
    const int before = open_descriptors();
    std::vector<uint8_t> buffer(2 * 512);
    EXPECT_EQ(dos_absolute_read(drive_c, 2, 0, buffer.data()), 0);
    EXPECT_EQ(dos_absolute_read(drive_c, 2, 9, buffer.data()), -1); // past the end
    EXPECT_EQ(open_descriptors(), before);
    fault_inject(FaultOp::read, EIO);
    script = {{false, 5}};
    EXPECT_EQ(dos_absolute_read(drive_c, 2, 0, buffer.data()), -1);
    EXPECT_EQ(errno, 5);
    EXPECT_EQ(open_descriptors(), before);

    ASSERT_EQ(dos_absolute_write(drive_c, 1, 0, buffer.data()), 0);
    fault_inject(FaultOp::write, EIO);
    script = {{true}};
    ASSERT_EQ(dos_absolute_write(drive_c, 1, 1, buffer.data()), 0);
    EXPECT_EQ(fault_count(FaultOp::open), 4);
    EXPECT_EQ(dos_disk_reset(), 0);
    EXPECT_EQ(fault_count(FaultOp::sync), 2) << "the file dropped and the one opened on Retry";
    EXPECT_EQ(open_descriptors(), before);
}

// A repaired image put in place of the old one (renamed over it) is what a
// Retry after a failed read sees, and what the first call after a reset sees.
TEST_F(DosAbsoluteDisk, AnImageReplacedIsSeenOnRetryAndAfterTheReset) {
    const std::string image = make_image("disk.img", 20);
    set_drive(drive_c, image);
    std::vector<uint8_t> buffer(512);
    auto replace_image = [&](uint32_t base) {
        const std::string fresh = make_image("fresh.img", 20, base);
        std::filesystem::rename(fresh, image);
    };
    ASSERT_EQ(dos_absolute_read(drive_c, 1, 3, buffer.data()), 0);
    EXPECT_EQ(sector_number(buffer.data()), 3);

    fault_inject(FaultOp::read, EIO);
    script = {{true, 0, [&] { replace_image(1000); }}};
    ASSERT_EQ(dos_absolute_read(drive_c, 1, 4, buffer.data()), 0);
    EXPECT_EQ(sector_number(buffer.data()), 1004);
    EXPECT_EQ(fault_count(FaultOp::open), 2);

    ASSERT_EQ(dos_disk_reset(), 0);
    replace_image(2000);
    ASSERT_EQ(dos_absolute_read(drive_c, 1, 5, buffer.data()), 0);
    EXPECT_EQ(sector_number(buffer.data()), 2005);
}

// A sync that fails on one file fails the reset, after the question; the
// other files written are synced and everything is closed all the same.
TEST_F(DosAbsoluteDisk, AFailedSyncFailsTheResetAndTheOthersAreSynced) {
    const std::string first = make_image("a.img", 10);
    const std::string second = make_image("b.img", 10);
    set_drive(drive_c, first);
    set_drive(3, second);
    const int before = open_descriptors();
    std::vector<uint8_t> buffer(512);
    ASSERT_EQ(dos_absolute_write(drive_c, 1, 0, buffer.data()), 0);
    ASSERT_EQ(dos_absolute_write(3, 1, 0, buffer.data()), 0);
    fault_inject(FaultOp::sync, EIO, 1, 1);
    script = {{false, 5}};
    errno = 0;
    EXPECT_EQ(dos_disk_reset(), -1);
    EXPECT_EQ(errno, 5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, CRIT_WRITE_FAULT);
    EXPECT_EQ(calls[0].device, drive_c);
    EXPECT_EQ(fault_count(FaultOp::sync), 2);
    EXPECT_EQ(open_descriptors(), before);
}

TEST(DosVersion, IsSevenUnlessSet) {
    EXPECT_EQ(dos_version_major(), 7);
    dos_version_set(3);
    EXPECT_EQ(dos_version_major(), 3);
    dos_version_set(7);
}

} // namespace
