// The drive table and the partition table, as the user and the disk give
// them. The input is
//   - a line: what follows the path in the DRIVE_ value (@1, @7, @, x, ...),
//   - a byte: the drive letter (low five bits, taken modulo 26); bit 5 names
//     a directory instead of the image, bit 6 leaves the variable unset,
//     bit 7 sets it empty,
//   - a byte: the image's length, 1 to 48 sectors,
//   - 66 bytes: the four partition entries and the signature of the master
//     boot sector (missing bytes are zero),
//   - up to four transfers, each a byte (bit 0 the physical disk rather than
//     the volume, bit 1 a write, bits 2 and 3 an eight-byte first sector and
//     count rather than one byte) and the two numbers, little-endian.
// The image is written afresh for every input, each transfer is a command of
// its own (a disk reset after it), and a model of the image follows the
// writes; the volume stays where the partition table of the image as written
// put it, whatever the transfers write over the table later. Whatever the table holds, a transfer succeeds only inside the
// volume and the image, one inside a partition that lies in the image
// succeeds, a read brings the bytes of the right place, a write changes
// exactly its own sectors, and a failed call moves nothing.
#include "pc/crit_hook.h"
#include "pc/linux/disk_image.h"
#include "pc/dos_disk_reset.h"
#include "pc/linux/drive_map.h"
#include "pc/drive_value.h"
#include "pc/linux/fault.h"
#include "pc/linux/image_cache.h"
#include "testing/fuzz/fuzz_check.h"
#include "testing/fuzz/fuzz_files.h"
#include "testing/fuzz/fuzz_mbr.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Input {
    const uint8_t* p;
    size_t left;
    uint8_t byte() { return left > 0 ? (--left, *p++) : 0; }
    uint64_t number(bool wide) {
        if (!wide) return byte();
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) v |= uint64_t{byte()} << (8 * i);
        return v;
    }
};

// Every byte of the image tells where it lies; what a write brings differs
// from it, by the number of the write.
FUZZ_NO_COVERAGE void fill(std::vector<uint8_t>& bytes, uint8_t write) {
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 512 * 13 + 1) ^ write);
}

// What the harness expects of a DRIVE_ value, worked out on its own.
DriveMap expected_drive(int drive, bool set, const std::string& value) {
    DriveMap m;
    std::string path = set ? value : std::string();
    if (path.empty()) {
        if (drive > 1) return m;
        path = drive == 0 ? "/dev/fd0" : "/dev/fd1";
    }
    const size_t n = path.size();
    if (n >= 2 && path[n - 2] == '@' && path[n - 1] >= '1' && path[n - 1] <= '4') {
        m.partition = path[n - 1] - '0';
        path.resize(n - 2);
    }
    m.path = path;
    m.kind = DriveKind::image;
    return m;
}

void check_drive_map(int drive, bool set, const std::string& value) {
    const DriveMap want = expected_drive(drive, set, value);
    const DriveMap mapped = drive_map(drive);
    if (want.kind == DriveKind::none) {
        FUZZ_CHECK(mapped.kind == DriveKind::none);
        return;
    }
    FUZZ_CHECK(mapped.path == want.path && mapped.partition == want.partition);
    struct stat st;
    if (stat(want.path.c_str(), &st) != 0)
        FUZZ_CHECK(mapped.kind == DriveKind::missing);
    else if (S_ISDIR(st.st_mode))
        FUZZ_CHECK(mapped.kind == (want.partition == 0 ? DriveKind::directory : DriveKind::none));
    else
        FUZZ_CHECK(mapped.kind == DriveKind::image);
}

void check_mbr_partition(const std::vector<uint8_t>& image) {
    for (int n = -1; n <= 6; n++) {
        uint64_t first = 77, count = 77;
        const bool found = mbr_partition(image.data(), n, first, count);
        if (n < 1 || n > 4) {
            FUZZ_CHECK(!found);
            continue;
        }
        const MbrEntry e = mbr_entry(image.data(), n);
        FUZZ_CHECK(found == e.valid);
        if (found) FUZZ_CHECK(first == e.first && count == e.count);
    }
}

// Where a transfer may land: sectors [first, first + count) of the image.
// sure: a transfer inside must succeed (a partition that runs past the image
// may be refused whole).
struct Area {
    bool exists;
    uint64_t first, count;
    bool sure;
};

Area area_of(const std::vector<uint8_t>& image, int partition, bool physical) {
    const uint64_t sectors = image.size() / sector_bytes;
    if (physical || partition == 0) return {true, 0, sectors, true};
    const MbrEntry e = mbr_entry(image.data(), partition);
    if (!e.valid || e.first >= sectors) return {false, 0, 0, false};
    const bool inside = e.count <= sectors - e.first;
    return {true, e.first, inside ? e.count : sectors - e.first, inside};
}

struct Scratch {
    std::string image, dir;
};

