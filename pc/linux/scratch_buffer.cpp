// The scratch buffer on Linux: 1 MiB in the program's own memory, whose
// pages the system gives only when a save first reads into them.
#include "pc/scratch_buffer.h"

namespace {
constexpr int32_t scratch_size = 1 << 20;
alignas(64) uint8_t scratch[scratch_size];
} // namespace

uint8_t* scratch_buffer(int32_t& size) {
    size = scratch_size;
    return scratch;
}
