/*
 * Exercises the DOS file calls on scratch files, host devices and kernel file systems, both with
 * the real outcome and with injected faults. The fixture installs a critical-error handler that
 * logs its calls and answers Retry or abort as the test has chosen, so a test sets that answer
 * before the call that may fail. The block fixture runs each fault plan byte by byte first and
 * takes the data, errors and number of system calls as the reference for every block size. Fault
 * counters and the log of handler calls carry over within a test, so a test with several phases
 * clears them between phases.
 */
#include "pc/crit_hook.h"
#include "pc/dos_file.h"
#include "pc/linux/fault.h"
#include "testing/pc_state.h"
#include "testing/pc_test_fifo.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// One question put to the handler, kept as received. The device counts drives from A: as 0, so E:
// shows up as 4.
struct CritCall {
    uint16_t code;
    uint16_t device;
};
// At file scope because the handler is a plain function with no fixture at hand. SetUp empties it
// for each test.
std::vector<CritCall> crit_calls;
// What the recording handler does: before answering Retry, runs the repair.
bool answer_retry = true;
// Null means that Retry repairs nothing, which is enough when an injected fault passes by itself.
void (*repair)() = nullptr;

// Returning 1 asks for the failed operation again. For an abort the 2 is handed over before
// returning 0, and the tests find it in errno after the failed call. A lasting I/O error needs the
// abort answer, because device_call goes round again for as long as it is told to retry.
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
    // Declared before dir, which is initialised from its path.
    TempDir scratch{"dosfile"};
    const fs::path dir = scratch.path;
    void SetUp() override {
        pc_state_reset();
        crit_calls.clear();
        answer_retry = true;
        repair = nullptr;
        crit_hook_install(recording_handler);
    }
    void TearDown() override { pc_state_reset(); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // test opens the file.
    void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Reads past the DOS layer, so a fault in dos_fgetc cannot hide what dos_fputc left on the
    // disk. A file that cannot be opened gives an empty string.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Stops at the first EOF, be it the end of the file, a byte 26 in text mode or a failed read;
    // callers that must tell these apart check errno or the handler's log.
    static std::string read_all(DosFile* f) {
        std::string s;
        for (int c; (c = dos_fgetc(f)) != EOF;) s += static_cast<char>(c);
        return s;
    }
    // A failed open comes back as its message in angle brackets, so one table column can hold
    // either the expected bytes or the expected error.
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
    write(dir / "both", "lower");
    // E: stands for this directory from here on; the drive is looked up through the environment
    // variable of its letter.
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
    // A missing file, a missing subdirectory and a letter without a drive are plain errors to the
    // program; the handler is not asked.
    EXPECT_TRUE(crit_calls.empty());
}

// Two cases of a name opened for writing: OUT finds the directory out while New.Bin, which matches
// nothing, is created as typed; OLD.BIN matches old.bin, so that file is emptied and no second one
// appears beside it.
TEST_F(DosFileTest, NewFileKeepsTypedNameInCaseResolvedDirectory) {
    fs::create_directories(dir / "out");
    write(dir / "old.bin", "old contents");
    setenv("DRIVE_E", dir.c_str(), 1);
    for (const char* name : {"E:\\OUT\\New.Bin", "E:OLD.BIN"}) {
        DosFile* f = dos_fopen(name, "wb");
        ASSERT_NE(f, nullptr) << name;
        // Binary mode, so the line feed stays one byte; in text mode the file would hold a
        // carriage return before it.
        for (char c : std::string("xy\n")) EXPECT_EQ(dos_fputc(c, f), c);
        EXPECT_EQ(dos_fclose(f), 0);
    }
    EXPECT_EQ(slurp(dir / "out" / "New.Bin"), "xy\n");
    EXPECT_EQ(slurp(dir / "old.bin"), "xy\n"); // the existing file, emptied
    EXPECT_FALSE(fs::exists(dir / "OLD.BIN"));
}

// At file scope because repair is a plain function pointer and cannot capture the test's
// directory.
fs::path repair_dir;
void make_repair_dir() { fs::create_directories(repair_dir); }

