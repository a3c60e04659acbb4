// What a C program finds done before main and after it: the constructors of
// static objects, the command line as argc and argv, the functions given to
// atexit, and the exit status handed to DOS.
#include "dosrt/interrupt.h"
#include "dosrt/program.h"

#include <cstdlib>

int main(int argc, char** argv);

extern "C" {
uint16_t dos_psp_segment;

using InitFunction = void (*)();
extern InitFunction __init_array_start[];
extern InitFunction __init_array_end[];
}

namespace {
constexpr int max_args = 32;
char command_tail[128];
char* args[max_args + 2];
char program_name[] = "";

constexpr int max_exit_functions = 32;
void (*exit_functions[max_exit_functions])();
int exit_count = 0;

bool blank(char c) { return c == ' ' || c == '\t'; }
} // namespace

// The PSP holds the command tail at 80h: a length byte, then the text,
// ended by a carriage return. Words are separated by blanks.
extern "C" [[noreturn]] void dos_start() {
    for (InitFunction* f = __init_array_start; f != __init_array_end; f++) (*f)();

    const uint8_t length = far_peek(dos_psp_segment, 0x80);
    int n = 0;
    for (int i = 0; i < length && i < 127; i++) {
        char c = static_cast<char>(far_peek(dos_psp_segment, static_cast<uint16_t>(0x81 + i)));
        if (c == '\r') break;
        command_tail[n++] = c;
    }
    command_tail[n] = '\0';

    int argc = 0;
    args[argc++] = program_name;
    char* p = command_tail;
    while (argc <= max_args) {
        while (blank(*p)) p++;
        if (*p == '\0') break;
        args[argc++] = p;
        while (*p != '\0' && !blank(*p)) p++;
        if (*p != '\0') *p++ = '\0';
    }
    args[argc] = nullptr;
    exit(main(argc, args));
}

extern "C" int atexit(void (*fn)()) {
    if (exit_count == max_exit_functions) return -1;
    exit_functions[exit_count++] = fn;
    return 0;
}

extern "C" [[noreturn]] void dos_terminate(int status) {
    Regs r;
    r.eax = 0x4C00u | (static_cast<uint32_t>(status) & 0xFF);
    dos_interrupt(0x21, &r);
    __builtin_unreachable();
}

extern "C" [[noreturn]] void exit(int status) {
    while (exit_count > 0) exit_functions[--exit_count]();
    dos_terminate(status);
}

extern "C" [[noreturn]] void abort() { dos_terminate(3); }
