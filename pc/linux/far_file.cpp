// On a flat address space far memory is plain memory: the stream reads and
// writes it directly.
#include "pc/far_file.h"

size_t far_fread(HugePtr buf, size_t n, DosFile* f) { return dos_fread(buf, n, f); }
size_t far_fwrite(ConstHugePtr buf, size_t n, DosFile* f) { return dos_fwrite(buf, n, f); }