TEST_F(DosFileTest, MissingDriveDirectoryIsDriveNotReady) {
    repair_dir = dir / "floppy";
    // The variable is set but the directory does not exist yet: the drive is known and has no disk
    // in it.
    setenv("DRIVE_E", repair_dir.c_str(), 1);

    answer_retry = false;
    errno = 0;
    EXPECT_EQ(dos_fopen("E:DATA.BIN", "rb"), nullptr);
    // The 2 is the one the handler handed over when it aborted.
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
    // One question is enough: the directory exists by the time Retry is answered, so the second
    // attempt goes through.
    EXPECT_EQ(crit_calls.size(), 1u);
    EXPECT_TRUE(fs::exists(repair_dir / "DATA.BIN"));
}

TEST_F(DosFileTest, TextModeDropsCarriageReturnsAndEndsAtByte26) {
    const std::string bytes = std::string("a\r\nb\r\r\nc") + '\x1a' + "after";
    write(dir / "t.txt", bytes);
    // Each carriage return goes, also the doubled one before the second line feed, and nothing
    // after the byte 26 is handed out. Binary mode below gives every byte back.
    EXPECT_EQ(open_and_read((dir / "t.txt").string(), "rt"), "a\nb\nc");
    EXPECT_EQ(open_and_read((dir / "t.txt").string(), "rb"), bytes);
}

// The result is 1 for a number, 0 when the first byte after the white space starts none, and EOF
// when the input ends first. The prefix sets the base, so 0777 is 511, and 08 gives 0 and leaves
// the 8. A sign or an x once taken is not given back: 0xg gives 0 and leaves g, +-3 fails and
// leaves the minus. A number too large stops at the largest long. The literal with the byte 26 is
// split because the 8 would otherwise join the hex escape.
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
        // The value counts only when a number was read.
        if (c.result == 1) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // Shows that just one byte was looked at past the number and that it was handed back.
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
    // White space before a number is skipped, line ends included, so the four numbers may lie on
    // different lines.
    for (long& x : v) ASSERT_EQ(dos_fscanf_int(f, &x), 1);
    EXPECT_EQ(std::vector<long>(v, v + 4), (std::vector<long>{3, 0, 1, 2}));
    // Room for five characters and the terminating zero.
    char line[6];
    std::vector<std::string> got;
    while (dos_fgets(line, sizeof line, f) != nullptr) got.push_back(line);
    // The first entry is the rest of the line the numbers stood on. "first" fills the five places,
    // so its line feed comes alone; the ten letters come in two halves and a line feed; the last
    // line has none.
    EXPECT_EQ(got, (std::vector<std::string>{"\n", "first", "\n", "abcde", "fghij", "\n", "last"}));
    EXPECT_EQ(dos_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(dos_fclose(f), 0);
}

TEST_F(DosFileTest, FullDiskIsReportedByTheWriteOrTheClose) {
    // Ten bytes stay in the 65536-byte buffer, so the first system write happens in the close.
    // With 300000 the byte after a full buffer forces a write, and dos_fputc itself fails.
    for (int size : {10, 300000}) {
        fault_reset();
        // ENOSPC goes straight back to the program; only EIO is put to the critical-error handler.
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
        // Cleared so that the ENOSPC seen after the close was set by the close, which has to
        // repeat a failure that a write has reported already.
        errno = 0;
        EXPECT_EQ(dos_fclose(f), EOF) << size;
        EXPECT_EQ(errno, ENOSPC) << size;
        if (size > 100000) {
            EXPECT_GE(failed_at, 0); // a buffer's worth fills before the end
        }
        // The bytes of the failed write are lost, so the file must come out short.
        EXPECT_LT(fs::file_size(dir / "full.bin"), static_cast<uintmax_t>(size));
    }
}

