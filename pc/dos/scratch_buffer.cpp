// The scratch buffer under DOS: none. The data segment holds the program's
// data, heap and stack in 64 KB, and the disk services take no buffer outside
// it, so a reading goes through the caller's transfer buffer.
#include "pc/scratch_buffer.h"

uint8_t* scratch_buffer(int32_t& size) {
    size = 0;
    return nullptr;
}
