// Block reads and writes between a file stream and far memory: dos_fread
// and dos_fwrite for a buffer anywhere in far memory, the edit buffer
// included, with the same bytes moved and the same results.
#pragma once
#include "pc/dos_file.h"
#include "pc/far_memory.h"

#include <cstddef>

size_t far_fread(HugePtr buf, size_t n, DosFile* f);
size_t far_fwrite(ConstHugePtr buf, size_t n, DosFile* f);
