// Whole runs of rootsort over floppy images built here: the real binary for
// what a user sees (exit status, silence, the file afterwards), the pass
// in-process where a test must see how the disk was used or make it fail.
#include "rootsort_pass.h"
#include "testing/rootsort_test_floppy.h"

#include "pc/linux/fault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

using namespace test_floppy;
namespace fs = std::filesystem;

namespace {

class RootsortRun : public testing::Test {
protected:
    void SetUp() override {
        root = temp_dir();
        ASSERT_FALSE(root.empty());
        image = root + "/a.img";
    }
    void TearDown() override {
        fault_reset();
        fs::remove_all(root);
    }

    RunOutcome run_binary(const char* drive = nullptr) {
        return run_rootsort(drive != nullptr ? drive : image.c_str(), root + "/out");
    }
    // The pass in-process, with an empty mount table of the test's own.
    FloppyDisk pass_setup(ImageTrace* trace = nullptr) {
        FloppyDisk setup;
        setup.drive.path = image;
        setup.mounts = empty_tables(root);
        setup.trace = trace;
        setup.faults = &plan_faults;
        return setup;
    }
    int run_pass(ImageTrace* trace = nullptr) {
        FloppyDisk disk = pass_setup(trace);
        return rootsort_pass(disk);
    }

    std::string root, image;
};

const Entry zeros{};
const Entry a_txt = entry("A       TXT", 0x20, 0x01);
const Entry b_txt = entry("B       TXT", 0x20, 0x02);
const Entry deleted = entry("\xE5" "OLD    TXT", 0x20, 0x03);

TEST_F(RootsortRun, SortsFilesAndClearsTheDeletedOne) {
    write_file(image, floppy_image({b_txt, deleted, a_txt}));
    RunOutcome run = run_binary();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    Bytes after = read_file(image);
    EXPECT_EQ(entry_at(after, 0), a_txt);
    EXPECT_EQ(entry_at(after, 1), b_txt);
    for (int i = 2; i < root_entries; ++i) EXPECT_EQ(entry_at(after, i), zeros) << "entry " << i;
}

// Runs with a known outcome: the entries in use that must come out first, in
// this order, and the empty entries after them in any order.
struct SortCase {
    const char* what;
    std::vector<Entry> in;
    std::vector<Entry> in_use;
    std::vector<Entry> other_empties; // besides the all-zero ones
};

const Entry label = entry("MY DISK    ", 0x08);
const Entry alpha = entry("ALPHA   TXT");
const Entry zulu = entry("ZULU    TXT");
const Entry junk_empty = [] {
    Entry e = entry("\0UNK    BIN", 0x20, 0x5A);
    return e;
}();

const SortCase sort_cases[] = {
    {"attribute 0x0F cleared whatever byte 0 holds; 0x2F and 0x07 kept",
     {entry("ZLFN.......", 0x0F, 0xFF), entry("SYS     BIN", 0x07), entry("\xE5" "LFN.......", 0x0F),
      entry("ODD     BIN", 0x2F), entry("\0\0\0\0\0\0\0\0\0\0\0", 0x0F, 0x44), alpha},
     {alpha, entry("ODD     BIN", 0x2F), entry("SYS     BIN", 0x07)},
     {}},
    {"the volume label sorted by its bytes", {zulu, label, alpha}, {alpha, label, zulu}, {}},
    {"an empty entry with other bytes moves to the end unchanged",
     {junk_empty, zulu, zeros, alpha},
     {alpha, zulu},
     {junk_empty}},
    {"0x05 first, then digits and letters, 0x80 and up last",
     {entry("\x81" "HIGH   TXT"), zulu, entry("1FILE   TXT"), entry("\x05" "KANJI  TXT")},
     {entry("\x05" "KANJI  TXT"), entry("1FILE   TXT"), zulu, entry("\x81" "HIGH   TXT")},
     {}},
    {"a full directory", std::vector<Entry>(root_entries, zulu),
     std::vector<Entry>(root_entries, zulu), {}},
};

TEST_F(RootsortRun, SortsEachDirectory) {
    for (const auto& c : sort_cases) {
        Bytes before = floppy_image(c.in);
        write_file(image, before);
        ASSERT_EQ(run_pass(), rootsort_ok) << c.what;
        Bytes after = read_file(image);
        int i = 0;
        for (const auto& e : c.in_use) EXPECT_EQ(entry_at(after, i++), e) << c.what << ", entry " << i;
        std::vector<Entry> empties, expected = c.other_empties;
        for (; i < root_entries; ++i) empties.push_back(entry_at(after, i));
        expected.resize(empties.size(), zeros);
        std::sort(empties.begin(), empties.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(empties, expected) << c.what;
        // Only the directory may change.
        std::copy(after.begin() + root_offset, after.begin() + root_offset + root_bytes,
                  before.begin() + root_offset);
        EXPECT_TRUE(after == before) << c.what << ": bytes outside the directory changed";
    }
}

// Media a run must refuse or fail on, through the fault plan. Those that
// refuse leave every byte; so does a write that went out in part, since the
// directory as read is written back over it.
struct RefuseCase {
    const char* what;
    void (*inject)();
    bool unchanged;
};

const RefuseCase refuse_cases[] = {
    {"read-only image", [] { fault_inject(FaultOp::open, EROFS); }, true},
    {"read error", [] { fault_inject(FaultOp::read, EIO, 1, -1); }, true},
    {"failed write", [] { fault_inject(FaultOp::write, EIO); }, true},
    {"short write", [] { fault_inject_short_write(); }, true},
    {"failed sync", [] { fault_inject(FaultOp::sync, EIO); }, false},
};

TEST_F(RootsortRun, FailingMediaGiveStatus255) {
    for (const auto& c : refuse_cases) {
        Bytes before = floppy_image({b_txt, deleted, a_txt});
        write_file(image, before);
        fault_reset();
        c.inject();
        RunOutcome run = run_pass_caught(pass_setup());
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(run.output, "") << c.what;
        if (c.unchanged) {
            EXPECT_TRUE(read_file(image) == before) << c.what;
        }
    }
}

// Under a file-size limit the directory's one write would stop short (at
// 12 KB after 80 of its 224 entries) or, at 8 KB, before its first byte,
// with SIGXFSZ: the run refuses before it writes, and is not killed.
TEST_F(RootsortRun, AFileSizeLimitRefusesTheWriteBeforeItStarts) {
    const Bytes before = floppy_image({b_txt, deleted, a_txt});
    for (const char* limit : {"-f 12", "-f 8"}) {
        write_file(image, before);
        const RunOutcome run = run_rootsort(image.c_str(), root + "/out", {}, limit);
        EXPECT_EQ(run.status, 255) << limit;
        EXPECT_EQ(run.output, "") << limit;
        EXPECT_TRUE(read_file(image) == before) << limit;
    }
    // A limit past the directory's end leaves the write whole.
    write_file(image, before);
    EXPECT_EQ(run_rootsort(image.c_str(), root + "/out", {}, "-f 17").status, 0);
    EXPECT_EQ(entry_at(read_file(image), 0), a_txt);
}

// A destructive program does not act on a word it does not know; the two
// it knows print as trelvox's do. None of them touches the disk.
TEST_F(RootsortRun, ArgumentsNeverTouchTheDisk) {
    const std::string usage = "Usage: rootsort [--help | --version]\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string output; // the start of what it prints
        bool on_stderr;
    } cases[] = {
        {{"--help"}, 0, "Usage: rootsort\n       rootsort --help | --version\n\n", false},
        {{"--version"}, 0, std::string("rootsort ") + TRELVOX_VERSION + "\n", false},
        {{"--ignored"}, 255, usage, true},
        {{"-h"}, 255, usage, true},
        {{"A"}, 255, usage, true},
        {{"--help", "--version"}, 255, usage, true},
        {{""}, 255, usage, true},
    };
    const Bytes before = floppy_image({b_txt, deleted, a_txt});
    for (const auto& c : cases) {
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        write_file(image, before);
        const RunOutcome run = run_rootsort(image.c_str(), root + "/out", c.args);
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << what;
        if (c.status != 0) {
            EXPECT_EQ(run.output, c.output) << what;
        }
        EXPECT_TRUE(read_file(image) == before) << what;
        // Help on the output, the refusal on the error stream.
        std::string command = ROOTSORT_BINARY;
        for (const std::string& a : c.args) command += " '" + a + "'";
        FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[16] = {};
        const size_t n = fread(buf, 1, sizeof buf, p);
        pclose(p);
        EXPECT_EQ(n > 0, !c.on_stderr) << what;
    }
}

TEST_F(RootsortRun, AMissingImageStaysMissing) {
    RunOutcome run = run_binary();
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(fs::exists(image));
}

TEST_F(RootsortRun, ImagesOfOtherFormatsAreLeftAlone) {
    struct Case {
        const char* what;
        uint16_t root_count, total, per_fat;
        int64_t size;
    } cases[] = {
        {"720 KB floppy", 112, 1440, 3, 1440 * 512},
        {"1.2 MB floppy", 224, 2400, 7, 2400 * 512},
        {"no BPB at all", 0, 0, 0, 2880 * 512},
    };
    for (const auto& c : cases) {
        // Sectors 19 to 32 hold what looks like an unsorted directory.
        Bytes before = floppy_image({b_txt, deleted, a_txt});
        before.resize(static_cast<size_t>(c.size));
        std::fill(before.begin(), before.begin() + sector_size, 0);
        if (c.total != 0) put_bpb(before.data(), 512, 1, 2, c.root_count, c.total, c.per_fat);
        write_file(image, before);
        RunOutcome run = run_binary();
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_TRUE(read_file(image) == before) << c.what;
    }
}

TEST_F(RootsortRun, AnImageCutShortInsideTheDirectoryIsLeftAlone) {
    Bytes before = floppy_image({b_txt, deleted, a_txt});
    before.resize(25 * sector_size); // the read of sectors 19 to 32 comes up short
    write_file(image, before);
    EXPECT_EQ(run_binary().status, 255);
    EXPECT_TRUE(read_file(image) == before);
}

TEST_F(RootsortRun, AMountedImageIsLeftAlone) {
    Bytes before = floppy_image({b_txt, deleted, a_txt});
    write_file(image, before);
    FloppyDisk setup;
    setup.drive.path = image;
    setup.mounts = empty_tables(root);
    std::string line = "90 30 0:77 / /mnt rw - fuse " + fs::canonical(image).string() + " rw\n";
    write_file(root + "/proc/self/mountinfo", Bytes(line.begin(), line.end()));
    EXPECT_EQ(rootsort_pass(setup), rootsort_failed);
    EXPECT_TRUE(read_file(image) == before);
}

// Without the mount table or the block devices nobody can tell whether the
// disk is mounted: nothing is written.
TEST_F(RootsortRun, AnImageThatCannotBeCheckedIsLeftAlone) {
    const Bytes before = floppy_image({b_txt, deleted, a_txt});
    write_file(image, before);
    for (const char* missing : {"proc", "sys"}) {
        FloppyDisk setup = pass_setup();
        (std::string(missing) == "proc" ? setup.mounts.proc_dir : setup.mounts.sys_dir) =
            root + "/none";
        EXPECT_EQ(rootsort_pass(setup), rootsort_failed) << "no " << missing;
        EXPECT_TRUE(read_file(image) == before) << "no " << missing;
    }
}

TEST_F(RootsortRun, ReadsTheBootSectorAndTheDirectoryOnly) {
    write_file(image, floppy_image({b_txt, deleted, a_txt}));
    ImageTrace trace;
    ASSERT_EQ(run_pass(&trace), rootsort_ok);
    ASSERT_EQ(trace.reads.size(), 2u);
    EXPECT_EQ(trace.reads[0].offset, 0);
    EXPECT_EQ(trace.reads[0].length, 512);
    EXPECT_EQ(trace.reads[1].offset, 19 * 512);
    EXPECT_EQ(trace.reads[1].length, 14 * 512);
    EXPECT_EQ(trace.bytes_read, 15 * 512);
    ASSERT_EQ(trace.writes.size(), 1u);
    EXPECT_EQ(trace.writes[0].offset, 19 * 512);
    EXPECT_EQ(trace.writes[0].length, 7168);
    EXPECT_EQ(trace.syncs, 1);
}

TEST_F(RootsortRun, AnotherFormatIsRefusedAfterTheBootSector) {
    Bytes img = floppy_image({b_txt, a_txt});
    put_bpb(img.data(), 512, 1, 2, 112, 1440, 3);
    write_file(image, img);
    ImageTrace trace;
    EXPECT_EQ(run_pass(&trace), rootsort_failed);
    ASSERT_EQ(trace.reads.size(), 1u);
    EXPECT_EQ(trace.reads[0].length, 512);
    EXPECT_TRUE(trace.writes.empty());
}

// A disk image: the MBR sector, filler up to sector `start`, then the floppy.
Bytes disk_with_floppy(int64_t start) {
    Bytes img(static_cast<size_t>(start * sector_size), 0xAB);
    std::fill(img.begin() + 446, img.end(), 0);
    Bytes floppy = floppy_image({b_txt, deleted, a_txt});
    img.insert(img.end(), floppy.begin(), floppy.end());
    return img;
}

TEST_F(RootsortRun, SortsTheFloppyInsideAPartition) {
    const int64_t start = 63; // partition 2 starts at sector 63
    Bytes img = disk_with_floppy(start);
    put_partition(img.data(), 2, start, floppy_sectors);
    write_file(image, img);
    std::string drive = image + "@2";
    ASSERT_EQ(run_binary(drive.c_str()).status, 0);
    Bytes after = read_file(image);
    EXPECT_EQ(entry_at(after, 0, start * sector_size), a_txt);
    EXPECT_EQ(entry_at(after, 1, start * sector_size), b_txt);
    EXPECT_TRUE(std::equal(img.begin(), img.begin() + start * sector_size, after.begin()));
    drive = image + "@3"; // an unused slot
    EXPECT_EQ(run_binary(drive.c_str()).status, 255);
    EXPECT_TRUE(read_file(image) == after);
}

// An MBR entry that holds no partition is read as trelvox reads it: an
// unused slot (type 0) and an entry of no sectors are no partition at all,
// and nothing but the master boot sector is read.
TEST_F(RootsortRun, AnEmptyPartitionEntryIsNoPartition) {
    const int64_t start = 63;
    Bytes img = disk_with_floppy(start);
    put_partition(img.data(), 1, start, floppy_sectors);
    put_partition(img.data(), 2, start, 0);     // a type, no sectors
    img[446 + 16 * 2 + 4] = 0;                  // entry 3: sectors, no type
    put_partition(img.data(), 3, start, floppy_sectors);
    img[446 + 16 * 2 + 4] = 0;
    write_file(image, img);
    for (int partition : {2, 3}) {
        ImageTrace trace;
        FloppyDisk setup = pass_setup(&trace);
        setup.drive.partition = partition;
        EXPECT_EQ(rootsort_pass(setup), rootsort_failed) << partition;
        ASSERT_EQ(trace.reads.size(), 1u) << partition;
        EXPECT_EQ(trace.reads[0].offset, 0) << partition;
        EXPECT_TRUE(trace.writes.empty()) << partition;
    }
    EXPECT_TRUE(read_file(image) == img);
}

// A boot sector of the 1.44 MB layout on a volume that cannot hold its 2880
// sectors: the directory's sectors would reach past the volume's end, into
// the next partition or off the image. Nothing is written.
TEST_F(RootsortRun, AVolumeTooSmallForItsLayoutIsLeftAlone) {
    const int64_t start = 63;
    struct Case {
        const char* what;
        int partition;
        uint32_t partition_sectors;
        int64_t image_sectors; // how far the image goes
    } cases[] = {
        {"partition 1 of 25 sectors, partition 2 after it", 1, 25, start + floppy_sectors},
        {"partition 1 of 2879 sectors", 1, floppy_sectors - 1, start + floppy_sectors},
        {"the image ends inside partition 1", 1, floppy_sectors, start + 1000},
        {"a whole image of 40 sectors", 0, 0, 40},
    };
    for (const Case& c : cases) {
        Bytes img;
        std::string drive = image;
        if (c.partition == 0) {
            img = floppy_image({b_txt, deleted, a_txt});
        } else {
            img = disk_with_floppy(start);
            put_partition(img.data(), 1, start, c.partition_sectors);
            put_partition(img.data(), 2, start + c.partition_sectors, floppy_sectors);
            drive += "@1";
        }
        img.resize(static_cast<size_t>(c.image_sectors * sector_size));
        write_file(image, img);
        RunOutcome run = run_binary(drive.c_str());
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(run.output, "") << c.what;
        EXPECT_TRUE(read_file(image) == img) << c.what;
    }
}

// A run takes a few milliseconds; a generous bound, since tests share the machine.
TEST_F(RootsortRun, ARunIsQuick) {
    write_file(image, floppy_image({b_txt, deleted, a_txt}));
    const int runs = 50;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) ASSERT_EQ(run_pass(), rootsort_ok);
    auto per_run = (std::chrono::steady_clock::now() - t0) / runs;
    RecordProperty("microseconds_per_run",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(per_run).count()));
    EXPECT_LT(per_run, std::chrono::milliseconds(50));
}

} // namespace
