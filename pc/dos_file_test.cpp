/*
 * Runs DOS file streams against real files in a temporary directory made afresh for each test,
 * reached by full path or as drive E: through the DRIVE_E variable. Failures are injected through
 * the fault plan, and critical errors go to a recording handler that answers as answer_retry and
 * repair tell it. Those settings and the recorded calls are file globals, since the handler is a
 * plain function. SetUp resets them, but a test that plays several scenes must clear crit_calls
 * and the fault plan itself between them.
 */
#include "pc/crit_hook.h"
#include "pc/dos_file.h"
#include "pc/fault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CritCall {
    uint16_t code;
    uint16_t device;
};
std::vector<CritCall> crit_calls;
// What the recording handler does: before answering Retry, runs the repair.
bool answer_retry = true;
// Runs inside the handler, so the cause of the error can be gone by the time the failed operation
// is tried again; null repairs nothing.
void (*repair)() = nullptr;

// Returns 1 for Retry. Otherwise it abandons the operation through crit_hook_return_to_program(2),
// after which the tests expect errno 2 and not the error that was injected.
int recording_handler(uint16_t code, uint16_t device, void*) {
    crit_calls.push_back({code, device});
    if (answer_retry) {
        if (repair != nullptr) repair();
        return 1;
    }
    crit_hook_return_to_program(2);
    return 0;
}

class DosFileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the chosen name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/dosfileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        crit_calls.clear();
        answer_retry = true;
        repair = nullptr;
        crit_hook_install(recording_handler);
        fault_reset();
    }
    void TearDown() override {
        crit_hook_install(nullptr);
        fault_reset();
        // The variable outlives the test in the process environment, and would leave E: naming a
        // directory that the next line removes.
        unsetenv("DRIVE_E");
        fs::remove_all(dir);
    }
    void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test opens it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Reads past the DOS stream layer, so a fault there cannot hide itself in both the writing and
    // the checking.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string read_all(DosFile* f) {
        std::string s;
        // c stays an int until after the comparison: a byte FFh arrives as 255 and does not end
        // the loop as EOF would.
        for (int c; (c = dos_fgetc(f)) != EOF;) s += static_cast<char>(c);
        return s;
    }
    // A failed open comes back as the error text in angle brackets, so one table column can hold
    // either contents or an error.
    std::string open_and_read(const std::string& name, const char* mode = "rb") {
        DosFile* f = dos_fopen(name.c_str(), mode);
        if (f == nullptr) return "<" + std::string(std::strerror(errno)) + ">";
        std::string s = read_all(f);
        EXPECT_EQ(dos_fclose(f), 0);
        return s;
    }
};

TEST_F(DosFileTest, NamesResolveWithoutRegardToCaseAndWithEitherSlash) {
    write(dir / "readme.txt", "lower");
    write(dir / "Sub" / "Deep" / "Data.Bin", "deep");
    write(dir / "BOTH", "upper");
    // Two names that differ only in case need a case-sensitive file system under /tmp.
    write(dir / "both", "lower");
    setenv("DRIVE_E", dir.c_str(), 1);
    struct Case {
        std::string name;
        std::string bytes;
    } cases[] = {
        {dir.string() + "/README.TXT", "lower"},
        {dir.string() + "\\SUB\\deep/DATA.BIN", "deep"},
        {"E:README.TXT", "lower"},
        {"e:\\sub\\DEEP\\data.bin", "deep"},
        {"E:/Sub/Deep/Data.Bin", "deep"},
        {"E:BOTH", "upper"}, // the name as written wins
        {"E:both", "lower"},
        {"E:\\NOSUCH\\README.TXT", "<No such file or directory>"},
        {"E:MISSING.TXT", "<No such file or directory>"},
        {"F:README.TXT", "<No such file or directory>"}, // F: names no drive
        {"E:SUB", "<Is a directory>"},
    };
    for (const Case& c : cases) EXPECT_EQ(open_and_read(c.name), c.bytes) << c.name;
    // A missing file, an unset drive and a directory are plain errno failures; none of them may
    // raise a critical error.
    EXPECT_TRUE(crit_calls.empty());
}

TEST_F(DosFileTest, NewFileKeepsTypedNameInCaseResolvedDirectory) {
    fs::create_directories(dir / "out");
    write(dir / "old.bin", "old contents");
    setenv("DRIVE_E", dir.c_str(), 1);
    // The first name has no match in any case and is created as typed, inside "out"; the second
    // matches old.bin, which must be reused without a twin appearing beside it.
    for (const char* name : {"E:\\OUT\\New.Bin", "E:OLD.BIN"}) {
        DosFile* f = dos_fopen(name, "wb");
        ASSERT_NE(f, nullptr) << name;
        for (char c : std::string("xy\n")) EXPECT_EQ(dos_fputc(c, f), c);
        EXPECT_EQ(dos_fclose(f), 0);
    }
    EXPECT_EQ(slurp(dir / "out" / "New.Bin"), "xy\n");
    EXPECT_EQ(slurp(dir / "old.bin"), "xy\n"); // the existing file, emptied
    EXPECT_FALSE(fs::exists(dir / "OLD.BIN"));
}

