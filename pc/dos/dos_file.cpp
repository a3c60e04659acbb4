// Files through DOS handles (INT 21h 3Ch create, 3Dh open, 3Eh close, 3Fh
// read, 40h write, 42h seek) under a small stream of our own: one buffer of
// 512 bytes, filled or emptied a sector's worth at a time. DOS itself takes
// drive letters, both slashes and names in any case. Text mode is the DOS
// one: carriage returns go on reading and a byte 26 ends the file; a line
// feed goes out as carriage return and line feed. A DOS call that fails
// reports its error through errno, the handler's code after an Abort.
// DOS's CON driver writes into video memory, which on the PC is the
// program's own screen: around each read or write of a character device the
// screen's cells and the cursor are kept and put back, so that CON's echo
// and output leave the page as it was. CON opened in binary mode to be
// written is switched to raw mode while it is open (IOCTL 4401h), as a C
// library's binary stream does: in DOS's cooked mode CON ends a write at a
// byte 26 and looks for Ctrl+C in every one, so disk bytes would not all
// arrive. Read, CON stays cooked: a raw read would wait for the whole 512
// bytes the stream asks for, where a cooked one ends with the line. The
// other devices keep their mode, in which DOS hands their driver one byte
// at a time and each failure is asked about. NUL answers a read with the
// whole count and no data (FreeDOS), so a read of it is the end of the
// file at once, as reading /dev/null is.
#include "pc/dos_file.h"

#include "pc/dos/crit_state.h"
#include "dosrt/interrupt.h"
#include "pc/dos/screen_cells.h"
#include "pc/far_memory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr uint16_t buffer_size = 512;
constexpr int32_t screen_bytes = 80 * 25 * 2;
} // namespace

struct DosFile {
    uint16_t handle;
    bool device;      // a character device other than NUL (CON, AUX, PRN), not a file
    int cooked;       // a device switched to raw mode: its device word before, else -1
    bool text;
    bool writing;
    bool ended;       // the end of the file, a byte 26 in text mode, or a failed read
    bool failed;      // a write failed: the stream takes no more
    int write_error;  // that write's errno, reported again at the close
    int pending;      // a byte handed back by the integer read, or -1
    uint16_t pos, len; // reading: the next byte and the end of what is held
    uint8_t buffer[buffer_size];
};

namespace {

// One DOS call that may meet a critical error; false with errno set.
bool file_call(uint8_t function, Regs& r) {
    crit_call_begin();
    r = dos_call(function, r);
    if (r.carry() || crit_call_aborted()) {
        errno = dos_failure_errno(r.ax());
        return false;
    }
    return true;
}

// A read or write of the handle; for a character device with the screen
// kept around it.
bool transfer_call(DosFile* f, uint8_t function, Regs& r) {
    if (!f->device) return file_call(function, r);
    static uint8_t kept[screen_bytes];
    far_copy(HugePtr(kept), screen_cells, screen_bytes);
    Regs cursor;
    cursor.eax = 0x0300; // page 0's cursor position, in DX
    dos_interrupt(0x10, &cursor);
    const bool ok = file_call(function, r);
    far_copy(screen_cells, HugePtr(kept), screen_bytes);
    Regs back;
    back.eax = 0x0200;
    back.edx = cursor.edx;
    dos_interrupt(0x10, &back);
    return ok;
}

// The handle's device word (IOCTL 4400h), or 0 for a file or when DOS
// cannot tell: bit 7 a character device, bit 5 raw mode, bit 2 the NUL
// device, which never reaches the screen and takes the long exports, bits
// 0 and 1 the console's input and output.
uint16_t device_word(uint16_t handle) {
    Regs r;
    r.ebx = handle;
    r = dos_call(0x44, r);
    return r.carry() ? 0 : r.dx();
}

// The device's word set again (IOCTL 4401h: DH must be 0).
void set_device_word(uint16_t handle, uint16_t word) {
    Regs r;
    r.eax = 0x01;
    r.ebx = handle;
    r.edx = word & 0xFF;
    dos_call(0x44, r);
}

bool open_handle(const char* name, uint8_t function, uint8_t access, uint16_t& handle) {
    Regs r;
    r.eax = access;
    r.ecx = 0; // attributes of a new file: none
    r.edx = near_offset(name);
    if (!file_call(function, r)) return false;
    handle = r.ax();
    return true;
}

bool write_out(DosFile* f, const uint8_t* bytes, uint16_t n) {
    if (n == 0) return true;
    Regs r;
    r.ebx = f->handle;
    r.ecx = n;
    r.edx = near_offset(bytes);
    if (!transfer_call(f, 0x40, r)) return false;
    if (r.ax() != n) {
        errno = ENOSPC; // DOS writes fewer bytes only when the disk is full
        return false;
    }
    return true;
}

bool flush(DosFile* f) {
    if (!f->writing || f->len == 0 || f->failed) return !f->failed;
    const uint16_t n = f->len;
    f->len = 0;
    if (write_out(f, f->buffer, n)) return true;
    f->failed = true;
    f->write_error = errno;
    return false;
}

// The next raw byte of the file, or EOF.
int next_byte(DosFile* f) {
    if (f->pos == f->len) {
        if (f->ended) return EOF;
        Regs r;
        r.ebx = f->handle;
        r.ecx = buffer_size;
        r.edx = near_offset(f->buffer);
        if (!transfer_call(f, 0x3F, r) || r.ax() == 0) {
            f->ended = true;
            return EOF;
        }
        f->pos = 0;
        f->len = r.ax();
    }
    return f->buffer[f->pos++];
}

bool put_byte(DosFile* f, uint8_t c) {
    if (f->failed) return false;
    f->buffer[f->len++] = c;
    return f->len < buffer_size || flush(f);
}

} // namespace

