// XMSTAKE.COM: for the DOS tests, a program that takes all far memory as
// TRELVOX does (an XMS driver's extended memory block when it is larger),
// prints its size and ends without giving it back: with exit status 1, or
// through abort() when its argument is A. What the next program finds
// shows whether the block came back on an end that did not free it.
#include "pc/far_memory.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int32_t size = far_free_size();
    const HugePtr block = far_alloc(size);
    std::printf("FAR FREE %ld %s\r\n", static_cast<long>(size), block != nullptr ? "TAKEN" : "REFUSED");
    if (argc > 1 && argv[1][0] == 'A') std::abort();
    std::exit(1);
}