// repair is a bare function pointer and can capture nothing, so the path travels through this
// global.
fs::path repair_dir;
void make_repair_dir() { fs::create_directories(repair_dir); }

TEST_F(DosFileTest, MissingDriveDirectoryIsDriveNotReady) {
    repair_dir = dir / "floppy";
    setenv("DRIVE_E", repair_dir.c_str(), 1);

    answer_retry = false;
    // Cleared first, so that the 2 below can only come from this open.
    errno = 0;
    EXPECT_EQ(dos_fopen("E:DATA.BIN", "rb"), nullptr);
    EXPECT_EQ(errno, 2);
    EXPECT_STREQ(std::strerror(errno), "No such file or directory");
    ASSERT_EQ(crit_calls.size(), 1u);
    EXPECT_EQ(crit_calls[0].code, CRIT_NOT_READY);
    EXPECT_EQ(crit_calls[0].device, 4); // E:, a disk

    crit_calls.clear();
    answer_retry = true;
    repair = make_repair_dir; // the disk goes in, then Retry
    DosFile* f = dos_fopen("E:DATA.BIN", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fclose(f), 0);
    // One question was enough: the handler made the directory, and the same dos_fopen call then
    // went through.
    EXPECT_EQ(crit_calls.size(), 1u);
    EXPECT_TRUE(fs::exists(repair_dir / "DATA.BIN"));
}

TEST_F(DosFileTest, TextModeDropsCarriageReturnsAndEndsAtByte26) {
    // The doubled carriage return shows that each one is dropped, not just the one before a line
    // feed. Byte 26 is joined on as a char because a hex escape would swallow the "af" of "after".
    const std::string bytes = std::string("a\r\nb\r\r\nc") + '\x1a' + "after";
    write(dir / "t.txt", bytes);
    EXPECT_EQ(open_and_read((dir / "t.txt").string(), "rt"), "a\nb\nc");
    EXPECT_EQ(open_and_read((dir / "t.txt").string(), "rb"), bytes);
}

// The base follows the prefix: "0777" is 7*64 + 7*8 + 7 = 511, while in "08" the 0 selects octal,
// 8 is no octal digit, and the result is 0 with '8' left unread. Only one character can be handed
// back, so "0xg" has lost its x and "- 5" its sign.
TEST_F(DosFileTest, IntegerReadsAsPercentI) {
    struct Case {
        const char* text;
        int result;
        long value;
        int next; // the byte the following read gives
    } cases[] = {
        {"42", 1, 42, EOF},
        {" \r\n\t-17x", 1, -17, 'x'},
        {"+0x1F;", 1, 31, ';'},
        {"0777 ", 1, 511, ' '},
        {"08", 1, 0, '8'},
        {"0x", 1, 0, EOF},
        {"0xg", 1, 0, 'g'},
        {"-0X10", 1, -16, EOF},
        {"1\r2", 1, 12, EOF}, // the carriage return is gone before the number is read
        {"7\x1a" "8", 1, 7, EOF},
        {"99999999999999999999999", 1, 9223372036854775807L, EOF},
        {"-", 0, 0, EOF},
        {"- 5", 0, 0, ' '},
        {"+-3", 0, 0, '-'},
        {"abc", 0, 0, 'a'},
        {"  \n ", EOF, 0, EOF},
        {"", EOF, 0, EOF},
    };
    for (const Case& c : cases) {
        write(dir / "n.txt", c.text);
        DosFile* f = dos_fopen((dir / "n.txt").c_str(), "rt");
        ASSERT_NE(f, nullptr);
        long v = 0;
        EXPECT_EQ(dos_fscanf_int(f, &v), c.result) << c.text;
        // Without a number *value is not written, so there is nothing to compare.
        if (c.result == 1) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(dos_fgetc(f), c.next) << c.text;
        dos_fclose(f);
    }
}

TEST_F(DosFileTest, HelpFileHeaderThenLines) {
    // The shape of a help file: a count, bookmarks, then lines read with a limit.
    write(dir / "h.txt", "3\r\n0 0x1 02\r\nfirst\r\nabcdefghij\r\nlast");
    DosFile* f = dos_fopen((dir / "h.txt").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    long v[4];
    for (long& x : v) ASSERT_EQ(dos_fscanf_int(f, &x), 1);
    EXPECT_EQ(std::vector<long>(v, v + 4), (std::vector<long>{3, 0, 1, 2}));
    // Six bytes hold five characters and the zero. "first" fills them, so its line feed comes back
    // as a line of its own, and the ten letters split into two fives. The leading "\n" in the
    // result is what the last number left of its line.
    char line[6];
    std::vector<std::string> got;
    while (dos_fgets(line, sizeof line, f) != nullptr) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"\n", "first", "\n", "abcde", "fghij", "\n", "last"}));
    EXPECT_EQ(dos_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(dos_fclose(f), 0);
}

