// TRELVOX.COM under FreeDOS in QEMU: C: a hard disk holding the program, its
// help text and the run's files (the read-only ones with DOS's attribute), the
// current directory C:\, B: the run's floppy (or a drive without a disk).
// RUN.BAT shows LINE-BEFORE, runs the program, and marks its end, and its
// exit status when it is not 0.
#include "testing/scenarios/scenario_machine.h"

#include "testing/file_time.h"
#include "testing/scenario_steps.h"
#include "testing/dos/dos_disks.h"
#include "testing/dos/dos_machine.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {
// Runs one scenario on an emulated DOS PC and reads its files back. start builds the hard disk
// image in dir_, fills it through mtools and boots it; the autoexec lines then call RUN.BAT, whose
// printed marks ended looks for on the screen. ended quits the machine once the marks are in
// order, and file copies from the same disk image with host tools, so it belongs after ended. A
// start that cannot go on reports a failure and returns null; otherwise the driver it returns
// stays owned by machine_.
class QemuMachine : public ScenarioMachine {
  public:
    std::string unavailable() override { return dos_machine_unavailable(); }

    std::string scratch() override { return dir_.path; }

    ScreenDriver* start(const ScenarioRun& run) override {
        // The file times below are meant in UTC, on the host as on the PC.
        setenv("TZ", "UTC", 1);
        hard_disk_ = dir_.path_of("c.img");
        if (std::string why = make_hard_disk(hard_disk_, 16, "TESTDISK"); !why.empty()) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        const std::string image = mtools_image(hard_disk_, true);
        std::vector<std::pair<std::string, std::string>> files = run.files;
        files.emplace_back("TVHELP.TXT", shipped_help_for_dos());
        // ECHO OFF matters to ended: an echoed IF line would put STATUS-NOT-0 on the screen even
        // after a good run. IF ERRORLEVEL 1 holds for any status of 1 or more.
        files.emplace_back("RUN.BAT", "@ECHO OFF\r\nECHO LINE-BEFORE\r\nTRELVOX" +
                                          (run.args.empty() ? "" : " " + run.args) +
                                          "\r\nIF ERRORLEVEL 1 ECHO STATUS-NOT-0\r\nECHO DONE-MARK\r\n");
        std::set<std::string> folders;
        int n = 0;
        for (const auto& [name, bytes] : files) {
            // insert tells whether the folder is new, so two files in one folder call mmd once.
            // Only the part before the first slash is made.
            if (const size_t slash = name.find('/'); slash != std::string::npos &&
                                                     folders.insert(name.substr(0, slash)).second) {
                if (mtools("mmd", image, "::" + name.substr(0, slash)) != 0) {
                    ADD_FAILURE() << "cannot make the folder of " << name;
                    return nullptr;
                }
            }
            // Numbered host names, so that a slash in the DOS name needs no folder on the host.
            const std::string host = dir_.path_of("file" + std::to_string(n++));
            write_host_file(host, bytes);
            for (const auto& [timed, when] : run.times)
                if (timed == name && !set_file_time(host, when))
                    ADD_FAILURE() << "cannot set the time of " << name;
            if (std::string why = put_file(image, host, "::" + name); !why.empty()) {
                ADD_FAILURE() << why;
                return nullptr;
            }
        }
        // Comes after the copying, since mattrib needs the file to be on the disk already.
        for (const std::string& name : run.read_only)
            if (mtools("mattrib", image, "+r '::" + name + "'") != 0) {
                ADD_FAILURE() << "cannot make " << name << " read-only";
                return nullptr;
            }
        if (std::string why = put_file(image, std::string(TRELVOX_DOS_BUILD_DIR) + "/TRELVOX.COM",
                                       "::TRELVOX.COM");
            !why.empty()) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        machine_ = std::make_unique<DosMachine>(dir_.path);
        DosMachineSetup setup;
        setup.autoexec = {"@ECHO OFF", "C:", "RUN"};
        setup.hard_disk = hard_disk_;
        setup.floppy_b = run.floppy_b;
        if (!machine_->boot(setup)) {
            ADD_FAILURE() << machine_->error();
            return nullptr;
        }
        return machine_.get();
    }

    ::testing::AssertionResult ended() override {
        // DONE-MARK is the last line RUN.BAT prints, so once it shows, the other two marks have
        // had their turn.
        if (auto done = machine_->wait_for("DONE-MARK"); !done) return done;
        const std::string text = machine_->text();
        if (text.find("STATUS-NOT-0") != std::string::npos)
            return ::testing::AssertionFailure() << "TRELVOX ended with a status other than 0:\n" << text;
        if (text.find("LINE-BEFORE") == std::string::npos)
            return ::testing::AssertionFailure() << "the screen before TRELVOX is not back:\n" << text;
        machine_->quit();
        return ::testing::AssertionSuccess();
    }

    // TVHELP.TXT of the DOS build, in the current directory.
    std::string help_source() override { return dos_help_source; }

    std::string file(const std::string& name) override {
        const std::string host = dir_.path_of("read-back");
        // Every call uses the same host name, so the copy an earlier call left is removed first
        // and cannot pass for this one. A failed copy and an empty file both give an empty string.
        std::remove(host.c_str());
        if (mtools("mcopy", mtools_image(hard_disk_, true), "-n '::" + name + "' '" + host + "'") != 0)
            return "";
        const std::vector<uint8_t> bytes = file_bytes(host);
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    TempDir dir_{"trelvox-scenario-dos"};
    std::string hard_disk_;
    // Declared after dir_ and so destroyed before it: the machine goes while the directory with
    // its disk image still exists.
    std::unique_ptr<DosMachine> machine_;
};
} // namespace

std::unique_ptr<ScenarioMachine> make_qemu_machine() { return std::make_unique<QemuMachine>(); }