const Scratch& scratch() {
    static const Scratch s = [] {
        const std::string& base = fuzz_scratch_dir("drive-fuzz");
        Scratch made{base + "/img", base + "/dir"};
        FUZZ_CHECK(mkdir(made.dir.c_str(), 0700) == 0);
        return made;
    }();
    return s;
}

void transfer(std::vector<uint8_t>& model, const std::vector<uint8_t>& placed, int drive,
              const DriveMap& map, bool names_image, Input& in, int index) {
    const uint8_t how = in.byte();
    const bool physical = (how & 1) != 0;
    const bool write = (how & 2) != 0;
    const uint64_t first = in.number((how & 4) != 0);
    const uint64_t count = in.number((how & 8) != 0);

    const uint64_t sectors = model.size() / sector_bytes;
    const Area area = names_image ? area_of(placed, map.partition, physical) : Area{};
    const bool inside = area.exists && first <= area.count && count <= area.count - first;

    // A transfer longer than the image can never be made, so the buffer holds
    // at most one sector more: anything that moves more runs off its end.
    const uint64_t room = count < sectors + 1 ? count : sectors + 1;
    const uint8_t canary = static_cast<uint8_t>(0xC3 + index);
    std::vector<uint8_t> buffer(room * sector_bytes, canary);
    if (write) fill(buffer, static_cast<uint8_t>(0x80 + index));
    const std::vector<uint8_t> written = buffer;

    errno = EDOM;
    const DiskOutcome out =
        disk_transfer(drive, physical ? DiskArea::disk : DiskArea::volume,
                      write ? DiskDirection::write : DiskDirection::read, first, count,
                      buffer.empty() ? nullptr : buffer.data());
    const bool ok = out.error == 0;
    FUZZ_CHECK(ok ? errno == EDOM : errno == out.error);
    FUZZ_CHECK(dos_disk_reset() == 0);

    if (ok && count > 0) FUZZ_CHECK(inside);
    if (inside && area.sure) FUZZ_CHECK(ok);

    const size_t at = static_cast<size_t>(area.first + first) * sector_bytes;
    const size_t bytes = static_cast<size_t>(count) * sector_bytes;
    if (ok && count > 0) {
        if (write)
            std::memcpy(model.data() + at, written.data(), bytes);
        else
            FUZZ_CHECK(std::memcmp(buffer.data(), model.data() + at, bytes) == 0);
    }
    if (!ok || write) FUZZ_CHECK(buffer == written);
    FUZZ_CHECK(fuzz_read_file(scratch().image) == model);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (char c = 'A'; c <= 'Z'; c++) unsetenv((std::string("DRIVE_") + c).c_str());
    crit_hook_install(nullptr);
    fault_reset();
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* line_end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    const size_t line = line_end == nullptr ? size : static_cast<size_t>(line_end - data);
    if (line > 32) return -1;
    std::string tail(reinterpret_cast<const char*>(data), line);
    tail.resize(std::strlen(tail.c_str())); // the environment ends a value at a zero
    Input in{data + line, size - line};
    if (line_end != nullptr) in.byte();

    const uint8_t choice = in.byte();
    const int drive = (choice & 31) % 26;
    const bool directory = (choice & 0x20) != 0;
    const bool unset = (choice & 0x40) != 0;
    const bool empty = (choice & 0x80) != 0;
    const uint64_t sectors = 1 + in.byte() % 48;

    std::vector<uint8_t> image(sectors * sector_bytes);
    fill(image, 0);
    for (size_t i = 446; i < 512; i++) image[i] = in.byte();
    check_mbr_partition(image);
    fuzz_write_file(scratch().image, image);

    // The path goes first, so whatever follows cannot leave the scratch
    // directory: nothing lies under the image, and a directory's sibling
    // names are all missing.
    const std::string named = directory ? scratch().dir : scratch().image;
    const std::string value = empty ? std::string() : named + tail;
    const char var[] = {'D', 'R', 'I', 'V', 'E', '_', static_cast<char>('A' + drive), '\0'};
    if (unset)
        unsetenv(var);
    else
        setenv(var, value.c_str(), 1);
    const bool set = !unset && !empty;
    check_drive_map(drive, set, value);
    FUZZ_CHECK(drive_map(-1 - choice).kind == DriveKind::none);
    FUZZ_CHECK(drive_map(26 + choice).kind == DriveKind::none);

    // An unset A: or B: is a real floppy drive: no transfer there. A path
    // that climbs out of the directory could name a real disk: none there
    // either.
    const bool floppy = !set && drive <= 1;
    const bool climbs = directory && tail.find('/') != std::string::npos;
    if (!floppy && !climbs) {
        const DriveMap map = drive_map(drive);
        const bool names_image = set && !directory && map.path == scratch().image;
        const std::vector<uint8_t> placed = image;
        for (int i = 0; i < 4 && in.left > 0; i++)
            transfer(image, placed, drive, map, names_image, in, i);
    }
    image_cache_forget_all();
    unsetenv(var);
    return 0;
}
