// A machine that runs trelvox for a scenario both platforms share: the Linux
// build in a tmux pane, or TRELVOX.COM under FreeDOS in QEMU. A scenario says
// what the run needs (the command line, a floppy in B:, files in the current
// directory), drives the program through the machine's screen driver, and
// reads the disks and files back on the host once the program has ended.
#pragma once
#include "testing/screen_driver.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ScenarioRun {
    std::string args = "";     // after the program's name, "" for none
    std::string floppy_b = ""; // a floppy image in B:, "" for a drive without a disk
    // Files in the current directory: (name, bytes); a name may hold one
    // directory ("FILES/IN.BIN"). On DOS the help text is there too; on
    // Linux the directory holds no other file, and the program reads the
    // build's own help text beside it.
    std::vector<std::pair<std::string, std::string>> files = {};
    // Modification times of those files, "YYYY-MM-DD HH:MM:SS", by name.
    std::vector<std::pair<std::string, std::string>> times = {};
    // Those of the files that the machine makes read-only where it can.
    std::vector<std::string> read_only = {};
};

class ScenarioMachine {
  public:
    virtual ~ScenarioMachine() = default;
    // Why this machine cannot run here, or "".
    virtual std::string unavailable() = 0;
    // A scratch directory of the machine's own, for images the test makes.
    virtual std::string scratch() = 0;
    // Starts the program; the driver of its screen, or null (with a test
    // failure) when it could not start. A line LINE-BEFORE stands on the
    // screen when the program starts.
    virtual ScreenDriver* start(const ScenarioRun& run) = 0;
    // After the program's own quit: it has ended with status 0, the screen
    // it found is back, and the disks can be read on the host.
    virtual ::testing::AssertionResult ended() = 0;
    // A file of the current directory, read on the host after the end.
    virtual std::string file(const std::string& name) = 0;
    // The source, under the checkout, of the help text the program reads.
    virtual std::string help_source() = 0;
};

std::unique_ptr<ScenarioMachine> make_tmux_machine();
std::unique_ptr<ScenarioMachine> make_qemu_machine();
