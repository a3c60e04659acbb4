/*
 * Checks the DOS directory search from the outside: mask rules on plain strings, then searches
 * over real files in a scratch directory. The fixture's helpers create the files and run a search
 * to its end, and tests that use a drive letter point DRIVE_E at a directory before they search.
 * Expected values come either from literals or from a second route, such as the host's own
 * directory listing or the name resolver. The last test covers a drive whose directory is gone,
 * where the critical-error handler has its say.
 */
#include "pc/crit_hook.h"
#include "pc/dos_find.h"
#include "pc/linux/dos_name.h"
#include "testing/file_time.h"
#include "testing/pc_state.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DosFindTest : public ::testing::Test {
protected:
    // Must stay above dir, which is initialised from it: members are built in order of
    // declaration.
    TempDir scratch{"dosfind"};
    const fs::path dir = scratch.path;
    void SetUp() override { pc_state_reset(); }
    void TearDown() override { pc_state_reset(); }
    // The temporary stream closes at the end of the statement, so the full size is on disk before
    // a search looks. A name may contain a subdirectory, but that must already exist.
    void touch(const std::string& name, size_t size = 0) {
        std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
    }
    // The names the search gives, sorted for comparison.
    static std::vector<std::string> names(const std::string& mask, int attrib = 0) {
        std::vector<std::string> out;
        FindBlock fb;
        for (int r = find_first(mask.c_str(), &fb, attrib); r == 0; r = find_next(&fb)) {
            out.push_back(fb.name);
        }
        // Both an empty search and an exhausted one must end with ENOENT, so a failure for another
        // reason is not taken for an empty list.
        EXPECT_EQ(errno, ENOENT);
        std::sort(out.begin(), out.end());
        return out;
    }
};

using Names = std::vector<std::string>;

