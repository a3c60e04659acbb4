// Key sequences through the whole program on the headless device, over a
// small disk image. The input is
//   - a byte: bit 0 a range on the command line, bit 1 DRIVE_A names the
//     image's first partition rather than the whole image, bit 2 DOS 3,
//   - a byte: the command line's starting sector, -1 to 10,
//   - a byte: its length, 64 bytes a step,
//   - then the keys, one byte each (at most 200): printable characters,
//     Enter, Esc, Backspace, Tab, the arrows, Home, End, PgUp, PgDn, Insert,
//     Delete, F1 to F3, F10, and the command letters more often than the rest.
// A: is the image (12 sectors, two partitions), B: a drive without its disk,
// C: the scratch directory that is also the current one, where a file for r
// and the help text wait; no key reaches a file outside it. The program
// starts as trelvox does and runs the command loop until the script ends (the
// program waits for a key no one gives) or q is answered yes; then every
// record goes back to its start values for the next input.
// Whatever the keys: no crash, no access past the end of the edit buffer,
// every command closes the windows it opened, the cursor stays inside the
// buffer, the data's length changes only by a load or a new range, and a
// save changes no byte of the image outside the range it saves
// (for sector -1, the master boot sector and the logical sectors after it,
// where the partition table on the disk put them when the program started:
// the drive's partition is found once); no other command changes the image
// at all.
#include "app/command_loop.h"
#include "app/startup.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "pc/crit_hook.h"
#include "pc/dos_disk_reset.h"
#include "pc/dos_version.h"
#include "pc/far_memory.h"
#include "pc/linux/fault.h"
#include "pc/linux/headless_device.h"
#include "pc/linux/image_cache.h"
#include "pc/linux/stand_in.h"
#include "pc/linux/terminal_keys.h"
#include "testing/fuzz/fuzz_check.h"
#include "testing/fuzz/fuzz_files.h"
#include "testing/fuzz/fuzz_mbr.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int max_keys = 200;
constexpr int32_t capacity = 8000; // four pages
constexpr size_t image_sectors = 12;
constexpr size_t sector = 512;

struct Key {
    uint8_t ch, scan;
};

const Key special_keys[] = {
    {13, 0x1C}, {27, 0x01}, {8, 0x0E},  {9, 0x0F},  {0, 0x48}, {0, 0x50}, {0, 0x4B},
    {0, 0x4D},  {0, 0x47},  {0, 0x4F},  {0, 0x49},  {0, 0x51}, {0, 0x52}, {0, 0x53},
    {0, 0x3B},  {0, 0x3C},  {0, 0x3D},  {0, 0x44},
};
const char command_keys[] = "lwnxfshraqy RA";

Key key_of(uint8_t b) {
    constexpr int printable = 0x7F - 0x20;
    constexpr int specials = sizeof special_keys / sizeof special_keys[0];
    if (b < printable) {
        char c = static_cast<char>(0x20 + b);
        // No separator: every name typed stays in the current directory.
        if (c == '/') c = '.';
        if (c == '\\') c = '_';
        return {static_cast<uint8_t>(c), ascii_scan_code(c)};
    }
    b = static_cast<uint8_t>(b - printable);
    if (b < specials) return special_keys[b];
    const char c = command_keys[(b - specials) % (sizeof command_keys - 1)];
    return {static_cast<uint8_t>(c), ascii_scan_code(c)};
}

// Every byte of the image tells where it lies; sector 0 carries two
// partitions: sectors 2 to 7 and 8 to 11.
FUZZ_NO_COVERAGE std::vector<uint8_t> fresh_image() {
    std::vector<uint8_t> image(image_sectors * sector);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<uint8_t>(i * 7 + i / sector * 13 + 1);
    const uint8_t table[2][16] = {{0x80, 0, 0, 0, 0x01, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0},
                                  {0x00, 0, 0, 0, 0x06, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0}};
    std::memcpy(image.data() + 446, table, sizeof table);
    std::memset(image.data() + 446 + sizeof table, 0, 32);
    image[510] = 0x55;
    image[511] = 0xAA;
    return image;
}

struct Scratch {
    std::string image, files;
    std::vector<uint8_t> help_text, bin_file;
};

