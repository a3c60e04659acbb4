// The FreeDOS package TRELVOX.ZIP installed as FreeDOS's package managers
// install one: its folders unpacked under C:\FDOS (on the host, with unzip
// and mtools, since the FreeDOS boot floppy has no unzip), C:\FDOS\BIN on
// the path; TRELVOX started from another directory shows its splash and
// finds its help text beside itself.
#include "testing/dos/dos_fixture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

class PackageDos : public DosTest {
  protected:
    std::string package = std::string(TRELVOX_DOS_BUILD_DIR) + "/TRELVOX.ZIP";

    // Why the package cannot be made or unpacked here, or nullptr.
    static const char* skipped() {
        if (find_tool("zip").empty()) return "zip is not installed (the build makes no package)";
        if (find_tool("unzip").empty()) return "unzip is not installed";
        return nullptr;
    }
};

TEST_F(PackageDos, HoldsTheLayoutAndTheDescription) {
    if (skipped()) GTEST_SKIP() << skipped();
    ASSERT_TRUE(std::ifstream(package).good()) << "the build made no " << package;
    std::string listing;
    ASSERT_EQ(run_command(find_tool("unzip") + " -Z1 '" + package + "' | grep -v '/$' | sort", &listing), 0);
    EXPECT_EQ(listing, "APPINFO/TRELVOX.LSM\nBIN/ROOTSORT.COM\nBIN/TRELVOX.COM\nBIN/TVHELP.TXT\n"
                       "DOC/TRELVOX/CHANGES.TXT\nDOC/TRELVOX/LICENSE.TXT\nDOC/TRELVOX/TRELVOX.TXT\n");
    // Zipped as FreeDOS asks (zip -9 -r -k): each entry made on FAT, each
    // file deflated at the highest level.
    std::string entries;
    ASSERT_EQ(run_command(find_tool("unzip") + " -Z '" + package + "' | grep -E '^[d-]'", &entries), 0);
    std::istringstream rows(entries);
    for (std::string row; std::getline(rows, row);) {
        EXPECT_NE(row.find(" fat "), std::string::npos) << row;
        if (row[0] == '-') {
            EXPECT_NE(row.find(" defX "), std::string::npos) << row;
        }
    }
    std::string lsm;
    ASSERT_EQ(run_command(find_tool("unzip") + " -p '" + package + "' APPINFO/TRELVOX.LSM", &lsm), 0);
    // Each line ended by CR LF, the fields in their order.
    std::string fields;
    for (size_t at = 0; at < lsm.size();) {
        const size_t end = lsm.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        const std::string line = lsm.substr(at, end - at);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        if (!line.empty() && line[0] != ' ') fields += line.substr(0, line.find(':')) + ",";
        if (line.rfind("Version:", 0) == 0) {
            EXPECT_NE(line.find("1.0.0"), std::string::npos) << line;
        }
        if (line.rfind("Platforms:", 0) == 0) {
            EXPECT_NE(line.find("DOS"), std::string::npos) << line;
        }
        if (line.rfind("Primary-site:", 0) == 0) {
            EXPECT_EQ(line, "Primary-site:");
        }
        if (line.rfind("Copying-policy:", 0) == 0) {
            EXPECT_EQ(line, "Copying-policy: MIT");
        }
        at = end + 2;
    }
    EXPECT_EQ(fields, "Begin3,Title,Version,Entered-date,Description,Keywords,Author,Maintained-by,"
                      "Primary-site,Platforms,Copying-policy,End,");
    std::string licence;
    ASSERT_EQ(run_command(find_tool("unzip") + " -p '" + package + "' DOC/TRELVOX/LICENSE.TXT", &licence), 0);
    EXPECT_NE(licence.find("MIT License\r\n\r\nCopyright (c) 2026 the trelvox authors\r\n"), std::string::npos)
        << licence;
}

// The package's text is a DOS text of its own: CR LF, lines of at most 78
// columns, the DOS prompt's commands, and no word that only means something
// on Linux.
TEST_F(PackageDos, TextIsWrittenForDos) {
    if (skipped()) GTEST_SKIP() << skipped();
    std::string doc;
    ASSERT_EQ(run_command(find_tool("unzip") + " -p '" + package + "' DOC/TRELVOX/TRELVOX.TXT", &doc), 0);
    ASSERT_FALSE(doc.empty());
    size_t line_start = 0;
    for (size_t i = 0; i < doc.size(); i++)
        if (doc[i] == '\n') {
            ASSERT_TRUE(i > 0 && doc[i - 1] == '\r') << "a bare line feed at " << i;
            EXPECT_LE(i - 1 - line_start, 78u) << doc.substr(line_start, i - 1 - line_start);
            line_start = i + 1;
        }
    EXPECT_EQ(line_start, doc.size()) << "the last line ends too";
    for (const char* dos_word : {"C:\\> TRELVOX A 0 1474560", "TRELVOX /?", "C:\\> ROOTSORT", "ERRORLEVEL",
                                 "XMS", "HIMEMX", "conventional memory", "TVHELP.TXT", "sector -1", "LICENSE.TXT"})
        EXPECT_NE(doc.find(dos_word), std::string::npos) << dos_word;
    for (const char* linux_word : {"DRIVE_", "/dev/", "flock", "mount", "./scripts", "cmake", "--help", "sudo",
                                   "Linux", "`", "## ", "image"})
        EXPECT_EQ(doc.find(linux_word), std::string::npos) << linux_word;
}

TEST_F(PackageDos, InstalledTrelvoxRunsThroughThePath) {
    if (skipped()) GTEST_SKIP() << skipped();
    ASSERT_TRUE(std::ifstream(package).good()) << "the build made no " << package;
    make_c_drive({}, {"@ECHO OFF", "PATH C:\\FDOS\\BIN", "MD C:\\WORK", "CD \\WORK", "TRELVOX",
                      "CD \\", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string unpacked = dir + "/fdos";
    ASSERT_EQ(run_command("mkdir '" + unpacked + "' && " + find_tool("unzip") + " -q '" + package +
                          "' -d '" + unpacked + "'"),
              0);
    const std::string image = mtools_image(hard_disk, true);
    ASSERT_EQ(mtools("mcopy", image, "-s '" + unpacked + "' ::FDOS"), 0);
    boot();
    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
    // Help screen 2 holds the help text's first line: the copy in BIN.
    machine->press('h');
    ASSERT_TRUE(machine->wait_for("Press H for more help"));
    machine->press('H');
    ASSERT_TRUE(machine->wait_for("TRELVOX Help screen 2"));
    EXPECT_TRUE(machine->wait_for("TRELVOX - the sector editor"));
    machine->press(K_ESC);
    ASSERT_TRUE(machine->wait_gone("TRELVOX Help screen"));
    machine->press('q');
    ASSERT_TRUE(machine->wait_for("Are you sure you want to quit"));
    machine->press('y');
    EXPECT_TRUE(machine->wait_for("DONE-MARK"));
    shut_down();
}

} // namespace
