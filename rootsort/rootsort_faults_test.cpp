// Every operation rootsort makes on the floppy failed in turn, in each way a
// disk fails, once or for good: the run ends with 255 exactly when one
// failed, never touches a byte outside the root directory, and leaves the
// directory as it was unless its write went out.
#include "rootsort_pass.h"
#include "testing/rootsort_test_floppy.h"

#include "pc/linux/fault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

using namespace test_floppy;

namespace {

class RootsortFaults : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        image = dir.path + "/a.img";
    }
    void TearDown() override { fault_reset(); }

    // The pass in-process under the fault plan as it stands.
    int run_pass(const std::string& drive, ImageTrace* trace = nullptr) {
        FloppyDisk setup;
        setup.drive.path = drive;
        setup.drive.partition = drive_partition;
        setup.mounts = empty_tables(dir.path);
        setup.trace = trace;
        setup.faults = &plan_faults;
        return rootsort_pass(setup);
    }

    ScratchDir dir;
    std::string image;
    int drive_partition = 0;
};

const Entry a_txt = entry("A       TXT", 0x20, 0x01);
const Entry b_txt = entry("B       TXT", 0x20, 0x02);
const Entry deleted = entry("\xE5" "OLD    TXT", 0x20, 0x03);

// The floppy as the whole image, or as partition 1 from sector 63 on, which
// adds the read of the master boot sector.
struct Layout {
    const char* what;
    int partition;
    int64_t volume_offset;
};

const Layout layouts[] = {{"whole image", 0, 0}, {"partition 1", 1, 63 * sector_size}};

Bytes image_for(const Layout& l) {
    const Bytes floppy = floppy_image({b_txt, deleted, a_txt});
    if (l.partition == 0) return floppy;
    Bytes img(static_cast<size_t>(l.volume_offset), 0xAB);
    std::fill(img.begin() + 446, img.end(), 0);
    put_partition(img.data(), 1, static_cast<uint32_t>(l.volume_offset / sector_size), floppy_sectors);
    img.insert(img.end(), floppy.begin(), floppy.end());
    return img;
}

TEST_F(RootsortFaults, EveryOperationFailsInEveryWay) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        drive_partition = l.partition;
        const Bytes before = image_for(l);
        write_file(image, before);
        fault_reset();
        ImageTrace trace;
        ASSERT_EQ(run_pass(image, &trace), rootsort_ok);
        const int operations = fault_count(FaultOp::any);
        const Bytes sorted = read_file(image);
        ASSERT_FALSE(sorted == before) << "the run without a fault changed nothing";
        ASSERT_EQ(trace.writes.size(), 1u);
        // The open and the reads come before the write; its sync and the close after.
        const int write_op = 1 + static_cast<int>(trace.reads.size()) + 1;
        ASSERT_EQ(operations, write_op + 2);

        const size_t dir_begin = static_cast<size_t>(l.volume_offset + root_offset);
        const size_t dir_end = dir_begin + root_bytes;
        for (int error : {ENOENT, EACCES, EROFS, EIO, ENOSPC}) {
            for (int times : {1, -1}) {
                for (int nth = 1; nth <= operations + 1; nth++) {
                    SCOPED_TRACE(std::string(std::strerror(error)) + ", operation " +
                                 std::to_string(nth) + (times == 1 ? " once" : " for good"));
                    write_file(image, before);
                    fault_reset();
                    fault_inject(FaultOp::any, error, nth, times);
                    const int status = run_pass(image);
                    const Bytes after = read_file(image);
                    ASSERT_EQ(after.size(), before.size());
                    EXPECT_EQ(status, nth <= operations ? rootsort_failed : rootsort_ok);
                    EXPECT_TRUE(std::equal(after.begin(), after.begin() + long(dir_begin), before.begin()) &&
                                std::equal(after.begin() + long(dir_end), after.end(), before.begin() + long(dir_end)))
                        << "a byte outside the root directory changed";
                    if (nth <= write_op) {
                        EXPECT_TRUE(after == before) << "the directory changed, yet its write failed";
                    } else {
                        EXPECT_TRUE(after == sorted) << "the write went out, but not whole";
                    }
                }
            }
        }
    }
}

} // namespace
