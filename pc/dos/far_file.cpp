// Stream transfers with far memory on DOS: the bytes pass through a block
// in the program's data, as many at a time as the stream's own buffer holds,
// and move between it and far memory with far_copy.
#include "pc/far_file.h"

#include <cstdint>

namespace {
constexpr size_t block = 512;
}

size_t far_fread(HugePtr buf, size_t n, DosFile* f) {
    uint8_t bytes[block];
    size_t done = 0;
    while (done < n) {
        const size_t want = n - done < block ? n - done : block;
        const size_t got = dos_fread(bytes, want, f);
        far_copy(buf + static_cast<int32_t>(done), bytes, static_cast<int32_t>(got));
        done += got;
        if (got < want) break;
    }
    return done;
}

size_t far_fwrite(ConstHugePtr buf, size_t n, DosFile* f) {
    uint8_t bytes[block];
    size_t done = 0;
    while (done < n) {
        const size_t want = n - done < block ? n - done : block;
        far_copy(bytes, buf + static_cast<int32_t>(done), static_cast<int32_t>(want));
        const size_t put = dos_fwrite(bytes, want, f);
        done += put;
        if (put < want) break;
    }
    return done;
}