TEST_F(DosFileTest, RealFullDeviceFailsTheClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    setenv("DRIVE_E", "/dev", 1);
    DosFile* f = dos_fopen("E:FULL", "wb");
    ASSERT_NE(f, nullptr);
    // Succeeds because the byte only reaches the buffer; the device refuses it when the close
    // flushes.
    EXPECT_EQ(dos_fputc('x', f), 'x');
    EXPECT_EQ(dos_fclose(f), EOF);
    EXPECT_STREQ(std::strerror(errno), "No space left on device");
}

// A FIFO is no file: its open fails at once, whichever way it is opened and
// whether or not its other end is open, where a plain open would wait for
// that other end.
TEST_F(DosFileTest, AFifoIsRefusedAtOnce) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool other_end : {false, true}) {
        // Opening a FIFO for both directions does not wait on Linux and holds a reader and a
        // writer at once. With it held, a plain open would succeed, so the refusal must come from
        // the kind of file.
        const int held = other_end ? open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        for (const char* mode : {"rb", "rt", "wb", "ab"}) {
            SCOPED_TRACE(std::string(mode) + (other_end ? ", other end open" : ""));
            DosFile* f = nullptr;
            int error = 0;
            EXPECT_TRUE(ends_in_time(fifo, [&] {
                f = dos_fopen(fifo.c_str(), mode);
                // Copied inside the lambda, before the helper can change it.
                error = errno;
            })) << "the open waited for the other end";
            EXPECT_EQ(f, nullptr);
            if (f != nullptr) dos_fclose(f);
            EXPECT_STREQ(std::strerror(error), "No such device or address");
        }
        if (held >= 0) close(held);
    }
    // The writing modes must not have put a regular file in its place.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// The devices of the host: those that answer at once open, for reading and
// for writing; a terminal and every device that could wait, or would take
// the bytes past the program's screen, is refused at the open, before a
// byte moves.
TEST_F(DosFileTest, OnlyDevicesThatNeverWaitOpen) {
    struct Case {
        const char* name; // under /dev
        bool opens;
    };
    const Case cases[] = {
        {"null", true},     {"zero", true},   {"full", true},    {"urandom", true}, {"random", true},
        {"tty", false},     {"ptmx", false},  {"console", false}, {"tty0", false},  {"kmsg", false},
        {"mem", false},     {"ttyS0", false},
    };
    setenv("DRIVE_E", "/dev", 1);
    for (const Case& c : cases) {
        // Which devices exist depends on the host; without this check the writing modes would try
        // to create the missing ones.
        if (!fs::exists(fs::path("/dev") / c.name)) continue;
        for (const char* mode : {"rb", "ab", "wt"}) {
            SCOPED_TRACE(std::string("/dev/") + c.name + ", " + mode);
            errno = 0;
            DosFile* f = dos_fopen((std::string("E:") + c.name).c_str(), mode);
            const int error = errno;
            EXPECT_EQ(f != nullptr, c.opens) << std::strerror(error);
            if (f != nullptr) {
                dos_fclose(f);
            } else if (!c.opens && error != ENOENT && error != EACCES && error != EPERM) {
                // A device that has gone or may not be opened keeps its own error; otherwise the
                // refusal must be ENXIO.
                EXPECT_STREQ(std::strerror(error), "No such device or address");
            }
        }
    }
}

// A pseudo-terminal's far end, where a read waits for a key and a write goes
// to the screen: refused, and nothing reaches it.
TEST_F(DosFileTest, ATerminalIsRefusedAndGetsNoByte) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The far end can be opened only after the grant and the unlock, so both precede its use.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // A name such as /dev/pts/3 is split: its directory becomes drive E: and the file is then E:3.
    const fs::path terminal = ptsname(master);
    setenv("DRIVE_E", terminal.parent_path().c_str(), 1);
    const std::string name = "E:" + terminal.filename().string();
    for (const char* mode : {"rb", "ab", "wb", "wt"}) {
        SCOPED_TRACE(mode);
        DosFile* f = dos_fopen(name.c_str(), mode);
        const int error = errno;
        EXPECT_EQ(f, nullptr);
        if (f != nullptr) {
            // Runs only if the terminal was opened after all; the byte then shows up in the read
            // from the master below.
            dos_fputc('\033', f);
            dos_fclose(f);
        }
        EXPECT_STREQ(std::strerror(error), "No such device or address");
    }
    // Without this the read would wait for ever when, as expected, nothing has arrived.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char got[16];
    EXPECT_LE(read(master, got, sizeof got), 0) << "bytes reached the terminal";
    close(master);
}

