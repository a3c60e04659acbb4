/*
 * Runs the DOS path functions over tables of inputs and expected results. Splitting is checked for
 * its parts, flags and cuts, joining for the separators it adds and its limit of 80 characters;
 * the two are then chained to show that a path within the limits comes back unchanged. The name
 * rule is tried on single names first, then on the last part of whole paths. A failed row does not
 * stop the loop, so the rows after it are still tried.
 */
#include "pc/path_split.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathSplit, Table) {
    struct Case {
        std::string path;
        const char* drive;
        std::string dir;
        const char* name;
        const char* ext;
        int flags;
    } cases[] = {
        {"BIN_FILE", "", "", "BIN_FILE", "", FILENAME},
        {"   a:\\dir\\file.txt", "a:", "\\dir\\", "file", ".txt", DRIVE | DIRECTORY | FILENAME | EXTENSION},
        {"C:/one\\two/*.*", "C:", "/one\\two/", "*", ".*", DRIVE | DIRECTORY | FILENAME | EXTENSION | WILDCARDS},
        {"E:", "E:", "", "", "", DRIVE},
        {"\\DIR", "", "\\", "DIR", "", DIRECTORY | FILENAME}, // no closing slash: a base name
        {"DIR\\", "", "DIR\\", "", "", DIRECTORY},
        {"ABCDEFGHIJK.LMNOP", "", "", "ABCDEFGH", ".LMN", FILENAME | EXTENSION},
        {"a.b.c", "", "", "a.b", ".c", FILENAME | EXTENSION},
        {"NAME.", "", "", "NAME", ".", FILENAME | EXTENSION},
        {".txt", "", "", "", ".txt", EXTENSION},
        {"..", "", "..", "", "", DIRECTORY},
        {"A:\\SUB\\..", "A:", "\\SUB\\..", "", "", DRIVE | DIRECTORY},
        {"F?LE", "", "", "F?LE", "", FILENAME | WILDCARDS},
        {"", "", "", "", "", 0},
        {"     ", "", "", "", "", 0},
        {"\\" + std::string(70, 'd') + "\\x.y", "", "\\" + std::string(64, 'd'), "x", ".y",
         DIRECTORY | FILENAME | EXTENSION},
        // Only 80 characters are looked at: the extension lies beyond them.
        {"  " + std::string(80, 'd') + "\\ab.cde", "", "", "dddddddd", "", FILENAME},
        {std::string(78, 'd') + "\\ab.cde", "", std::string(65, 'd'), "a", "", DIRECTORY | FILENAME},
    };
    for (const Case& c : cases) {
        // The buffers have the exact sizes fnsplit assumes and start out unset, so an absent part
        // relies on fnsplit writing an empty string. Of 11 letters before the dot, 8 are kept and
        // the zero takes the ninth byte.
        char drive[path_drive_size], dir[path_dir_size], name[path_name_size], ext[path_ext_size];
        EXPECT_EQ(fnsplit(c.path.c_str(), drive, dir, name, ext), c.flags) << c.path;
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_EQ(std::string(dir), c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Null buffers skip the copying alone: the flags come from the parts as found, before any is
    // written.
    EXPECT_EQ(fnsplit("A:\\X.Y", nullptr, nullptr, nullptr, nullptr), DRIVE | DIRECTORY | FILENAME | EXTENSION);
}

TEST(PathMerge, Table) {
    struct Case {
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
        const char* path;
    } cases[] = {
        {"a:", "\\DIR", "*", ".*", "a:\\DIR\\*.*"},
        {"A", "/dir/", "F", ".X", "A:/dir/F.X"},
        {"", "DIR\\", "BIN_FILE", "", "DIR\\BIN_FILE"},
        {nullptr, nullptr, "BIN_FILE", nullptr, "BIN_FILE"},
        {"C:", nullptr, nullptr, nullptr, "C:"},
        {"", "", "NAME", "TXT", "NAMETXT"}, // the extension as it is
    };
    for (const Case& c : cases) {
        char path[path_max + 1];
        // Only the first character of the drive is used and the colon is added, so "A" and "a:"
        // both work; "\DIR" gains a separator, "/dir/" keeps its own.
        fnmerge(path, c.drive, c.dir, c.name, c.ext);
        EXPECT_STREQ(path, c.path);
    }
    // Parts longer than any split gives: the result still fits 80 characters.
    std::string long_dir(200, 'd');
    char path[path_max + 1];
    // The joined text is 2 + 200 + 1 + 1 + 2 = 206 characters before the cut, so the 78 after "A:"
    // all come from the directory.
    fnmerge(path, "A:", long_dir.c_str(), "N", ".E");
    EXPECT_EQ(std::string(path), "A:" + std::string(78, 'd'));
}

TEST(PathSplit, MergeOfSplitGivesThePathBack) {
    // The round trip needs paths without leading blanks whose parts fit their buffers. "C:*.*" has
    // no directory, so no separator may appear after the colon.
    for (const char* p : {"A:\\DIR\\SUB\\FILE.TXT", "B:/x/y.z", "NAME", "\\ROOT.C", "C:*.*"}) {
        char drive[path_drive_size], dir[path_dir_size], name[path_name_size], ext[path_ext_size];
        fnsplit(p, drive, dir, name, ext);
        char path[path_max + 1];
        fnmerge(path, drive, dir, name, ext);
        EXPECT_STREQ(path, p);
    }
}

TEST(Fits83, HostNamesThatADosDirectoryCouldHold) {
    struct Case {
        const char* name;
        bool fits;
    } cases[] = {
        {"A", true},          {"abcdefgh.txt", true}, {"ABCDEFGHI", false}, {"A.TEXT", false},
        {".profile", false},  {"a.b.c", false},       {"a.", false},        {"", false},
        {"my file", false},   {"a+b.c", false},       {"\xc3\xa9.txt", false}, {"_-~!.$", true},
    };
    // A dot needs a base before it and 1 to 3 characters after it: ".profile" fails at its first
    // character, "a." at the end with a count of 0, "a.b.c" at the second dot.
    for (const Case& c : cases) EXPECT_EQ(fits_83(c.name), c.fits) << c.name;
}

// The file name of a path, after any drive and directories, is held to the
// same rule: what the file browser lists is what an export may make.
TEST(PathNameFits83, ExportNames) {
    struct Case {
        std::string path;
        bool fits;
    } cases[] = {
        {"BIN_FILE", true},
        {"C:\\SOME DIR\\long directory name\\OUT.BIN", true}, // directories are not judged
        {"A:OUT.BIN", true},
        {"/dev/null", true},
        {"NUL", true},
        {"ABCDEFGH.IJK", true},
        {"OUT*.BIN", false},
        {"OUT?", false},
        {"DIR\\A*", false},
        {"OUT\x01.BIN", false},
        {"OUT\x1b[2J", false},
        {"OUT\x7f", false},
        {"OUT.BIN ", false},
        {"OUT ", false},
        {"ABCDEFGHI", false},
        {"ABCDEFGH.IJKL", false},
        {"C:\\DIR\\LONGFILENAME.TXT", false},
        {"A.B.C", false},
        {"OUT.", false},
        {".HIDDEN", false},
        {"MY FILE", false},
        {"A+B", false},
        {"C:", false},
        {"DIR\\", false},
        {"", false},
    };
    // "C:" and "DIR\" leave an empty name once drive and directories are passed, and a name
    // without a base is refused.
    for (const Case& c : cases) EXPECT_EQ(path_name_fits_83(c.path.c_str()), c.fits) << c.path;
    EXPECT_FALSE(path_name_fits_83(nullptr));
}

} // namespace
