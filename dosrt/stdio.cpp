// The standard output and error streams of the C library over DOS handles 1
// and 2, unbuffered, and the printf family through the runtime's formatter.
#include "dosrt/format.h"
#include "dosrt/interrupt.h"

#include <cstdio>
#include <cstring>

struct FILE {
    uint16_t handle;
};

namespace {
FILE out_stream{1};
FILE err_stream{2};

// INT 21h 40h: write to a handle.
int write_handle(FILE* stream, const char* text, size_t n) {
    Regs r;
    r.ebx = stream->handle;
    r.ecx = static_cast<uint32_t>(n);
    r.edx = near_offset(text);
    r = dos_call(0x40, r);
    // A write that stops short counts as a failure too: DOS can return with carry clear and fewer
    // bytes in AX than asked for, as on a full disk.
    return r.carry() || r.ax() != n ? EOF : 0;
}
} // namespace

extern "C" {
FILE* stdout = &out_stream;
FILE* stderr = &err_stream;

int fputs(const char* text, FILE* stream) { return write_handle(stream, text, strlen(text)); }

int fputc(int c, FILE* stream) {
    char ch = static_cast<char>(c);
    // The result goes through an unsigned byte, so writing 0xFF returns 255 and cannot be taken
    // for EOF, which is negative.
    return write_handle(stream, &ch, 1) == EOF ? EOF : static_cast<uint8_t>(c);
}

int vsnprintf(char* out, size_t size, const char* format, va_list args) {
    return format_text(out, size, format, args);
}

int snprintf(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = format_text(out, size, format, args);
    va_end(args);
    return n;
}

namespace {
int vprint(FILE* stream, const char* format, va_list args) {
    char text[256];
    // One call puts out at most 255 characters. The return value is the formatter's count, while
    // strlen measures what the buffer really holds.
    int n = format_text(text, sizeof text, format, args);
    return write_handle(stream, text, strlen(text)) == EOF ? -1 : n;
}
} // namespace

int fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprint(stream, format, args);
    va_end(args);
    return n;
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Reads the stdout pointer at each call, so pointing it at another stream redirects printf as
    // well.
    int n = vprint(stdout, format, args);
    va_end(args);
    return n;
}
}