const Scratch& scratch() {
    static const Scratch s = [] {
        const std::string& base = fuzz_scratch_dir("keys-fuzz");
        Scratch made{base + "/disk/img", base + "/files", fuzz_read_file(FUZZ_HELP_TEXT), {}};
        for (int i = 0; i < 3000; i++) made.bin_file.push_back(static_cast<uint8_t>(255 - i % 251));
        FUZZ_CHECK(mkdir((base + "/disk").c_str(), 0700) == 0);
        FUZZ_CHECK(mkdir(made.files.c_str(), 0700) == 0);
        for (char c = 'A'; c <= 'Z'; c++) unsetenv((std::string("DRIVE_") + c).c_str());
        setenv("DRIVE_B", (base + "/no-disk/b.img").c_str(), 1);
        setenv("DRIVE_C", made.files.c_str(), 1);
        return made;
    }();
    return s;
}

// The current directory as every run finds it: the file for r and the help
// text, nothing an earlier run wrote.
void fresh_files() {
    DIR* d = opendir(".");
    FUZZ_CHECK(d != nullptr);
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            unlink(e->d_name);
    closedir(d);
    fuzz_write_file("BIN_FILE", scratch().bin_file);
    fuzz_write_file("tvhelp.txt", scratch().help_text);
}

// The edit buffer, moved to the end of a mapping whose next page cannot be
// touched: a byte past it faults at once.
struct GuardedBuffer {
    uint8_t* base = nullptr;
    size_t span = 0;
    void take_over() {
        const size_t body = (capacity + 4095) / 4096 * 4096;
        span = body + 4096;
        void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        FUZZ_CHECK(p != MAP_FAILED);
        base = static_cast<uint8_t*>(p);
        FUZZ_CHECK(mprotect(base + body, 4096, PROT_NONE) == 0);
        uint8_t* buffer = base + body - capacity;
        std::memcpy(buffer, ed.edit_buf, capacity);
        far_free(ed.edit_buf);
        ed.edit_buf = buffer;
    }
    bool holds(const uint8_t* p) const { return base != nullptr && p >= base && p < base + span; }
    void release() {
        if (base != nullptr) munmap(base, span);
        base = nullptr;
    }
};

// Every record of the program back to its start values.
void program_records_reset() {
    editor_state_reset();
    window_stack_reset();
    console_reset();
    console_device_set(nullptr);
    far_memory_reset();
    far_memory_set(capacity);
    fault_reset();
    crit_hook_install(nullptr);
    dos_version_set(7);
    dos_disk_reset();
    image_cache_forget_all();
}

std::unique_ptr<HeadlessDevice> device;
ConsoleDevice* open_device() { return device.get(); }

struct SavedRange {
    int drive;
    int32_t start, length;
};

// A save of range may change these bytes of the image; placed is the image
// as the program's first transfer found it, whose partition table places the
// drive's volume for the whole run.
FUZZ_NO_COVERAGE std::vector<bool> reach_of(const SavedRange& range,
                                            const std::vector<uint8_t>& placed, bool partitioned) {
    std::vector<bool> may(placed.size(), false);
    if (range.drive != 0 || range.start < -1 || range.length <= 0) return may;
    uint64_t volume_first = 0, volume_sectors = image_sectors;
    if (partitioned) {
        const MbrEntry e = mbr_entry(placed.data(), 1);
        if (!e.valid || e.first >= image_sectors) {
            volume_sectors = 0;
        } else {
            volume_first = e.first;
            volume_sectors = std::min<uint64_t>(e.count, image_sectors - e.first);
        }
    }
    // Logical bytes from..to of the volume.
    auto logical = [&](uint64_t from, uint64_t to) {
        const uint64_t end = volume_sectors * sector;
        for (uint64_t b = from; b < to && b < end; b++) may[volume_first * sector + b] = true;
    };
    const auto length = static_cast<uint64_t>(range.length);
    if (range.start == -1) {
        for (uint64_t b = 0; b < std::min<uint64_t>(length, sector); b++) may[b] = true;
        if (length > sector) logical(0, length - sector);
    } else {
        const uint64_t from = static_cast<uint64_t>(range.start) * sector;
        logical(from, from + length);
    }
    return may;
}