DosFile* dos_fopen(const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    auto* f = static_cast<DosFile*>(std::malloc(sizeof(DosFile)));
    if (f == nullptr) return nullptr;
    std::memset(f, 0, sizeof *f);
    f->text = std::strchr(mode + 1, 'b') == nullptr;
    f->writing = mode[0] != 'r';
    f->pending = -1;
    bool opened;
    if (mode[0] == 'r') {
        opened = open_handle(name, 0x3D, 0x00, f->handle);
    } else if (mode[0] == 'w') {
        opened = open_handle(name, 0x3C, 0x00, f->handle);
    } else {
        // Append: the file as it is, or a new one; the stream starts at its end.
        opened = open_handle(name, 0x3D, 0x01, f->handle);
        if (!opened && errno == ENOENT) opened = open_handle(name, 0x3C, 0x00, f->handle);
        if (opened) {
            Regs r;
            r.eax = 0x02; // from the end
            r.ebx = f->handle;
            opened = file_call(0x42, r);
        }
    }
    if (!opened) {
        const int error = errno;
        std::free(f);
        errno = error;
        return nullptr;
    }
    const uint16_t word = device_word(f->handle);
    f->device = (word & 0x80) != 0 && (word & 0x04) == 0;
    f->ended = (word & 0x84) == 0x84; // NUL
    f->cooked = -1;
    if ((word & 0x80) != 0 && (word & 0x03) != 0 && (word & 0x20) == 0 && !f->text && f->writing) {
        f->cooked = word;
        set_device_word(f->handle, static_cast<uint16_t>(word | 0x20));
    }
    return f;
}

int dos_fgetc(DosFile* f) {
    if (f->pending >= 0) {
        int c = f->pending;
        f->pending = -1;
        return c;
    }
    for (;;) {
        int c = next_byte(f);
        if (!f->text || c == EOF) return c;
        if (c == '\r') continue;
        if (c == 26) {
            f->ended = true;
            f->pos = f->len;
            return EOF;
        }
        return c;
    }
}

int dos_fputc(int c, DosFile* f) {
    const auto byte = static_cast<uint8_t>(c);
    if (f->text && byte == '\n' && !put_byte(f, '\r')) return EOF;
    if (!put_byte(f, byte)) {
        errno = f->write_error;
        return EOF;
    }
    return byte;
}

size_t dos_fread(void* buf, size_t n, DosFile* f) {
    auto* out = static_cast<uint8_t*>(buf);
    size_t i = 0;
    for (; i < n; i++) {
        int c = dos_fgetc(f);
        if (c == EOF) break;
        out[i] = static_cast<uint8_t>(c);
    }
    return i;
}

size_t dos_fwrite(const void* buf, size_t n, DosFile* f) {
    const auto* in = static_cast<const uint8_t*>(buf);
    for (size_t i = 0; i < n; i++)
        if (dos_fputc(in[i], f) == EOF) return i;
    return n;
}

int dos_fclose(DosFile* f) {
    bool ok = flush(f);
    int error = f->failed ? f->write_error : 0;
    if (f->cooked >= 0) set_device_word(f->handle, static_cast<uint16_t>(f->cooked));
    Regs r;
    r.ebx = f->handle;
    if (!file_call(0x3E, r) && ok) {
        ok = false;
        error = errno;
    }
    if (f->failed) ok = false;
    std::free(f);
    if (ok) return 0;
    errno = error;
    return EOF;
}

void dos_ungetc(int c, DosFile* f) {
    if (c != EOF) f->pending = c;
}
