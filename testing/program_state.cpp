// The program's records put back and described (see program_state.h).
#include "testing/program_state.h"

#include "app/startup.h"
#include "core/editor_state.h"
#include "disk/sector_access.h"
#include "pc/far_memory.h"
#include "testing/pc_state.h"
#include "tools/help_screens.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <cstring>
#include <sstream>

namespace {

// Puts the program's global records back to their starting values and turns them into text that
// can be compared. The describe functions render the records with the help of digest, and
// program_state_snapshot adds their text to the map of the pc/ records. fresh holds one such map,
// empty until fresh_program_state_take fills it. A reset leaves it alone, so the take has to come
// before anything changes a record.
std::map<std::string, std::string> fresh;

// Bytes told apart by a hash: a difference shows, where is the golden
// screens' business.
std::string digest(const uint8_t* bytes, size_t n) {
    uint64_t h = 1469598103934665603ull;
    size_t nonzero = 0;
    for (size_t i = 0; i < n; i++) {
        // Each byte is mixed in before the multiplication, so the order of the bytes counts as
        // well as their values; the unsigned product wraps at 64 bits. With n at 0 the loop is
        // skipped and the starting value itself is printed.
        h = (h ^ bytes[i]) * 1099511628211ull;
        nonzero += bytes[i] != 0;
    }
    std::ostringstream s;
    s << nonzero << " of " << n << " bytes set, hash " << std::hex << h;
    return s.str();
}

std::string describe_editor() {
    std::ostringstream s;
    // Only whether a buffer exists is told, as its address may differ between two otherwise equal
    // states.
    s << "edit_buf " << (ed.edit_buf != nullptr ? "set" : "none") << ", buf_capacity "
      << ed.buf_capacity << ", data_len " << ed.data_len << ", disk_drive " << int(ed.disk_drive)
      << ", start_sector " << ed.start_sector << ", cur_page " << ed.cur_page << ", cur_x "
      << ed.cur_x << ", cur_y " << ed.cur_y << ", cur_symbol " << int(ed.cur_symbol)
      << ", page_rows " << ed.page_rows << ", page_size " << ed.page_size;
    return s.str();
}

std::string describe_windows() {
    std::ostringstream s;
    int saved = 0;
    // Pointers again, so they are counted and not hashed.
    for (const uint8_t* block : ws.win_save) saved += block != nullptr;
    s << "win_top " << ws.win_top << ", windows "
      << digest(reinterpret_cast<const uint8_t*>(ws.win_stack), sizeof ws.win_stack)
      << ", save-unders held " << saved << ", screen cursor " << int(ws.screen_cursor_x) << ","
      << int(ws.screen_cursor_y) << ", screen_attr " << int(ws.screen_attr) << ", narrow_switched "
      << int(ws.narrow_switched) << ", narrow_copy " << digest(ws.narrow_copy, sizeof ws.narrow_copy);
    return s.str();
}

std::string describe_console() {
    std::ostringstream s;
    s << "mode " << int(console.mode) << ", attr " << int(console.attr) << ", cursor "
      << int(console.cursor_x) << "," << int(console.cursor_y) << ", pending_scan "
      << console.pending_scan << ", last_show_ms " << console.last_show_ms;
    return s.str();
}

std::string describe_saved_screen() {
    std::ostringstream s;
    s << "mode " << int(saved_screen.mode) << ", attr " << int(saved_screen.attr) << ", cursor "
      << int(saved_screen.cursor_x) << "," << int(saved_screen.cursor_y) << ", cells "
      << digest(saved_screen.cells, sizeof saved_screen.cells);
    return s.str();
}

} // namespace

void program_state_reset() {
    pc_state_reset();
    // Freed before the next line overwrites ed, and with it the pointer to the block.
    far_free(ed.edit_buf);
    ed = EditorState{};
    window_stack_reset();
    console = Console{};
    std::memset(screen_cells, 0, sizeof screen_cells);
    saved_screen = SavedScreen{};
    sector_observer_set(nullptr);
    help_dir_set(nullptr);
}

void program_state_start(ConsoleDevice* device) {
    program_state_reset();
    console_reset();
    // Comes after both resets, the first of which replaces the whole console record.
    console_device_set(device);
}

std::map<std::string, std::string> program_state_snapshot() {
    std::map<std::string, std::string> s = pc_state_snapshot();
    s["editor"] = describe_editor();
    s["windows"] = describe_windows();
    s["console"] = describe_console();
    s["screen"] = digest(screen_cells, sizeof screen_cells);
    s["saved screen"] = describe_saved_screen();
    return s;
}

const std::map<std::string, std::string>& fresh_program_state() { return fresh; }
void fresh_program_state_take() { fresh = program_state_snapshot(); }
