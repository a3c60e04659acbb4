// The disk test fixture (see disk_fixture.h).
#include "testing/disk_fixture.h"

#include "ui/console.h"

// A screen row takes 81 characters, 80 columns and a line end: row 1 of a window at x 20, y 10
// starts at 11 * 81 + 20 = 911.
std::string window_row(const std::string& screen, int x, int y, int width, int row) {
    return screen.substr(static_cast<size_t>((y + row) * 81 + x), static_cast<size_t>(width));
}

KeyStroke KeyWatchingDevice::read_key() {
    screens_at_keys.push_back(screen_as_text());
    if (before_next_key) {
        // Taken out before it runs, so it runs once and may itself set the action for the
        // following key.
        auto action = before_next_key;
        before_next_key = nullptr;
        action();
    }
    return inner_.read_key();
}

namespace {
void record(const SectorTransfer& transfer) {
    DiskTest::transfers.push_back({transfer, screen_as_text(), screen_now()});
    if (DiskTest::on_transfer) DiskTest::on_transfer(transfer);
}
} // namespace

void DiskTest::SetUp() {
    HeadlessTest::SetUp();
    console_device_set(&watcher);
    // The list is static and would still hold the previous test's transfers.
    transfers.clear();
    on_transfer = nullptr;
    sector_observer_set(&record);
}

void DiskTest::TearDown() {
    on_transfer = nullptr;
    HeadlessTest::TearDown();
}

bool DiskTest::error_shown(const std::string& message) const {
    for (const std::string& screen : watcher.screens_at_keys) {
        // The message is padded to the full 40 columns, so a longer text that merely begins with
        // it does not match.
        if (window_row(screen, 20, 10, 40, 1).rfind("  TRELVOX error:", 0) == 0 &&
            window_row(screen, 20, 10, 40, 2) == ("  " + message + std::string(40, ' ')).substr(0, 40))
            return true;
    }
    return false;
}
