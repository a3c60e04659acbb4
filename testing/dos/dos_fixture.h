// What the DOS tests share: a scratch directory, the DOS programs of the
// build, a hard disk C: holding them, and the machine that boots FreeDOS
// with them. A test skips with the reason when QEMU or the FreeDOS floppy
// is missing.
#pragma once
#include "testing/dos/dos_disks.h"
#include "testing/dos/dos_machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class DosTest : public ::testing::Test {
  protected:
    std::string dir;
    std::string hard_disk;            // the image of C:
    std::unique_ptr<DosMachine> machine;
    uint32_t hard_disk_megabytes = 16; // the size make_c_drive gives C:
    // What boot() starts the machine with besides C:, B: and the hand-over
    // to RUN.BAT: lines for CONFIG.SYS, an XMS driver, the memory, a second
    // hard disk.
    DosMachineSetup setup;

    void SetUp() override;
    void TearDown() override;

    // A program of the DOS build (ROOTSORT.COM, TRELVOX.COM).
    static std::string dos_program(const std::string& name);
    // The hard disk C: with the given files of the DOS build on it, and the
    // batch file RUN.BAT of `run` lines.
    void make_c_drive(const std::vector<std::string>& programs, const std::vector<std::string>& run);
    // Boots with AUTOEXEC.BAT handing over to C:\RUN.BAT, so that the disk in
    // A: may be changed while the batch file runs.
    void boot(const std::string& floppy_b = "");
    // Ends the machine, so that the images can be read on the host.
    void shut_down() { machine->quit(); }
    // The program's own way out: q, the question, y.
    void quit_program();
    // The same, then the end of the batch file (its DONE-MARK) and of the
    // machine.
    void quit_and_shut_down();
};
