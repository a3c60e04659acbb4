// The Linux build in an 80 x 25 tmux pane, its current directory a scratch
// directory holding the run's files and nothing else, B: the run's floppy
// image (or a path that names nothing: a drive without its disk). No file is
// read-only for the program: the tests run as root, whom no file mode stops.
#include "testing/scenarios/scenario_machine.h"

#include "testing/file_time.h"
#include "testing/scenario_steps.h"
#include "testing/temp_dir.h"
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
class TmuxMachine : public ScenarioMachine {
  public:
    std::string unavailable() override {
        if (!tmux_available()) return "needs tmux";
        if (!have_binary()) return "needs the trelvox binary";
        return "";
    }

    std::string scratch() override { return dir_.path; }

    ScreenDriver* start(const ScenarioRun& run) override {
        const std::string cwd = dir_.path_of("cwd");
        fs::create_directories(cwd);
        for (const auto& [name, bytes] : run.files) {
            const fs::path path = fs::path(cwd) / name;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
        for (const auto& [name, when] : run.times)
            if (!set_file_time(cwd + "/" + name, when, true))
                ADD_FAILURE() << "cannot set the time of " << name;
        const std::string drive_b = run.floppy_b.empty() ? dir_.path_of("no-disk-in-b") : run.floppy_b;
        pane_ = std::make_unique<TmuxSession>(
            "printf 'LINE-BEFORE\\n'; cd '" + cwd + "' && " + trelvox_binary +
                (run.args.empty() ? "" : " " + run.args),
            "LANG=C.UTF-8 TERM=xterm-256color TZ=UTC DRIVE_B=" + drive_b);
        if (!pane_->started()) {
            ADD_FAILURE() << "tmux did not start";
            return nullptr;
        }
        return pane_.get();
    }

    ::testing::AssertionResult ended() override {
        // The wait comes first because exit_status gives -1 until the shell has written the
        // status.
        if (!pane_->wait_exit()) return ::testing::AssertionFailure() << "trelvox did not end:\n" << pane_->text();
        if (pane_->exit_status() != 0)
            return ::testing::AssertionFailure() << "trelvox ended with status " << pane_->exit_status();
        // The alternate screen is gone: the shell's line is back.
        if (auto back = pane_->wait_for("LINE-BEFORE"); !back) return back;
        return ::testing::AssertionSuccess();
    }

    // A missing file reads as an empty string, so a scenario can check that a refused name left
    // nothing behind.
    std::string file(const std::string& name) override {
        std::ifstream in(dir_.path_of("cwd/" + name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The build's copy beside the program, found from a current directory
    // that holds none.
    std::string help_source() override { return linux_help_source; }

  private:
    TempDir dir_{"trelvox-scenario"};
    // Declared after dir_ and so destroyed before it: the tmux server is killed before its working
    // directory is removed.
    std::unique_ptr<TmuxSession> pane_;
};
} // namespace

std::unique_ptr<ScenarioMachine> make_tmux_machine() { return std::make_unique<TmuxMachine>(); }
