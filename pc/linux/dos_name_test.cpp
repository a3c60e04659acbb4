// DOS names on the host: where "." and ".." lead under a drive letter.
#include "pc/linux/dos_name.h"

#include "testing/pc_state.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class DosNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc_state_reset();
        drive = dir / "drive";
        fs::create_directories(drive / "Sub");
        std::ofstream(dir / "outside.txt") << "out";
        std::ofstream(drive / "in.txt") << "in";
        setenv("DRIVE_E", drive.c_str(), 1);
    }
    void TearDown() override { pc_state_reset(); }
    static std::string resolved(const std::string& name) {
        DosName out;
        int err = dos_resolve_name(name.c_str(), out);
        return err == 0 ? out.path : "<" + std::to_string(err) + ">";
    }
    TempDir scratch{"dosname"};
    const fs::path dir = scratch.path;
    fs::path drive;
};

// The root of a drive has no parent: ".." there stays at the root, so no
// name under a drive letter reaches outside the drive's directory.
TEST_F(DosNameTest, DotDotAtADrivesRootStaysThere) {
    const std::string root = drive.string();
    struct Case {
        std::string name, path;
    } cases[] = {
        {"E:\\..\\OUTSIDE.TXT", root + "/OUTSIDE.TXT"},
        {"E:\\..\\IN.TXT", root + "/in.txt"},
        {"E:..\\..\\in.txt", root + "/in.txt"},
        {"e:/../../../", root + "/"},
        {"E:..", root},
        {"E:\\SUB\\..\\IN.TXT", root + "/in.txt"},
        {"E:\\SUB\\..\\..\\..\\IN.TXT", root + "/in.txt"},
        {"E:\\.\\SUB\\.\\..\\SUB\\NEW.BIN", root + "/Sub/NEW.BIN"},
        {"E:\\SUB\\..\\..\\SUB", root + "/Sub"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolved(c.name), c.path) << c.name;
}

// Without a drive letter a name is a host path, and ".." is the host's.
TEST_F(DosNameTest, HostPathsKeepTheirParents) {
    DosName out;
    ASSERT_EQ(dos_resolve_name((drive.string() + "\\..\\OUTSIDE.TXT").c_str(), out), 0);
    EXPECT_TRUE(fs::equivalent(out.path, dir / "outside.txt")) << out.path;
}

} // namespace