// A block device answers at once too: it opens.
TEST_F(DosFileTest, ABlockDeviceOpens) {
    std::string found;
    for (const auto& e : fs::directory_iterator("/dev"))
        if (e.is_block_file()) {
            found = e.path().filename().string();
            break;
        }
    // A DOS base name has at most eight characters: sda1 fits, mmcblk0p1 with nine does not.
    if (found.empty() || found.size() > 8) GTEST_SKIP() << "no block device with a DOS name here";
    setenv("DRIVE_E", "/dev", 1);
    // For reading only, since this may be a disk the host is using.
    DosFile* f = dos_fopen(("E:" + found).c_str(), "rb");
    ASSERT_NE(f, nullptr) << found << ": " << std::strerror(errno);
    EXPECT_EQ(dos_fclose(f), 0);
}

// Where a file system of the given type is mounted here, from the mount
// table; empty when it is not.
std::string mount_point_of(const std::string& type) {
    std::ifstream table("/proc/self/mounts");
    // Three fields are split at white space, then getline takes the options, so the next round
    // starts on a new line. The first mount of the type wins.
    for (std::string device, point, fs_type, rest; table >> device >> point >> fs_type && std::getline(table, rest);)
        if (fs_type == type) return point;
    return {};
}

// The first regular file at the top of a directory, by name; empty if none.
std::string first_file_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code an empty or unreadable directory gives no entries instead of an
    // exception, so the empty result of mount_point_of passes through as "no file".
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec)) names.push_back(e.path().string());
    // Directory order is unspecified; sorting makes the choice repeatable.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

// The kernel's own files look regular, but a read of one may wait for an
// event (/proc/kmsg waits for the next log line and takes it from the log):
// refused like a terminal, for reading and for writing. A regular file and
// a device that never waits, beside them, still open.
TEST_F(DosFileTest, FilesOfTheKernelsFileSystemsAreRefused) {
    write(dir / "plain.bin", "bytes");
    struct Case {
        std::string path; // empty: that file system is not mounted here
        bool opens;
    };
    const Case cases[] = {
        {"/proc/kmsg", false},
        {"/proc/self/status", false},
        {"/sys/kernel/uevent_seqnum", false},
        {first_file_in(mount_point_of("cgroup2")), false},
        {first_file_in(mount_point_of("cgroup")), false},
        {first_file_in(mount_point_of("debugfs")), false},
        {first_file_in(mount_point_of("tracefs")), false},
        {first_file_in(mount_point_of("securityfs")), false},
        {first_file_in(mount_point_of("bpf")), false},
        {(dir / "plain.bin").string(), true},
        {"/dev/null", true},
    };
    ASSERT_TRUE(fs::is_regular_file("/proc/self/status")) << "no /proc here";
    for (const Case& c : cases) {
        if (c.path.empty()) continue;
        const fs::path path(c.path);
        // Each file's own directory becomes the drive, so that the DOS name is the bare file name.
        setenv("DRIVE_E", path.parent_path().c_str(), 1);
        // Neither mode empties a file that does open.
        for (const char* mode : {"rb", "ab"}) {
            SCOPED_TRACE(c.path + ", " + mode);
            errno = 0;
            DosFile* f = dos_fopen(("E:" + path.filename().string()).c_str(), mode);
            const int error = errno;
            EXPECT_EQ(f != nullptr, c.opens) << std::strerror(error);
            if (f != nullptr) EXPECT_EQ(dos_fclose(f), 0);
            else EXPECT_STREQ(std::strerror(error), "No such device or address");
        }
    }
}

