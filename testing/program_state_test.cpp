// The reset every fixture runs: each record of the program, changed from
// what a fresh start gives it, comes back as the test program had it when it
// started, before any test ran.
#include "testing/program_state.h"

#include "app/startup.h"
#include "core/editor_state.h"
#include "disk/sector_access.h"
#include "pc/console_device.h"
#include "pc/crit_hook.h"
#include "pc/dos_version.h"
#include "pc/far_memory.h"
#include "pc/linux/fault.h"
#include "pc/linux/headless_device.h"
#include "pc/linux/stand_in.h"
#include "testing/key_wait.h"
#include "testing/pc_test_images.h"
#include "tools/help_screens.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<SectorTransfer> observed;
void observe(const SectorTransfer& t) { observed.push_back(t); }

int answer_abort(uint16_t, uint16_t, void*) {
    crit_hook_return_to_program(2);
    return 0;
}

// Whether help screen 2, opened with H from the status window, shows text.
bool help_shows(const std::string& text) {
    HeadlessDevice dev;
    console_device_set(&dev);
    dev.push_key('H', 0x23);
    const KeyWait wait = run_until_key_wait(show_help);
    console_device_set(nullptr);
    return golden_glyph_rows(wait.screen.data()).find(text) != std::string::npos;
}

TEST(ProgramState, ResetPutsBackEveryRecordAsAFreshProgramHasIt) {
    const std::map<std::string, std::string>& fresh = fresh_program_state();
    ImageDir images;
    std::filesystem::create_directory(images.path_of("share"));
    std::ofstream(images.path_of("share/tvhelp.txt")) << "18\n0 0 0 0 0 0 0 0 0 0\nfrom the test's place\n";

    // Every record changed: the help file's place first, where a look shows it.
    std::filesystem::current_path(images.path_of(""));
    const std::string share = images.path_of("share");
    help_dir_set(share.c_str());
    ASSERT_TRUE(help_shows("from the test's place"));

    HeadlessDevice dev;
    console_device_set(&dev);
    ed.edit_buf = far_alloc(4000);
    ed.buf_capacity = 4000;
    ed.data_len = 100;
    ed.disk_drive = 2;
    ed.start_sector = -1;
    ed.cur_page = 1;
    ed.cur_x = 5;
    ed.cur_y = 6;
    ed.cur_symbol = 'k';
    ed.page_rows = 12;
    ed.page_size = 960;
    // Windows over a 40-column screen: the stack holds it in 80 columns.
    con_set_mode(1);
    con_set_attr(0x1E);
    con_gotoxy(7, 8);
    win_open(2, 2, 20, 5, 0x1F, 1, " one ");
    win_open(4, 4, 20, 5, 0x4E, 1, " two ");
    console.pending_scan = 0x48;
    console.last_show_ms = 1234;
    saved_screen.mode = 1;
    saved_screen.attr = 0x1E;
    saved_screen.cursor_x = 3;
    saved_screen.cursor_y = 4;
    saved_screen.cells[99] = 'x';
    crit_hook_install(answer_abort);
    dos_version_set(3);
    sector_observer_set(observe);
    set_drive(0, images.make_image("a.img", 4));
    set_drive(7, "/nowhere");
    uint8_t sector[512];
    ASSERT_EQ(sector_read(0, 1, 0, sector), 0) << "the image stays open after the read";
    ASSERT_FALSE(observed.empty());
    fault_inject(FaultOp::write, EIO, 1, -1);
    far_memory_set(1000, true);

    const std::map<std::string, std::string> changed = program_state_snapshot();
    ASSERT_EQ(changed.size(), fresh.size());
    for (const auto& [record, value] : fresh) EXPECT_NE(changed.at(record), value) << record << " is as fresh";

    program_state_reset();
    const std::map<std::string, std::string> after = program_state_snapshot();
    ASSERT_EQ(after.size(), fresh.size());
    for (const auto& [record, value] : fresh) EXPECT_EQ(after.at(record), value) << record;

    // The two records no look reaches, by their effect: a transfer reaches
    // no observer, and the help file is looked for in the program's own places.
    observed.clear();
    set_drive(0, images.path_of("a.img"));
    EXPECT_EQ(sector_read(0, 1, 0, sector), 0);
    EXPECT_TRUE(observed.empty());
    EXPECT_FALSE(help_shows("from the test's place"));
    program_state_reset();
}

} // namespace
