// Room for bytes that are read only to be looked at, such as a save's
// second reading of the range it checks: the larger the piece, the fewer
// transfers, but it costs memory the program may not have to spare.
#pragma once
#include <cstdint>

// A buffer that the disk services can take, and its size in bytes in size
// (a multiple of 64 KB); null and 0 where the platform spares none beyond
// the caller's own transfer buffer.
uint8_t* scratch_buffer(int32_t& size);
