// What the terminal has been shown when a transfer of load, save, import or
// export starts. The device's clock stands still, as when every transfer
// ends within the rate limit of long work, so only what the program puts on
// the screen at once is seen. Each picture the device is shown is kept with
// the number of opens, reads and writes the stand-ins had made by then.
#include "core/editor_state.h"
#include "disk/load_save.h"
#include "pc/linux/fault.h"
#include "testing/headless_fixture.h"
#include "testing/pc_test_images.h"
#include "tools/import_export.h"
#include "ui/console.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Picture {
    int opens, reads, writes, closes;
    std::vector<std::string> rows;
};

class PictureDevice : public ConsoleDevice {
  public:
    explicit PictureDevice(HeadlessDevice& inner) : inner_(inner) {}
    void show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) override {
        Picture p{fault_count(FaultOp::open), fault_count(FaultOp::read), fault_count(FaultOp::write),
                  fault_count(FaultOp::close), {}};
        for (int r = 0; r < 25; r++) {
            std::string row;
            for (int c = 0; c < 80; c++) row += screen_glyph(cells[(r * 80 + c) * 2]);
            p.rows.push_back(row);
        }
        pictures.push_back(p);
        inner_.show(cells, columns, cursor_col, cursor_row);
    }
    KeyStroke read_key() override { return inner_.read_key(); }
    void tone(unsigned hz) override { inner_.tone(hz); }
    void tone_off() override { inner_.tone_off(); }
    void delay(unsigned ms) override { inner_.delay(ms); }
    uint64_t now_ms() override { return 0; }

    std::vector<Picture> pictures;

  private:
    HeadlessDevice& inner_;
};

enum class Command { load, save, import, export_ };

struct Case {
    const char* what;
    Command command;
    int32_t length;    // of the range, or of the transfer
    const char* title; // of the window that stands when the image or file is opened
    int row, col;      // screen cells of the percentage
    FaultOp transfer;  // what a transfer of the command is
    int transfers;     // as many as percentages
    int lag;           // 1: the disk sees a percentage's bytes only after the next stands
};

// Three chunks each for the load and the save; 6553600 bytes are one stream
// buffer of 65536 bytes a percentage for import and export. The stream holds
// what export writes until the next byte comes, so its nth write begins
// after the nth percentage is written, and its last one at the close.
const Case cases[] = {
    {"load", Command::load, 3 * 16384, " Loading sectors ", 12, 30, FaultOp::read, 3, 0},
    {"save", Command::save, 3 * 32768, " Saving file ", 12, 29, FaultOp::write, 3, 0},
    {"import", Command::import, 6553600, " Loading file ", 11, 30, FaultOp::read, 100, 0},
    {"export", Command::export_, 6553600, " Write bit ", 11, 29, FaultOp::write, 100, 1},
};

class ProgressShownTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        console_device_set(&pictures);
        set_drive(0, images.make_image("a.img", 400));
        fs::current_path(images.path_of(""));
    }

    void run(const Case& c) {
        give_buffer(6553600, c.command == Command::load || c.command == Command::save ? c.length : 0);
        ed.start_sector = 0;
        if (c.command == Command::import || c.command == Command::export_) {
            std::ofstream("BIN_FILE", std::ios::binary) << std::string(size_t(c.length), 'b');
            keys({13}); // the browser's offer, BIN_FILE
            type(std::to_string(c.length), true);
        }
        fault_reset();
        switch (c.command) {
        case Command::load: load_sectors(); break;
        case Command::save: save_sectors(); break;
        case Command::import: read_bit(); break;
        case Command::export_: write_bit(); break;
        }
    }

    // The last picture shown before the nth operation of the kind began.
    const Picture* before(FaultOp op, int n) const {
        const Picture* last = nullptr;
        for (const Picture& p : pictures.pictures) {
            const int made = op == FaultOp::open    ? p.opens
                             : op == FaultOp::read  ? p.reads
                             : op == FaultOp::close ? p.closes
                                                    : p.writes;
            if (made < n) last = &p;
        }
        return last;
    }
    static std::string percent_in(const Picture& p, const Case& c) { return p.rows[c.row].substr(c.col, 4); }
    static std::string percent_text(int k) {
        char s[16];
        std::snprintf(s, sizeof s, "%3i%%", k);
        return s;
    }

    ImageDir images;
    PictureDevice pictures{dev};
};

// The window is on the screen before the image or the file is opened, and
// every percentage is seen, each before the transfer that follows it begins.
TEST_F(ProgressShownTest, WindowAndEveryPercentageSeenBeforeTheTransfer) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pictures.pictures.clear();
        run(c);
        ASSERT_EQ(fault_count(c.transfer), c.transfers);

        const Picture* at_open = before(FaultOp::open, 1);
        ASSERT_NE(at_open, nullptr) << "nothing shown before the open";
        bool titled = false;
        for (const std::string& row : at_open->rows) titled |= row.find(c.title) != std::string::npos;
        EXPECT_TRUE(titled) << "the window is not on the screen at the open";

        std::vector<std::string> seen, written;
        for (const Picture& p : pictures.pictures) {
            const std::string s = percent_in(p, c);
            if (s.back() == '%' && (seen.empty() || seen.back() != s)) seen.push_back(s);
        }
        for (int k = 0; k < c.transfers; k++) written.push_back(percent_text(k * 100 / c.transfers));
        EXPECT_EQ(seen, written) << "a percentage written but never shown";

        for (int n = 1; n <= c.transfers; n++) {
            const Picture* p = before(c.transfer, n);
            ASSERT_NE(p, nullptr) << "nothing shown before transfer " << n;
            const int standing = std::min(n - 1 + c.lag, c.transfers - 1);
            EXPECT_EQ(percent_in(*p, c), percent_text(standing * 100 / c.transfers)) << "at transfer " << n;
        }
    }
}

// An export of a negative count moves no byte, but its file is still
// emptied and closed: the progress window stands whole while that happens.
TEST_F(ProgressShownTest, NegativeExportShowsItsWindowTextAtTheClose) {
    give_buffer(6553600, 0);
    std::ofstream("BIN_FILE", std::ios::binary) << "bytes";
    keys({13});
    type("-5", true);
    fault_reset();
    write_bit();
    ASSERT_EQ(fault_count(FaultOp::close), 1);
    EXPECT_EQ(fs::file_size("BIN_FILE"), 0u);
    const Picture* p = before(FaultOp::close, 1);
    ASSERT_NE(p, nullptr) << "nothing shown before the close";
    auto on_row = [&](int row, const std::string& text) { return p->rows[row].find(text) != std::string::npos; };
    EXPECT_TRUE(on_row(8, " Saving file ")) << p->rows[8];
    EXPECT_TRUE(on_row(10, "  Filename: BIN_FILE")) << p->rows[10];
    EXPECT_TRUE(on_row(11, "  Saved:")) << p->rows[11];
}

} // namespace