// Both strings become 11 blank-padded places. In "*A.TXT" the star fills all eight name places, so
// the A is dropped and ZZZ.TXT matches. "A?.C" takes A.C because ? accepts a blank, while "*"
// leaves the extension blank and so refuses A.TXT.
TEST(MaskMatch, ClassicRule) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},   {"*.*", "A.TXT", true},      {"*", "README", true},
        {"*", "A.TXT", false},     {"*.", "README", true},      {"*.TXT", "a.txt", true},
        {"*.TXT", "A.TX", false},  {"B*.TX?", "BOOK.TXT", true}, {"B*.TX?", "B.TX", true},
        {"B*.TX?", "ABOOK.TXT", false}, {"?.C", "A.C", true},   {"?.C", "AB.C", false},
        {"?.C", "A.CC", false},    {"A?.C", "A.C", true},       {"*A.TXT", "ZZZ.TXT", true},
        {".TXT", "A.TXT", false},  {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
        {"READ*.*", "readme.1st", true}, {"????????.???", "ABCDEFGH.IJK", true},
        {"", "A", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mask_match(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST_F(DosFindTest, ListsNormal83FilesInUpperCase) {
    for (const char* n : {"readme.txt", "Book.Txt", "b.tx", "a.c", "ab.c", "noext", ".hidden",
                          "longfilename.txt", "two.dots.x"}) {
        touch(n);
    }
    fs::create_directory(dir / "subdir");
    fs::create_directory(dir / "sub.txt");
    setenv("DRIVE_E", dir.c_str(), 1);
    const std::string d = dir.string() + "/";
    // "E:*.*" has no separator, so the directory part is "E:" and resolves to the drive's root.
    // "E:\" leaves no file mask and fails before any directory is read.
    struct Case {
        std::string mask;
        Names found;
    } cases[] = {
        {d + "*.*", {"A.C", "AB.C", "B.TX", "BOOK.TXT", "NOEXT", "README.TXT"}},
        {"E:*.*", {"A.C", "AB.C", "B.TX", "BOOK.TXT", "NOEXT", "README.TXT"}},
        {"e:\\b*.tx?", {"B.TX", "BOOK.TXT"}},
        {"E:?.C", {"A.C"}},
        {"E:*", {"NOEXT"}},
        {"E:*.TXT", {"BOOK.TXT", "README.TXT"}},
        {"E:.TXT", {}},
        {"E:\\NOSUCH\\*.*", {}},
        {"E:\\", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.mask), c.found) << c.mask;
    // Attribute 0x10 adds directories to the plain files; it does not limit the search to them.
    EXPECT_EQ(names("E:S*.*", 0x10), (Names{"SUB.TXT", "SUBDIR"}));
}

TEST_F(DosFindTest, EntryFields) {
    touch("stamp.bin", 1234);
    ASSERT_TRUE(set_file_time((dir / "stamp.bin").string(), "1993-03-05 09:05:08"));

    FindBlock fb;
    ASSERT_EQ(find_first((dir.string() + "\\STAMP.BIN").c_str(), &fb, 0), 0);
    EXPECT_STREQ(fb.name, "STAMP.BIN");
    // Seconds are stored halved, so 8 becomes 4; the year below counts from 1980, so 1993 becomes
    // 13.
    EXPECT_EQ(fb.time, 9 << 11 | 5 << 5 | 4);
    EXPECT_EQ(fb.date, 13 << 9 | 3 << 5 | 5);
    EXPECT_EQ(fb.size, 1234);
    EXPECT_EQ(fb.attrib, 0x20); // as root every file is writable
    EXPECT_EQ(find_next(&fb), -1);

    // Before 1980 there is no FAT date: the first one stands in.
    ASSERT_TRUE(set_file_time((dir / "stamp.bin").string(), "1970-03-05 09:05:08"));
    ASSERT_EQ(find_first((dir.string() + "/*.BIN").c_str(), &fb, 0), 0);
    EXPECT_EQ(fb.date, 1 << 5 | 1);
    EXPECT_EQ(fb.time, 0);
}

TEST_F(DosFindTest, ManyFilesInDirectoryOrderAcrossBatches) {
    // At 16 hits a batch, 300 files take 19 batches. A wrong skip count between them would lose or
    // repeat a name.
    for (int i = 0; i < 300; ++i) touch("F" + std::to_string(i) + ".DAT");
    // A name that fails the mask still counts as read, so the skip count has to follow entries,
    // not hits.
    touch("other.txt");
    std::vector<std::string> host_order;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.size() > 4 && n.substr(n.size() - 4) == ".DAT") host_order.push_back(n);
    }
    std::vector<std::string> found;
    FindBlock fb;
    for (int r = find_first((dir.string() + "/*.DAT").c_str(), &fb, 0); r == 0; r = find_next(&fb)) {
        found.push_back(fb.name);
    }
    // Compared unsorted on purpose, since the order is part of what is checked.
    EXPECT_EQ(found, host_order);
    // A search given up halfway holds nothing that needs freeing; a new one starts afresh.
    ASSERT_EQ(find_first((dir.string() + "/*.DAT").c_str(), &fb, 0), 0);
    EXPECT_EQ(fb.name, found[0]);
}

// Names that differ only in case are one DOS name: one row, and its details
// are those of the file an open of that name reaches.
TEST_F(DosFindTest, NamesDifferingOnlyInCaseAreOneRow) {
    struct Case {
        std::string sub;
        std::vector<std::pair<std::string, size_t>> files;
    } cases[] = {
        {"all", {{"readme.txt", 1}, {"README.TXT", 2}, {"ReadMe.Txt", 3}, {"other", 4}}},
        {"mixed", {{"readme.txt", 1}, {"ReadMe.Txt", 3}, {"other", 4}}},
        {"one", {{"readme.txt", 1}, {"other", 4}}},
    };
    for (const Case& c : cases) {
        fs::create_directory(dir / c.sub);
        for (const auto& [name, size] : c.files)
            std::ofstream(dir / c.sub / name, std::ios::binary) << std::string(size, 'x');
        setenv("DRIVE_E", (dir / c.sub).c_str(), 1);
        DosName reached;
        ASSERT_EQ(dos_resolve_name("E:README.TXT", reached), 0);
        std::vector<std::pair<std::string, int32_t>> rows;
        FindBlock fb;
        for (int r = find_first("E:*.*", &fb, 0); r == 0; r = find_next(&fb)) rows.emplace_back(fb.name, fb.size);
        std::sort(rows.begin(), rows.end());
        using Rows = std::vector<std::pair<std::string, int32_t>>;
        // In "mixed" no file has the exact upper-case name, so the directory's order decides which
        // one is reached. The expected size is therefore read from the resolved path, not written
        // as 1 or 3.
        EXPECT_EQ(rows, (Rows{{"OTHER", 4}, {"README.TXT", static_cast<int32_t>(fs::file_size(reached.path))}}))
            << c.sub;
        if (c.sub == "all") {
            EXPECT_EQ(rows.at(1).second, 2) << "the name as written wins";
        }
    }
}

// The search of "E:\..\" stays on the drive, as an open does.
TEST_F(DosFindTest, DotDotAtTheDrivesRootListsTheRoot) {
    fs::create_directory(dir / "drive");
    // Lies one level above the drive's root, so it would show up in the lists if ".." climbed out.
    touch("outside.txt");
    touch("drive/inside.txt");
    setenv("DRIVE_E", (dir / "drive").c_str(), 1);
    EXPECT_EQ(names("E:\\..\\*.*"), (Names{"INSIDE.TXT"}));
    EXPECT_EQ(names("E:..\\..\\*.TXT"), (Names{"INSIDE.TXT"}));
}

// Has to give up: a request to retry would send the resolver round its loop again, and the
// directory stays missing.
int abort_handler(uint16_t, uint16_t, void*) {
    crit_hook_return_to_program(2);
    return 0;
}

TEST_F(DosFindTest, MissingDriveDirectoryIsDriveNotReady) {
    setenv("DRIVE_E", (dir / "gone").c_str(), 1);
    crit_hook_install(abort_handler);
    FindBlock fb;
    // Cleared so that the 2 expected below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(find_first("E:*.*", &fb, 0), -1);
    EXPECT_EQ(errno, 2);
}

} // namespace
