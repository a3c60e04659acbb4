// rootsort on a real FAT12 floppy image made by mkfs.fat and filled and
// pruned with mtools: afterwards fsck.fat has nothing to mend and mdir lists
// what is left in sorted order, long names gone, contents intact.
#include "floppy_image.h"
#include "testing/find_tool.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace test_floppy;

namespace {


struct Shell {
    // Exit code of the command, or -1 when it did not exit normally.
    int status;
    std::string output;
};

// Each call overwrites out_file, so calls sharing one must not overlap. Error output goes into the
// same text, which lets a failed expectation show it.
Shell sh(const std::string& command, const std::string& out_file) {
    int rc = std::system((command + " >" + out_file + " 2>&1").c_str());
    Bytes out = read_file(out_file);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, std::string(out.begin(), out.end())};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);)
        if (!l.empty()) v.push_back(l);
    return v;
}

TEST(RootsortOnMtoolsImage, LeavesAHealthySortedDirectory) {
    std::map<std::string, std::string> tool;
    for (const char* name : {"mkfs.fat", "fsck.fat", "mcopy", "mdel", "mdir", "mmd", "mtype"}) {
        tool[name] = find_tool(name);
        if (tool[name].empty()) GTEST_SKIP() << name << " is not installed";
    }
    ScratchDir scratch;
    const std::string root = scratch.path;
    ASSERT_FALSE(root.empty());
    const std::string img = root + "/floppy.img", out = root + "/out";
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // A failed command is recorded but the test goes on: gtest's ASSERT macros need a function
    // returning void, and this one returns the output.
    auto run = [&](const std::string& cmd) {
        Shell r = sh(cmd, out);
        EXPECT_EQ(r.status, 0) << cmd << "\n" << r.output;
        return r;
    };
    // mkfs.fat counts in blocks of 1024 bytes: 1440 of them are 2880 sectors of 512.
    run(tool["mkfs.fat"] + " -C -n SORTTEST '" + img + "' 1440");
    {
        Bytes boot = read_file(img);
        // The layout check reads a whole sector, so a shorter file has to stop the test first.
        ASSERT_GE(boot.size(), 512u);
        ASSERT_TRUE(is_1440k_boot_sector(boot.data())) << "mkfs.fat made another layout";
    }
    // Files in no order, one with a long name, a subdirectory; then two deleted.
    const char* names[] = {"ZEBRA.TXT", "apple.txt", "Long Name File.txt", "MIDDLE.DAT",
                           "0START.BIN", "B.TXT", "QUEUE.LOG"};
    // Each file holds its own name as contents, so an entry that ended up with another file's
    // clusters shows when it is read back.
    for (const char* name : names) {
        std::string body = root + "/body";
        write_file(body, Bytes(name, name + strlen(name)));
        run(tool["mcopy"] + " -i '" + img + "' '" + body + "' '::" + name + "'");
    }
    run(tool["mmd"] + " -i '" + img + "' ::SUBDIR");
    // body still holds what the loop wrote last, "QUEUE.LOG", and so does INNER.TXT.
    run(tool["mcopy"] + " -i '" + img + "' '" + root + "/body' ::SUBDIR/INNER.TXT");
    run(tool["mdel"] + " -i '" + img + "' ::B.TXT ::MIDDLE.DAT");
    const std::string mdir = tool["mdir"] + " -b -i '" + img + "' ::";
    const std::vector<std::string> before = lines(run(mdir).output);
    // Order of the stored 8.3 names: '0' (0x30) comes before the letters, and apple.txt sorts as
    // APPLE because the entry keeps it in upper case. The long name's file is listed by its short
    // alias, its long-name slots being cleared.
    const std::vector<std::string> sorted = {"::/0START.BIN", "::/apple.txt", "::/LONGNA~1.TXT",
                                             "::/QUEUE.LOG",  "::/SUBDIR/",   "::/ZEBRA.TXT"};
    ASSERT_NE(before, sorted) << "the directory was sorted already";

    RunOutcome sorter = run_rootsort(img.c_str(), out);
    EXPECT_EQ(sorter.status, 0);
    EXPECT_EQ(sorter.output, "");

    // With -n fsck.fat only reports, so the image read below is still as rootsort left it.
    Shell fsck = run(tool["fsck.fat"] + " -n '" + img + "'");
    // A run without complaints prints two lines, the version and the file and cluster totals; a
    // complaint adds more.
    EXPECT_EQ(lines(fsck.output).size(), 2u) << "fsck.fat found something:\n" << fsck.output;
    EXPECT_EQ(lines(run(mdir).output), sorted);
    EXPECT_EQ(run(tool["mtype"] + " -i '" + img + "' ::0START.BIN").output, "0START.BIN");
    EXPECT_EQ(run(tool["mtype"] + " -i '" + img + "' ::LONGNA~1.TXT").output, "Long Name File.txt");
    // Reached through SUBDIR's moved entry, which must still lead to the subdirectory's own
    // clusters.
    EXPECT_EQ(run(tool["mtype"] + " -i '" + img + "' ::SUBDIR/INNER.TXT").output, "QUEUE.LOG");
}

} // namespace