TEST_F(DosFileTest, IoErrorAsksTheHandlerAndRetryRepeatsTheTransfer) {
    // Three full buffers of 65536 bytes and 3392 more, so that a fault can hit a fill in the
    // middle of the file.
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    write(dir / "in.bin", bytes);
    setenv("DRIVE_E", dir.c_str(), 1);

    fault_inject(FaultOp::read, EIO, 2); // the second buffer fill fails once
    EXPECT_EQ(open_and_read("E:IN.BIN"), bytes);
    // One question and unchanged bytes: Retry repeated only the failed read, with nothing skipped
    // or read twice.
    ASSERT_EQ(crit_calls.size(), 1u);
    EXPECT_EQ(crit_calls[0].code, CRIT_READ_FAULT);
    EXPECT_EQ(crit_calls[0].device, 4);

    crit_calls.clear();
    fault_reset();
    fault_inject(FaultOp::write, EIO, 1);
    DosFile* out = dos_fopen("E:OUT.BIN", "wb");
    ASSERT_NE(out, nullptr);
    // dos_fputc returns the byte as unsigned, so a plain char above 127 would compare as negative
    // and never match.
    for (char c : bytes) ASSERT_EQ(dos_fputc(static_cast<unsigned char>(c), out), static_cast<unsigned char>(c));
    EXPECT_EQ(dos_fclose(out), 0);
    EXPECT_EQ(slurp(dir / "OUT.BIN"), bytes);
    ASSERT_EQ(crit_calls.size(), 1u);
    EXPECT_EQ(crit_calls[0].code, CRIT_WRITE_FAULT);

    // Abort: the read ends there.
    crit_calls.clear();
    fault_reset();
    // This fault is answered with an abort, here and in the write part below.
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
    // Bytes 0 to 65535 fill the buffer without a system write; the byte at index 65536 needs room
    // and starts the flush that fails.
    EXPECT_EQ(failed_at, 65536); // the first buffer's flush
    EXPECT_EQ(dos_fputc('x', out), EOF);
    EXPECT_EQ(dos_fclose(out), EOF);
    EXPECT_EQ(errno, 2);
    // The second dos_fputc and the close repeat the stored error without asking the handler again.
    EXPECT_EQ(crit_calls.size(), 1u);
}

