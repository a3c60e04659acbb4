// The pages over test data: every record put back as a fresh program has
// it, the headless device in place, the page drawn, the cells taken.
#include "testing/dos/golden_screens.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "pc/far_memory.h"
#include "pc/linux/headless_device.h"
#include "testing/program_state.h"
#include "ui/console.h"

#include <cstring>

namespace {
std::vector<uint8_t> cells() { return {screen_cells, screen_cells + 4000}; }
} // namespace

std::vector<uint8_t> golden_page(const std::vector<uint8_t>& data) {
    HeadlessDevice dev;
    program_state_start(&dev);
    const auto size = static_cast<int32_t>(data.size());
    ed.edit_buf = far_alloc(size);
    ed.buf_capacity = size;
    std::memcpy(ed.edit_buf, data.data(), data.size());
    ed.data_len = size;
    draw_page();
    std::vector<uint8_t> picture = cells();
    program_state_reset();
    return picture;
}
