// Every disk and file operation that loading, saving, importing and exporting
// make is failed in turn, in each way a disk or a file can fail: not there,
// not permitted, write-protected, worn (I/O error), full; once or for good,
// with the critical-error question answered Abort, or Retry once. Whatever
// fails, the command comes back with its windows closed, says what went
// wrong, and moves no byte it was not asked to move.
#include "core/editor_state.h"
#include "disk/load_save.h"
#include "pc/linux/fault.h"
#include "pc/linux/image_cache.h"
#include "testing/headless_fixture.h"
#include "testing/pc_test_images.h"
#include "tools/import_export.h"
#include "ui/console.h"
#include "ui/crit_error.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string screen_row(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; c++) s += screen_glyph(screen_cells[(row * 80 + c) * 2]);
    return s;
}

std::vector<uint8_t> image_bytes(const std::string& path) { return file_bytes(path); }
std::string file_text(const std::string& path) {
    std::vector<uint8_t> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Byte vectors compared at memcmp speed, which the sanitizers' build lacks
// for the vector's own comparison.
bool same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Answers what the program asks by what stands on the screen: the critical
// error's question with Retry for the first `retries` of them and Abort
// after, an error box with Space, anything else from the key script. It
// keeps what each question and box said, and gives up after a bounded
// number of keys, so a command that keeps asking fails instead of hanging.
class AnsweringDevice : public ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;

    KeyStroke read_key() override {
        if (++keys_read > 40) throw std::runtime_error("the command kept asking for keys");
        // The question window's lines start at row 10, column 10; the error
        // box's at row 10, column 20, after an empty line.
        if (screen_row(11, 10, 31) == "Retry or Abort (R/A) ?") {
            int code = -1;
            std::sscanf(screen_row(10, 10, 69).c_str(), "Disk error %i", &code);
            crit_codes.push_back(code);
            const bool retry = static_cast<int>(crit_codes.size()) <= retries;
            return retry ? KeyStroke{'r', 0x13} : KeyStroke{'a', 0x1E};
        }
        if (screen_row(11, 20, 59) == "  TRELVOX error:" + std::string(24, ' ')) {
            messages.push_back(trimmed(screen_row(12, 22, 59)));
            return {' ', 0x39};
        }
        return inner_.read_key();
    }

    void clear(int retry_count) {
        retries = retry_count;
        keys_read = 0;
        crit_codes.clear();
        messages.clear();
    }

    int retries = 0;
    int keys_read = 0;
    std::vector<int> crit_codes;
    std::vector<std::string> messages;
};

// The first i below n for which good(i) does not hold, or -1.
template <typename Good>
long first_bad(size_t n, Good good) {
    for (size_t i = 0; i < n; i++)
        if (!good(i)) return long(i);
    return -1;
}

enum class Command { load, save, import, export_ };

struct Job {
    const char* what;
    Command command;
    int drive;       // A: the floppy, C: partition 1 of the hard disk
    int32_t start;   // sector for load and save
    int32_t length;  // bytes of the range, or of the transfer
};

const Job jobs[] = {
    {"load A: 2 chunks and a part sector", Command::load, 0, 5, 40000},
    {"load C: master boot and sector 0", Command::load, 2, -1, 1000},
    {"save A: a chunk and a part sector", Command::save, 0, 5, 40000},
    {"save C: master boot and sector 0", Command::save, 2, -1, 1000},
    {"import", Command::import, 0, 0, 140000},
    {"export", Command::export_, 0, 0, 140000},
};

struct FaultKind {
    const char* what;
    FaultOp op;
    int error;
};

const FaultKind kinds[] = {
    {"open: missing", FaultOp::open, ENOENT},
    {"open: not permitted", FaultOp::open, EACCES},
    {"read: I/O error", FaultOp::read, EIO},
    {"write: read-only", FaultOp::write, EROFS},
    {"write: I/O error", FaultOp::write, EIO},
    {"write: full", FaultOp::write, ENOSPC},
    {"sync: I/O error", FaultOp::sync, EIO},
    {"close: I/O error", FaultOp::close, EIO},
};

// What a fault that lands does to a command: the critical-error codes the
// question may show (none: no question) and the error box's text (empty:
// no box).
struct Effect {
    std::set<int> crit;
    std::string message;
};

