// TRELVOX.COM and DOS's character devices under FreeDOS: export and import
// through AUX on a PC without a serial port, whose errors reach the
// critical-error handler once a byte, and an export to CON, whose output
// DOS writes into the video memory that holds the page.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/golden_screen.h"

#include <chrono>
#include <thread>

namespace {

std::string text_at(const std::vector<uint8_t>& cells, int col, int row, int length) {
    std::string s;
    for (int i = 0; i < length; i++) s += static_cast<char>(cells[(row * 80 + col + i) * 2]);
    return s;
}

// TRELVOX C 0 512 on a PC whose serial and parallel ports are absent: the
// page of C:'s sector 0.
class DeviceDos : public DosTest {
  protected:
    std::vector<uint8_t> buffer;

    void start() {
        make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX C 0 512", "ECHO DONE-MARK"});
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<uint8_t> disk = file_bytes(hard_disk);
        const auto volume = static_cast<long>(hard_disk_partition_start * 512);
        buffer.assign(disk.begin() + volume, disk.begin() + volume + 512);
        boot();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(shows(golden_page(buffer)));
    }

    ::testing::AssertionResult shows(const std::vector<uint8_t>& page) {
        if (machine->wait_for_cells(page)) return ::testing::AssertionSuccess();
        return same_screen(machine->screen_cells().data(), page.data());
    }

    // The export or import dialog up to the count: command key, a new file
    // name through F1, then the count.
    void transfer(const std::string& command, const std::string& name, const std::string& count) {
        machine->key(command);
        ASSERT_TRUE(machine->wait_for(command == "a" ? "Enter file to write to" : "Enter file to read from"))
            << machine->screen_text();
        machine->key("f1");
        ASSERT_TRUE(machine->wait_for("Enter new filename")) << machine->screen_text();
        machine->type(name);
        machine->key("ret");
        machine->key("ret");
        ASSERT_TRUE(machine->wait_for(command == "a" ? "Enter number of bytes to write"
                                                     : "Enter length of file to load"))
            << machine->screen_text();
        machine->type(count);
        machine->key("ret");
    }

    // One Retry-or-Abort window for the device, answered with Abort; no
    // second window comes up within the next seconds.
    void one_window_then_abort() {
        ASSERT_TRUE(machine->wait_for("Retry or Abort (R/A) ?")) << machine->screen_text();
        const std::vector<uint8_t> asked = machine->settled_cells(700);
        EXPECT_EQ(text_at(asked, 10, 10, 13), "Device error ") << machine->screen_text();
        machine->key("a");
        ASSERT_TRUE(machine->wait_gone("Retry or Abort (R/A) ?")) << machine->screen_text();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(machine->screen_text().find("Retry or Abort"), std::string::npos)
                << "a second window for the same call:\n" << machine->screen_text();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void quit_program() {
        machine->key("q");
        ASSERT_TRUE(machine->wait_for("Are you sure you want to quit")) << machine->screen_text();
        machine->key("y");
        ASSERT_TRUE(machine->wait_for("DONE-MARK")) << machine->screen_text();
        shut_down();
    }
};

// Export of 20 bytes to AUX: the first byte's error asks once; after Abort
// the write fails as a whole and the error box gives the standard text.
// The import of 20 bytes from AUX ends the same way, with the bytes that
// could not be read stored as FFh.
TEST_F(DeviceDos, AbortEndsTheWholeCallOfAuxWithoutSerialPort) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    transfer("a", "AUX", "20");
    ASSERT_FALSE(HasFatalFailure());
    one_window_then_abort();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(machine->wait_for("No such file or directory")) << machine->screen_text();
    const std::vector<uint8_t> box = machine->settled_cells();
    EXPECT_EQ(text_at(box, 20, 11, 16), "  TRELVOX error:");
    EXPECT_EQ(text_at(box, 20, 12, 27), "  No such file or directory");
    machine->key("spc");
    ASSERT_TRUE(shows(golden_page(buffer)));

    transfer("r", "AUX", "20");
    ASSERT_FALSE(HasFatalFailure());
    one_window_then_abort();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> read = buffer;
    std::fill(read.begin(), read.begin() + 20, 0xFF);
    ASSERT_TRUE(shows(golden_page(read)));
    quit_program();
}

// Export of the page's bytes to CON: DOS writes them at its cursor and may
// scroll the screen; once the dialog has closed, the page is whole again.
TEST_F(DeviceDos, ExportToConLeavesThePageWhole) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    transfer("a", "CON", "300");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(machine->wait_gone("Enter number of bytes to write")) << machine->screen_text();
    ASSERT_TRUE(shows(golden_page(buffer)));
    EXPECT_TRUE(machine->settled_cells(500) == golden_page(buffer));
    quit_program();
}

} // namespace