FUZZ_NO_COVERAGE void check_save(const SavedRange& range, std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& placed, bool partitioned) {
    const std::vector<uint8_t> after = fuzz_read_file(scratch().image);
    FUZZ_CHECK(after.size() == before.size());
    const std::vector<bool> may = reach_of(range, placed, partitioned);
    for (size_t i = 0; i < after.size(); i++)
        if (!may[i]) FUZZ_CHECK(after[i] == before[i]);
    before = after;
}

// What holds whenever the command loop waits for its next key.
void check_at_wait(const GuardedBuffer& buffer) {
    FUZZ_CHECK(ws.win_top == -1);
    FUZZ_CHECK(ed.cur_x >= 0 && ed.cur_x <= 79 && ed.cur_y >= 0 && ed.cur_y <= 24);
    FUZZ_CHECK(ed.data_len >= 0 && ed.data_len <= ed.buf_capacity);
    // The buffer holds whole pages, and no key moves past the last page of
    // some range it held: the cursor stays inside it.
    FUZZ_CHECK(ed.cur_page >= 0 && data_position() < ed.buf_capacity);
    FUZZ_CHECK(buffer.holds(ed.edit_buf) && ed.buf_capacity == capacity);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return -1;
    const bool command_line = (data[0] & 1) != 0;
    const bool partitioned = (data[0] & 2) != 0;
    const bool dos_3 = (data[0] & 4) != 0;
    std::string start = std::to_string(data[1] % 12 - 1);
    std::string length = std::to_string(data[2] * 64);
    data += 3;
    size -= 3;

    // The program's current directory for this run only: libFuzzer's own
    // paths may be relative.
    const int fuzzer_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(fuzzer_dir >= 0 && chdir(scratch().files.c_str()) == 0);
    program_records_reset();
    if (dos_3) dos_version_set(3);
    std::vector<uint8_t> image = fresh_image();
    fuzz_write_file(scratch().image, image);
    const std::vector<uint8_t> placed = image;
    fresh_files();
    setenv("DRIVE_A", (scratch().image + (partitioned ? "@1" : "")).c_str(), 1);

    device = std::make_unique<HeadlessDevice>();
    for (size_t i = 0; i < size && i < max_keys; i++) {
        const Key k = key_of(data[i]);
        device->push_key(k.ch, k.scan);
    }

    char name[] = "trelvox", drive[] = "A";
    char* argv[] = {name, drive, start.data(), length.data(), nullptr};
    GuardedBuffer buffer;
    std::optional<SavedRange> saving;
    try {
        FUZZ_CHECK(start_up(command_line ? 4 : 1, argv, open_device));
        buffer.take_over();
        // The command loop's own two lines, with a look at the image after
        // each save.
        for (bool going = true; going;) {
            check_at_wait(buffer);
            con_gotoxy(ed.cur_x + 1, ed.cur_y + 1);
            const int key = getkey();
            if (key == 'w' || key == 'W')
                saving = SavedRange{ed.disk_drive, ed.start_sector, ed.data_len};
            const int32_t data_len = ed.data_len;
            going = dispatch_key(key);
            // Only a load or a new range sets the length of the data: no
            // stamp or typed byte grows it.
            if (key != 'l' && key != 'L' && key != 'n' && key != 'N') FUZZ_CHECK(ed.data_len == data_len);
            if (saving) check_save(*saving, image, placed, partitioned);
            saving.reset();
        }
        shut_down();
    } catch (const KeyScriptEmpty&) {
        // The program waits for a key: the run ends here, in whatever command.
        if (saving) check_save(*saving, image, placed, partitioned);
    }
    FUZZ_CHECK(fuzz_read_file(scratch().image) == image);

    if (!buffer.holds(ed.edit_buf)) far_free(ed.edit_buf);
    buffer.release();
    ed.edit_buf = nullptr;
    ed.buf_capacity = 0;
    program_records_reset();
    device.reset();
    FUZZ_CHECK(fchdir(fuzzer_dir) == 0 && close(fuzzer_dir) == 0);
    return 0;
}