Effect effect_of(Command c, const FaultKind& k) {
    const bool disk = c == Command::load || c == Command::save;
    if (disk) {
        const std::string message = c == Command::load ? "Error reading disk" : "Error writing disk";
        switch (k.op) {
        case FaultOp::open:
            // Not permitted is a write-protected disk when the open is for writing.
            if (k.error == EACCES && c == Command::save) return {{0x00, 0x02}, message};
            return {{0x02}, message};
        case FaultOp::read: return {{0x0B}, message};
        case FaultOp::write: return {{k.error == EROFS ? 0x00 : 0x0A}, message};
        default: return {{0x0A, 0x0B}, message};
        }
    }
    switch (k.op) {
    case FaultOp::open: return {{}, std::strerror(k.error)};
    // A byte that will not read comes in as 0xFF, as past the end of the
    // file; only the question says so.
    case FaultOp::read: return {{0x0B}, ""};
    case FaultOp::write:
        // Abort hands back error code 2.
        if (k.error == EIO) return {{0x0A}, std::strerror(ENOENT)};
        return {{}, std::strerror(k.error)};
    // Every byte has been read by then: nothing is lost.
    case FaultOp::close: return {{}, c == Command::export_ ? std::strerror(k.error) : ""};
    default: return {{}, ""};
    }
}

class FaultInjection : public HeadlessTest {
  protected:
    static constexpr int32_t capacity = 200000;
    static constexpr int32_t file_pos = 2000 + 2 * 80 + 3; // page 1, row 2, column 3

    void SetUp() override {
        HeadlessTest::SetUp();
        console_device_set(&answers);
        crit_error_install();
        floppy = images.make_image("a.img", 200);
        hard_disk = images.make_image("hd.img", 400);
        put_partition(hard_disk, 1, 6, 40, 300);
        set_drive(0, floppy);
        set_drive(2, hard_disk + "@1");
        floppy_bytes = image_bytes(floppy);
        hard_disk_bytes = image_bytes(hard_disk);
        fs::current_path(images.path_of(""));
        for (int32_t i = 0; i < 140000; i++) bin_bytes += static_cast<char>((i * 11 + 1) % 255);
        other_bytes = std::string(3000, 'o');
        give_buffer(capacity, 0);
        pattern.assign(ed.edit_buf, ed.edit_buf + capacity);
    }