TEST_F(DosFileTest, InjectedOpenFailureAndBadMode) {
    write(dir / "ro.bin", "x");
    // The fault is checked before the system open, so the emptying that "wb" brings never happens.
    fault_inject(FaultOp::open, EACCES);
    EXPECT_EQ(dos_fopen((dir / "ro.bin").c_str(), "wb"), nullptr);
    EXPECT_STREQ(std::strerror(errno), "Permission denied");
    EXPECT_EQ(slurp(dir / "ro.bin"), "x"); // not emptied
    // After the first letter only b and t are taken, so a mode for both reading and writing is
    // refused.
    EXPECT_EQ(dos_fopen((dir / "ro.bin").c_str(), "r+"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace

// Blocks against bytes: whatever the block size, the bytes, the system calls
// the disk sees and the place where a failure shows are those of the byte path.
class DosFileBlockTest : public DosFileTest {
protected:
    static constexpr size_t size = 200000;
    std::string bytes;
    void SetUp() override {
        DosFileTest::SetUp();
        bytes.resize(size);
        // The second term adds one every 256 bytes: byte 0 is 0 and byte 256 is 1. A slip by 256
        // bytes therefore shows.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 256);
        write(dir / "in.bin", bytes);
    }
    // Reads until a call comes back short; a block of 0 reads byte by byte.
    // The first `lead` bytes are read one at a time, so that the blocks start
    // with bytes the stream holds already.
    std::string read_in_blocks(size_t block, int lead = 0) {
        DosFile* f = dos_fopen((dir / "in.bin").c_str(), "rb");
        EXPECT_NE(f, nullptr);
        std::string out;
        for (int c; lead-- > 0 && (c = dos_fgetc(f)) != EOF;) out += static_cast<char>(c);
        // One more than the block, so that there is a buffer even for block 0.
        std::vector<char> buf(block + 1);
        for (;;) {
            if (block == 0) {
                int c = dos_fgetc(f);
                if (c == EOF) break;
                out += static_cast<char>(c);
                continue;
            }
            size_t got = dos_fread(buf.data(), block, f);
            out.append(buf.data(), got);
            // A short count means the end or a failed read; a file that ends exactly with a block
            // takes one more call, which returns 0.
            if (got < block) break;
        }
        // This extra call must not reach the disk either, or the caller's count of system reads
        // would differ from the byte path's.
        EXPECT_EQ(block == 0 ? 0u : dos_fread(buf.data(), block, f), 0u) << "still at the end";
        dos_fclose(f);
        return out;
    }
    // The failed call covers the bytes from failed_from up to, but not including, failed_to. A
    // failed_to of 0 means that every write call succeeded.
    struct Written {
        size_t failed_from = SIZE_MAX, failed_to = 0; // the call that failed
        int write_errno = 0, close_rc = 0, close_errno = 0;
        std::string file;
    };
    Written write_in_blocks(size_t block) {
        Written w;
        DosFile* f = dos_fopen((dir / "out.bin").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        for (size_t i = 0; i < size;) {
            size_t n = block == 0 ? 1 : std::min(block, size - i);
            bool ok = block == 0 ? dos_fputc(static_cast<unsigned char>(bytes[i]), f) != EOF
                                 : dos_fwrite(bytes.data() + i, n, f) == n;
            if (!ok) {
                w.failed_from = i;
                w.failed_to = i + n;
                w.write_errno = errno;
                break;
            }
            i += n;
        }
        // Keeps the error of the close apart from that of the write, which is saved above.
        errno = 0;
        w.close_rc = dos_fclose(f);
        w.close_errno = errno;
        w.file = slurp(dir / "out.bin");
        return w;
    }
};

// Chosen around the 65536-byte buffer: well below it, one less, equal, one more and double, then
// the whole file and a block larger than it.
const size_t blocks[] = {1, 1000, 65535, 65536, 65537, 131072, 200000, 300000};

TEST_F(DosFileBlockTest, ReadsMeetTheDiskAsBytesDo) {
    struct Plan {
        const char* what;
        int nth, times; // times 0: no fault
        std::string expect;
        int crit;
    } plans[] = {
        {"no fault", 1, 0, bytes, 0},
        {"retried", 2, 1, bytes, 1},
        {"aborted in the middle", 2, -1, bytes.substr(0, 65536), 1},
        {"aborted at the first", 1, -1, "", 1},
    };
    for (const Plan& p : plans) {
        fault_reset();
        // A fault that passes gets Retry; a lasting one has to be aborted.
        answer_retry = p.times >= 0;
        if (p.times != 0) fault_inject(FaultOp::read, EIO, p.nth, p.times);
        crit_calls.clear();
        std::string by_byte = read_in_blocks(0);
        int reads = fault_count(FaultOp::read);
        EXPECT_EQ(by_byte, p.expect) << p.what;
        for (size_t block : blocks) {
            // With three bytes taken singly the stream still holds 65533. A block of 131072 then
            // takes those first, reads 65536 straight from the disk and gets its last 3 through a
            // fresh buffer fill.
            for (int lead : {0, 3}) {
                SCOPED_TRACE(std::string(p.what) + ", block " + std::to_string(block) + " after " +
                             std::to_string(lead));
                // The counters and the fault start anew for each run, so the nth system read is
                // the same one in all of them.
                fault_reset();
                if (p.times != 0) fault_inject(FaultOp::read, EIO, p.nth, p.times);
                crit_calls.clear();
                EXPECT_EQ(read_in_blocks(block, lead), by_byte);
                EXPECT_EQ(fault_count(FaultOp::read), reads) << "the same system reads";
                EXPECT_EQ(crit_calls.size(), static_cast<size_t>(p.crit));
            }
        }
    }
}

TEST_F(DosFileBlockTest, WritesMeetTheDiskAsBytesDo) {
    // The 200000 bytes go out in four system writes: three as later bytes need room, the fourth of
    // 3392 bytes in the close. A fault at write 4 is therefore seen only by the close.
    struct Plan {
        int error, nth, times; // error 0: no fault
    } plans[] = {{0, 1, 0}, {ENOSPC, 1, 1}, {ENOSPC, 2, -1}, {ENOSPC, 4, -1}, {EIO, 2, 1}};
    for (const Plan& p : plans) {
        fault_reset();
        answer_retry = false;
        if (p.error != 0) fault_inject(FaultOp::write, p.error, p.nth, p.times);
        Written by_byte = write_in_blocks(0);
        int writes = fault_count(FaultOp::write);
        for (size_t block : blocks) {
            SCOPED_TRACE("fault " + std::to_string(p.error) + " at write " + std::to_string(p.nth) +
                         ", block " + std::to_string(block));
            fault_reset();
            if (p.error != 0) fault_inject(FaultOp::write, p.error, p.nth, p.times);
            Written w = write_in_blocks(block);
            EXPECT_EQ(w.file, by_byte.file);
            EXPECT_EQ(fault_count(FaultOp::write), writes) << "the same system writes";
            // The block that fails holds the byte at which the byte path failed.
            if (by_byte.failed_to == 0) {
                // The fault fell in the close, or there was none, so no block may report it early.
                EXPECT_EQ(w.failed_to, 0u);
            } else {
                // For a fault at write 2 the byte path fails at byte 131072; with blocks of 1000
                // the failing call is the one from 131000 to 132000.
                EXPECT_LE(w.failed_from, by_byte.failed_from);
                EXPECT_GT(w.failed_to, by_byte.failed_from);
                EXPECT_EQ(w.write_errno, by_byte.write_errno);
            }
            EXPECT_EQ(w.close_rc, by_byte.close_rc);
            EXPECT_EQ(w.close_errno, by_byte.close_errno);
        }
    }
}

TEST_F(DosFileBlockTest, AfterAFailedWriteTheStreamTakesNothing) {
    fault_inject(FaultOp::write, ENOSPC, 1, -1);
    DosFile* f = dos_fopen((dir / "out.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fwrite(bytes.data(), 65536, f), 65536u) << "a full buffer waits for the next byte";
    // The first of these bytes forces out the full buffer, and that write fails.
    EXPECT_LT(dos_fwrite(bytes.data(), 10, f), 10u);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dos_fwrite(bytes.data(), 10, f), 0u);
    EXPECT_EQ(dos_fclose(f), EOF);
    // The later block and the close answer from the stored error, without another system write.
    EXPECT_EQ(fault_count(FaultOp::write), 1);
}

TEST_F(DosFileBlockTest, TextModeBlocks) {
    write(dir / "t.txt", std::string("a\r\nb\r\r\nc") + '\x1a' + "after");
    DosFile* f = dos_fopen((dir / "t.txt").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    char buf[16];
    // Counts bytes after the text rules: four bytes of the file are used up for these three.
    ASSERT_EQ(dos_fread(buf, 3, f), 3u);
    EXPECT_EQ(std::string(buf, 3), "a\nb");
    EXPECT_EQ(dos_fread(buf, sizeof buf, f), 2u) << "the byte 26 ends it";
    EXPECT_EQ(std::string(buf, 2), "\nc");
    EXPECT_EQ(dos_fread(buf, sizeof buf, f), 0u);
    dos_fclose(f);

    // A number read hands back the byte after it; the block starts with it.
    write(dir / "n.txt", "12xyz");
    f = dos_fopen((dir / "n.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    long v = 0;
    ASSERT_EQ(dos_fscanf_int(f, &v), 1);
    // The x is still pending from the number, so even this binary read goes byte by byte and hands
    // it out first.
    EXPECT_EQ(dos_fread(buf, sizeof buf, f), 3u);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    dos_fclose(f);

    f = dos_fopen((dir / "t.out").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    // The count is of the program's bytes: 4, although 6 reach the file.
    EXPECT_EQ(dos_fwrite("a\nb\n", 4, f), 4u);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(slurp(dir / "t.out"), "a\r\nb\r\n");
}
