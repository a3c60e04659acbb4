// What the program's disk tests share: the headless screen and key script,
// images in a directory of their own, every platform transfer of the sector
// primitives recorded with the screen as it stood then, and the screen as it
// stood at every wait for a key (an error box, a Retry question).
#pragma once
#include "disk/sector_access.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "testing/pc_test_images.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedTransfer {
    SectorTransfer transfer;
    std::string screen; // the whole screen as text, 25 rows joined by line ends
    ScreenCells cells;  // and as cells
};

// Hands every call on to the headless device; before each key it keeps the
// screen and runs what the test asked to happen (a disk put in the drive).
class KeyWatchingDevice : public ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    KeyStroke read_key() override;

    std::vector<std::string> screens_at_keys;
    std::function<void()> before_next_key;
};

class DiskTest : public HeadlessTest {
  public:
    // The transfers made since SetUp (or a clear), and what to run at each one.
    static inline std::vector<RecordedTransfer> transfers;
    static inline std::function<void(const SectorTransfer&)> on_transfer;

  protected:
    void SetUp() override;
    void TearDown() override;

    // Whether some key wait showed the error box with message.
    bool error_shown(const std::string& message) const;

    ImageDir images;
    KeyWatchingDevice watcher{dev};
};

// Interior row `row` of a window at screen column x, row y, width columns.
std::string window_row(const std::string& screen, int x, int y, int width, int row);