    static void put_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }

    const std::string& image_of(const Job& j) const { return j.drive == 0 ? floppy : hard_disk; }
    const std::vector<uint8_t>& image_before(const Job& j) const {
        return j.drive == 0 ? floppy_bytes : hard_disk_bytes;
    }
    // Where byte i of the job's range lies on its image.
    static size_t image_offset(const Job& j, size_t i) {
        const size_t volume = j.drive == 0 ? 0 : 40;
        if (j.start == -1) return i < 512 ? i : (volume + i / 512 - 1) * 512 + i % 512;
        return (volume + size_t(j.start)) * 512 + i;
    }

    // Puts the images, the files, the buffer and the state back as a job
    // starts from, and the keys of its dialog in the script.
    void prepare(const Job& j) {
        write_at(floppy, 0, floppy_bytes.data(), floppy_bytes.size());
        write_at(hard_disk, 0, hard_disk_bytes.data(), hard_disk_bytes.size());
        put_file("BIN_FILE", bin_bytes);
        put_file("OTHER.BIN", other_bytes);
        window_stack_reset();
        std::memcpy(ed.edit_buf, pattern.data(), pattern.size());
        ed.disk_drive = static_cast<int8_t>(j.drive);
        ed.start_sector = j.start;
        ed.cur_page = 1;
        ed.cur_y = 2;
        ed.cur_x = 3;
        ed.data_len = j.command == Command::load || j.command == Command::save ? j.length : 50000;
        if (j.command == Command::save) {
            // New bytes for the whole range, but the partition table stays,
            // or drive C: would be gone halfway through.
            const std::vector<uint8_t>& image = image_before(j);
            for (size_t i = 0; i < size_t(j.length); i++) {
                const bool table = j.start == -1 && i >= 446 && i < 512;
                ed.edit_buf[i] = static_cast<uint8_t>(image[image_offset(j, i)] ^ (table ? 0 : 0x5A));
            }
        }
        if (j.command == Command::import || j.command == Command::export_) {
            keys({13});
            type(std::to_string(j.length), true);
        }
        buffer_before.assign(ed.edit_buf, ed.edit_buf + capacity);
    }

    struct Outcome {
        std::string thrown;
        std::vector<int> crit_codes;
        std::vector<std::string> messages;
        int32_t data_len = 0;
        std::vector<uint8_t> buffer, image;
        std::string bin;
    };

    Outcome run(const Job& j, const FaultKind* k, int nth, int times, int retries) {
        prepare(j);
        // Each run is a program of its own: no drive placed, nothing loaded.
        image_cache_forget_all();
        ed.loaded = false;
        answers.clear(retries);
        fault_reset();
        if (k != nullptr) fault_inject(k->op, k->error, nth, times);
        Outcome o;
        try {
            switch (j.command) {
            case Command::load: load_sectors(); break;
            case Command::save: save_sectors(); break;
            case Command::import: read_bit(); break;
            case Command::export_: write_bit(); break;
            }
        } catch (const std::exception& e) {
            o.thrown = e.what();
        }
        o.crit_codes = answers.crit_codes;
        o.messages = answers.messages;
        o.data_len = ed.data_len;
        o.buffer.assign(ed.edit_buf, ed.edit_buf + capacity);
        o.image = image_bytes(image_of(j));
        o.bin = file_text("BIN_FILE");
        EXPECT_EQ(o.thrown, "");
        EXPECT_EQ(ws.win_top, -1) << "every window closed again";
        EXPECT_TRUE(dev.keys.empty()) << "the dialog took all its keys";
        dev.keys.clear();
        return o;
    }

    // What holds whether the command failed or not: no byte outside what it
    // was asked to move has changed, and what did move, moved whole.
    void check_bytes(const Job& j, const Outcome& o) {
        const std::vector<uint8_t>& before = image_before(j);
        EXPECT_EQ(file_text("OTHER.BIN"), other_bytes);
        // The image that is not the job's is not touched at all.
        EXPECT_TRUE(same(image_bytes(j.drive == 0 ? hard_disk : floppy),
                         j.drive == 0 ? hard_disk_bytes : floppy_bytes));
        if (j.command != Command::save) {
            EXPECT_TRUE(same(o.image, before)) << "the image changed";
        }
        const auto same_buffer = [&](size_t from, size_t to) {
            return std::memcmp(o.buffer.data() + from, buffer_before.data() + from, to - from) == 0;
        };
        const size_t length = size_t(j.length);
        switch (j.command) {
        case Command::load: {
            EXPECT_TRUE(o.data_len == j.length || (o.data_len % 512 == 0 && o.data_len < j.length))
                << "data_len " << o.data_len;
            const size_t loaded = size_t(std::max(o.data_len, 0));
            EXPECT_EQ(first_bad(loaded, [&](size_t i) { return o.buffer[i] == before[image_offset(j, i)]; }), -1)
                << "a loaded byte is not the disk's";
            EXPECT_TRUE(same_buffer(loaded, capacity)) << "a byte past the loaded ones changed";
            break;
        }
        case Command::save: {
            EXPECT_TRUE(same(o.buffer, buffer_before)) << "the save changed the buffer";
            if (same(o.image, before)) break;
            std::vector<uint8_t> outside = o.image;
            EXPECT_EQ(first_bad(length, [&](size_t i) {
                          const size_t at = image_offset(j, i);
                          outside[at] = before[at];
                          return o.image[at] == before[at] || o.image[at] == buffer_before[i];
                      }),
                      -1)
                << "a byte of the range holds neither its old value nor the buffer's";
            EXPECT_TRUE(same(outside, before)) << "a byte outside the range changed on the image";
            break;
        }
        case Command::import: {
            EXPECT_EQ(o.bin, bin_bytes);
            EXPECT_EQ(o.data_len, 50000);
            EXPECT_TRUE(same_buffer(0, file_pos) && same_buffer(file_pos + length, capacity))
                << "a byte outside the imported ones changed";
            // Untouched when the file did not open; else the file's bytes from
            // the start, then 0xFF for those that did not come.
            if (same_buffer(file_pos, file_pos + length)) break;
            const uint8_t* range = o.buffer.data() + file_pos;
            size_t came = 0;
            while (came < length && range[came] == uint8_t(bin_bytes[came])) came++;
            EXPECT_EQ(first_bad(length - came, [&](size_t i) { return range[came + i] == 0xFF; }), -1)
                << "an imported byte is neither the file's nor 0xFF";
            break;
        }
        case Command::export_: {
            EXPECT_TRUE(same(o.buffer, buffer_before)) << "the export changed the buffer";
            // A file that did not open keeps what it held; else it holds the
            // range's first bytes.
            if (o.bin == bin_bytes) break;
            ASSERT_LE(o.bin.size(), length);
            EXPECT_EQ(std::memcmp(o.bin.data(), buffer_before.data() + file_pos, o.bin.size()), 0)
                << "the file is not the range's first bytes";
            break;
        }
        }
    }

    AnsweringDevice answers{dev};
    ImageDir images;
    std::string floppy, hard_disk;
    std::vector<uint8_t> floppy_bytes, hard_disk_bytes, pattern, buffer_before;
    std::string bin_bytes, other_bytes;
};

