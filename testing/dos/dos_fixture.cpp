// The fixture of the DOS tests.
#include "testing/dos/dos_fixture.h"

#include <cstdlib>
#include <filesystem>

// Gives each test its own scratch directory and machine, and runs DOS programs from a C: drive
// built for it. A test calls make_c_drive, then boot, drives the program through the machine, and
// shuts down before it reads the images on the host. RUN.BAT is the link: make_c_drive writes it
// and boot's AUTOEXEC.BAT starts it.
void DosTest::SetUp() {
    const std::string reason = dos_machine_unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    char name[] = "/tmp/dostest-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    hard_disk = dir + "/c.img";
    machine = std::make_unique<DosMachine>(dir);
}

void DosTest::TearDown() {
    // The machine goes first, so that QEMU has ended before its images are removed. dir is still
    // empty after a skip, and then there is nothing to remove.
    machine.reset();
    if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
    else if (!dir.empty()) std::fprintf(stderr, "the images are kept in %s\n", dir.c_str());
}

std::string DosTest::dos_program(const std::string& name) {
    return std::string(TRELVOX_DOS_BUILD_DIR) + "/" + name;
}

void DosTest::make_c_drive(const std::vector<std::string>& programs,
                           const std::vector<std::string>& run) {
    ASSERT_EQ(make_hard_disk(hard_disk, hard_disk_megabytes, "TESTDISK"), "");
    const std::string image = mtools_image(hard_disk, true);
    for (const std::string& p : programs) ASSERT_EQ(put_file(image, dos_program(p), "::" + p), "");
    std::string batch;
    for (const std::string& line : run) batch += line + "\r\n";
    write_host_file(dir + "/RUN.BAT", batch);
    ASSERT_EQ(put_file(image, dir + "/RUN.BAT", "::RUN.BAT"), "");
}

void DosTest::quit_program() {
    machine->press('q');
    ASSERT_TRUE(machine->wait_for("Are you sure you want to quit"));
    machine->press('y');
}

void DosTest::quit_and_shut_down() {
    quit_program();
    ASSERT_TRUE(machine->wait_for("DONE-MARK"));
    shut_down();
}

void DosTest::boot(const std::string& floppy_b) {
    // Works on a copy, so setup stays as the test left it for another boot; autoexec lines in
    // setup are replaced.
    DosMachineSetup run = setup;
    run.autoexec = {"@ECHO OFF", "C:", "RUN"};
    run.hard_disk = hard_disk;
    run.floppy_b = floppy_b;
    ASSERT_TRUE(machine->boot(run)) << machine->error();
}