TEST_F(DosFileTest, FullDiskIsReportedByTheWriteOrTheClose) {
    // Ten bytes stay in the buffer, so only the close can meet the error; 300000 overflow it, so a
    // dos_fputc fails first.
    for (int size : {10, 300000}) {
        fault_reset();
        // Just one write fails. In the long run the close must therefore report the earlier
        // failure, even though the disk would accept data again.
        fault_inject(FaultOp::write, ENOSPC);
        DosFile* f = dos_fopen((dir / "full.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        int failed_at = -1;
        for (int i = 0; i < size && failed_at < 0; ++i) {
            if (dos_fputc(i & 0xFF, f) == EOF) {
                failed_at = i;
                EXPECT_EQ(errno, ENOSPC);
            }
        }
        errno = 0;
        EXPECT_EQ(dos_fclose(f), EOF) << size;
        EXPECT_EQ(errno, ENOSPC) << size;
        if (size > 100000) {
            EXPECT_GE(failed_at, 0); // a buffer's worth fills before the end
        }
        EXPECT_LT(fs::file_size(dir / "full.bin"), static_cast<uintmax_t>(size));
    }
}

TEST_F(DosFileTest, RealFullDeviceFailsTheClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    setenv("DRIVE_E", "/dev", 1);
    // Writes to /dev/full fail with ENOSPC. The single byte is accepted into the buffer, and the
    // error appears when the close flushes it.
    DosFile* f = dos_fopen("E:FULL", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fputc('x', f), 'x');
    EXPECT_EQ(dos_fclose(f), EOF);
    EXPECT_STREQ(std::strerror(errno), "No space left on device");
}

TEST_F(DosFileTest, IoErrorAsksTheHandlerAndRetryRepeatsTheTransfer) {
    std::string bytes(200000, '\0');
    // 7 is odd, so the pattern runs through all 256 byte values, FFh included, before it repeats.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    write(dir / "in.bin", bytes);
    setenv("DRIVE_E", dir.c_str(), 1);

    fault_inject(FaultOp::read, EIO, 2); // the second buffer fill fails once
    EXPECT_EQ(open_and_read("E:IN.BIN"), bytes);
    ASSERT_EQ(crit_calls.size(), 1u);
    EXPECT_EQ(crit_calls[0].code, CRIT_READ_FAULT);
    EXPECT_EQ(crit_calls[0].device, 4);

    crit_calls.clear();
    fault_reset();
    fault_inject(FaultOp::write, EIO, 1);
    DosFile* out = dos_fopen("E:OUT.BIN", "wb");
    ASSERT_NE(out, nullptr);
    // Plain char may be signed, and a negative value would never equal the 0 to 255 that dos_fputc
    // returns.
    for (char c : bytes) ASSERT_EQ(dos_fputc(static_cast<unsigned char>(c), out), static_cast<unsigned char>(c));
    EXPECT_EQ(dos_fclose(out), 0);
    EXPECT_EQ(slurp(dir / "OUT.BIN"), bytes);
    ASSERT_EQ(crit_calls.size(), 1u);
    EXPECT_EQ(crit_calls[0].code, CRIT_WRITE_FAULT);

    // Abort: the read ends there.
    crit_calls.clear();
    fault_reset();
    // A count of -1 makes every read fail, so a second attempt at the disk would fail and ask
    // again.
    fault_inject(FaultOp::read, EIO, 1, -1);
    answer_retry = false;
    DosFile* f = dos_fopen("E:IN.BIN", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fgetc(f), EOF);
    EXPECT_EQ(errno, 2);
    EXPECT_EQ(dos_fgetc(f), EOF); // no second question for the same file
    dos_fclose(f);
    EXPECT_EQ(crit_calls.size(), 1u);

    crit_calls.clear();
    fault_reset();
    fault_inject(FaultOp::write, EIO, 1, -1);
    out = dos_fopen("E:OUT.BIN", "wb");
    ASSERT_NE(out, nullptr);
    int failed_at = -1;
    for (int i = 0; i < 200000 && failed_at < 0; ++i) {
        if (dos_fputc('x', out) == EOF) failed_at = i;
    }
    // Bytes 0 to 65535 fit in the buffer; the byte with index 65536 needs room, and the flush it
    // forces fails.
    EXPECT_EQ(failed_at, 65536); // the first buffer's flush
    EXPECT_EQ(dos_fputc('x', out), EOF);
    EXPECT_EQ(dos_fclose(out), EOF);
    EXPECT_EQ(errno, 2);
    // Neither the refused byte nor the close asked again after the abort.
    EXPECT_EQ(crit_calls.size(), 1u);
}

TEST_F(DosFileTest, InjectedOpenFailureAndBadMode) {
    write(dir / "ro.bin", "x");
    fault_inject(FaultOp::open, EACCES);
    EXPECT_EQ(dos_fopen((dir / "ro.bin").c_str(), "wb"), nullptr);
    EXPECT_STREQ(std::strerror(errno), "Permission denied");
    // The injected failure must strike before "wb" truncates anything.
    EXPECT_EQ(slurp(dir / "ro.bin"), "x"); // not emptied
    // The single fault is used up and the file exists, so EINVAL can only come from the mode.
    EXPECT_EQ(dos_fopen((dir / "ro.bin").c_str(), "r+"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
