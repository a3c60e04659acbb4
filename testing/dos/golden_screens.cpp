// The golden screens: every record put back to its start values, the
// headless device in place, the step run, the cells taken.
#include "testing/dos/golden_screens.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "core/startup.h"
#include "pc/crit_hook.h"
#include "pc/far_memory.h"
#include "pc/headless_device.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <cstring>

namespace {
std::vector<uint8_t> cells() { return {screen_cells, screen_cells + 4000}; }

void reset(HeadlessDevice* dev) {
    far_free(ed.edit_buf);
    ed.edit_buf = nullptr;
    ed.buf_capacity = 0;
    editor_state_reset();
    window_stack_reset();
    console_reset();
    crit_hook_install(nullptr);
    console_device_set(dev);
}
} // namespace

std::vector<uint8_t> golden_splash() {
    HeadlessDevice dev;
    reset(&dev);
    far_memory_set(600000);
    char name[] = "TRELVOX";
    char* argv[] = {name, nullptr};
    try {
        start_up(1, argv, nullptr);
    } catch (const KeyScriptEmpty&) {
        // The splash waits for its key: the picture is complete.
    }
    std::vector<uint8_t> picture = cells();
    reset(nullptr);
    far_memory_reset();
    return picture;
}

std::vector<uint8_t> golden_page(const std::vector<uint8_t>& data) {
    HeadlessDevice dev;
    reset(&dev);
    const auto size = static_cast<int32_t>(data.size());
    ed.edit_buf = far_alloc(size);
    ed.buf_capacity = size;
    std::memcpy(ed.edit_buf, data.data(), data.size());
    ed.data_len = size;
    draw_page();
    std::vector<uint8_t> picture = cells();
    reset(nullptr);
    return picture;
}
