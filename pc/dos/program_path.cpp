// Where the running program's file lives, from DOS: the environment block
// (its segment at PSP:2Ch) ends with an empty string, then a word count and
// the program's full path, as DOS 3 and later hand it to every program.
// Whether a file exists is asked with INT 21h 4300h, which gives a file's
// attributes.
#include "pc/program_path.h"

#include "dosrt/interrupt.h"
#include "dosrt/program.h"

namespace {
char directory[128];
bool looked = false;

void find_directory() {
    looked = true;
    const uint16_t env = far_peek_word(dos_psp_segment, 0x2C);
    if (env == 0) return;
    // The strings end at the first pair of zero bytes.
    uint16_t at = 0;
    while (at < 0x7FF0 && !(far_peek(env, at) == 0 && far_peek(env, static_cast<uint16_t>(at + 1)) == 0)) at++;
    at = static_cast<uint16_t>(at + 2);
    if (far_peek(env, at) == 0 && far_peek(env, static_cast<uint16_t>(at + 1)) == 0) return;
    at = static_cast<uint16_t>(at + 2);
    int n = 0, last_separator = -1;
    for (; n < static_cast<int>(sizeof directory) - 1; n++) {
        const char c = static_cast<char>(far_peek(env, static_cast<uint16_t>(at + n)));
        if (c == '\0') break;
        if (c == '\\' || c == '/') last_separator = n;
        directory[n] = c;
    }
    directory[last_separator >= 0 ? last_separator : 0] = '\0';
}
} // namespace

const char* program_directory() {
    if (!looked) find_directory();
    return directory;
}

bool file_exists(const char* path) {
    Regs r;
    r.eax = 0x00;
    r.edx = near_offset(path);
    r = dos_call(0x43, r);
    return !r.carry() && (r.cx() & 0x10) == 0;
}