TEST_F(FaultInjection, EveryOperationFailsInEveryWay) {
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.what);
        const Outcome clean = run(j, nullptr, 0, 0, 0);
        ASSERT_TRUE(clean.crit_codes.empty() && clean.messages.empty()) << "the job fails without a fault";
        check_bytes(j, clean);
        // and it did the whole job.
        const size_t length = size_t(j.length);
        switch (j.command) {
        case Command::load: EXPECT_EQ(clean.data_len, j.length); break;
        case Command::save:
            EXPECT_EQ(first_bad(length, [&](size_t i) { return clean.image[image_offset(j, i)] == clean.buffer[i]; }), -1);
            break;
        case Command::import:
            EXPECT_EQ(std::memcmp(clean.buffer.data() + file_pos, bin_bytes.data(), length), 0);
            break;
        case Command::export_:
            EXPECT_TRUE(clean.bin.size() == length &&
                        std::memcmp(clean.bin.data(), clean.buffer.data() + file_pos, length) == 0);
            break;
        }
        ASSERT_FALSE(HasFailure());
        int counts[6];
        for (FaultOp op : {FaultOp::open, FaultOp::read, FaultOp::write, FaultOp::sync, FaultOp::close})
            counts[int(op)] = fault_count(op);
        ASSERT_GT(fault_count(FaultOp::any), 0) << "the job made no operation";

        for (const FaultKind& k : kinds) {
            const Effect effect = effect_of(j.command, k);
            // One past the last operation of the kind: the fault lands on none.
            for (int nth = 1; nth <= counts[int(k.op)] + 1; nth++) {
                for (int times : {1, -1}) {
                    for (int retries : {0, 1}) {
                        SCOPED_TRACE(std::string(k.what) + ", operation " + std::to_string(nth) +
                                     (times == 1 ? " once" : " for good") +
                                     (retries ? ", Retry once" : ", Abort"));
                        if (HasFailure()) return;
                        const Outcome o = run(j, &k, nth, times, retries);
                        check_bytes(j, o);
                        const bool landed = fault_count(k.op) >= nth;
                        EXPECT_EQ(landed, nth <= counts[int(k.op)]);
                        const bool asked = landed && !effect.crit.empty();
                        const bool recovered = asked && times == 1 && retries == 1;
                        if (!landed || recovered) {
                            // As if nothing had happened.
                            EXPECT_EQ(o.crit_codes.size(), recovered ? 1u : 0u);
                            EXPECT_TRUE(o.messages.empty()) << o.messages.front();
                            EXPECT_EQ(o.data_len, clean.data_len);
                            EXPECT_TRUE(same(o.buffer, clean.buffer)) << "the buffer differs from the run without a fault";
                            EXPECT_TRUE(same(o.image, clean.image)) << "the image differs from the run without a fault";
                            EXPECT_EQ(o.bin, clean.bin);
                            continue;
                        }
                        if (asked) {
                            ASSERT_FALSE(o.crit_codes.empty()) << "no Retry or Abort question";
                            EXPECT_EQ(int(o.crit_codes.size()), retries + 1);
                            for (int code : o.crit_codes) EXPECT_TRUE(effect.crit.count(code)) << "critical error " << code;
                        } else {
                            EXPECT_TRUE(o.crit_codes.empty());
                        }
                        // The floppy load's last read is of the boot sector, for the
                        // volume's serial number: without it the load is whole all
                        // the same, and says nothing.
                        const bool boot_sector = j.command == Command::load && j.drive == 0 &&
                                                 k.op == FaultOp::read &&
                                                 nth == counts[int(FaultOp::read)];
                        if (boot_sector) {
                            EXPECT_EQ(o.data_len, clean.data_len);
                            EXPECT_TRUE(same(o.buffer, clean.buffer)) << "the buffer differs from the run without a fault";
                        }
                        if (effect.message.empty() || boot_sector) {
                            EXPECT_TRUE(o.messages.empty()) << o.messages.front();
                        } else {
                            EXPECT_EQ(o.messages, std::vector<std::string>{effect.message});
                        }
                    }
                }
            }
        }
    }
}

} // namespace
