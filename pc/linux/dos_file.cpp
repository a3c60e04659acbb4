// Files through the C streams, with what DOS adds. The stream does the
// buffering; underneath it sit our own read and write calls, so that every
// system read or write is one operation for fault injection, and so that an
// I/O error can be put to the critical-error handler in the middle of the
// transfer and the same read or write tried again on Retry, as DOS does with a
// sector that will not read. Bytes move one at a time or as a block; a block
// meets the disk exactly as its bytes one by one would. Text mode is the DOS
// one: carriage returns go, and a byte 26 (Ctrl-Z) is the end of the file.
// A file is a regular file, a block device, or one of the character devices
// that never wait (a DOS device such as NUL, or a full disk's stand-in
// /dev/full); a FIFO, a socket, a terminal and every other character device
// is refused at once, since waiting for the other end of a FIFO or for a key
// at a terminal would hang the program with no key to end the wait, and
// bytes written to a terminal would reach it past the program's screen.
// The files of the kernel's own file systems (/proc, /sys and the like) are
// refused the same way: a read of one may wait for an event that never comes
// (/proc/kmsg waits for the next log line, and takes the lines it reads from
// the log), and a write to one is an order to the kernel, not bytes kept.
#include "pc/dos_file.h"

#include "pc/crit_hook.h"
#include "pc/linux/dos_name.h"
#include "pc/linux/fault.h"
#include "pc/linux/stand_in.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

constexpr size_t stream_buffer = 64 * 1024;

struct DosFile {
    FILE* stream = nullptr;
    int fd = -1;
    int drive = dos_default_drive;
    bool text = false;
    bool writing = false;
    bool ended = false;   // a byte 26 was read in text mode, a read failed, or a
                          // block read met the end of the file
    int pending = -1;     // a byte handed back by the integer read
    int write_error = 0;  // the last failed write, reported again at the close
    uint64_t read_in = 0; // bytes read from the disk, and of those
    uint64_t taken = 0;   // the ones handed out to the program
    char buffer[stream_buffer];
};

namespace {

// One system call, with fault injection and the Retry of an I/O error.
template <typename Call>
ssize_t device_call(DosFile* f, FaultOp op, uint16_t crit_code, Call call) {
    for (;;) {
        int err = fault_check(op);
        if (err == 0) {
            ssize_t n = call();
            if (n >= 0) return n;
            err = errno;
            if (err == EINTR) continue;
        }
        if (err == EIO) {
            if (crit_hook_raise(crit_code, crit_disk_device(f->drive))) continue;
            return -1; // errno is the handler's
        }
        errno = err;
        return -1;
    }
}

ssize_t stream_read(void* cookie, char* buf, size_t size) {
    auto* f = static_cast<DosFile*>(cookie);
    ssize_t n = device_call(f, FaultOp::read, CRIT_READ_FAULT, [&] { return ::read(f->fd, buf, size); });
    if (n > 0) f->read_in += static_cast<uint64_t>(n);
    return n;
}

// The stream takes a short count as a failure; the bytes that did go out are
// counted, the rest of the buffer is lost as with any failed write. A block
// write hands the stream more than a buffer's worth at once, which it passes
// straight on; each system call still moves at most a buffer's worth, so the
// disk sees the same pieces, at the same bytes, as byte by byte.
ssize_t stream_write(void* cookie, const char* buf, size_t size) {
    auto* f = static_cast<DosFile*>(cookie);
    size_t done = 0;
    while (done < size) {
        size_t piece = size - done < stream_buffer ? size - done : stream_buffer;
        ssize_t n = device_call(f, FaultOp::write, CRIT_WRITE_FAULT,
                                [&] { return ::write(f->fd, buf + done, piece); });
        if (n <= 0) {
            f->write_error = n == 0 ? ENOSPC : errno;
            errno = f->write_error;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int stream_close(void* cookie) {
    auto* f = static_cast<DosFile*>(cookie);
    int rc = ::close(f->fd);
    f->fd = -1;
    return rc;
}

// The kernel's memory devices that answer at once, whoever asks: /dev/null,
// /dev/zero, /dev/full, /dev/random and /dev/urandom. Every other character
// device may wait (a terminal, a pseudo-terminal's master, the kernel log, a
// serial line) or is no file to read or write bytes of (memory, ports).
bool never_waits(dev_t device) {
    if (major(device) != 1) return false;
    switch (minor(device)) {
    case 3: case 5: case 7: case 8: case 9: return true;
    default: return false;
    }
}

// What the file tools open: a regular file, a block device, or a character
// device that never waits.
bool usable(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || (S_ISCHR(st.st_mode) && never_waits(st.st_rdev));
}

// The kernel's own file systems, where a file is an interface of the kernel
// and not stored bytes: proc, sysfs, debugfs, tracefs, securityfs, the two
// cgroup file systems and the BPF one.
bool kernel_file_system(const struct statfs& fs) {
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC: case BPF_FS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool parse_mode(const char* mode, int& flags, bool& text) {
    if (mode == nullptr) return false;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return false;
    }
    text = true;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == 'b') text = false;
        else if (*p == 't') text = true;
        else return false;
    }
    return true;
}

// The error that refuses the file named by path before it is opened, or 0:
// a device that is refused is not opened at all, since opening some of them
// does something by itself (a tape rewinds, a serial line raises its DTR).
// The look at what was opened still decides, for a file that changed in
// between.
int refused_by_name(const char* path) {
    struct stat named;
    struct statfs named_fs;
    if (stat(path, &named) == 0 &&
        (!usable(named) || (statfs(path, &named_fs) == 0 && kernel_file_system(named_fs))))
        return S_ISDIR(named.st_mode) ? EISDIR : ENXIO;
    return 0;
}

// Opens path with flags when what it opens is a file the tools use; -1 with
// errno set otherwise.
int open_usable(const char* path, int flags) {
    // Without O_NONBLOCK the open of a FIFO waits for its other end. A FIFO
    // opened for writing with nobody reading fails with ENXIO; every other
    // kind of file that is refused fails with it too, so the message is the
    // same whichever end is open.
    // A terminal opened here never becomes the program's controlling one.
    int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    int err = 0;
    struct stat st;
    struct statfs st_fs;
    if (fstat(fd, &st) != 0 || fstatfs(fd, &st_fs) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!usable(st) || kernel_file_system(st_fs)) err = ENXIO;
    // The bytes then move as they always do, waiting when a device makes them.
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The stream over the open file fd of drive, which takes it over; nullptr,
// with fd closed and errno set, when it cannot be made.
DosFile* stream_of(int fd, int drive, bool text, bool writing) {
    auto* f = new DosFile;
    f->fd = fd;
    f->drive = drive;
    f->text = text;
    f->writing = writing;
    cookie_io_functions_t io{};
    if (f->writing) io.write = stream_write;
    else io.read = stream_read;
    io.close = stream_close;
    f->stream = fopencookie(f, f->writing ? "w" : "r", io);
    if (f->stream == nullptr) {
        int e = errno;
        ::close(fd);
        delete f;
        errno = e;
        return nullptr;
    }
    setvbuf(f->stream, f->buffer, _IOFBF, stream_buffer);
    return f;
}

} // namespace

DosFile* dos_fopen(const char* name, const char* mode) {
    int flags = 0;
    bool text = false;
    if (!parse_mode(mode, flags, text)) {
        errno = EINVAL;
        return nullptr;
    }
    DosName host;
    int err = dos_resolve_name(name, host);
    if (err == 0) err = fault_check(FaultOp::open);
    if (err == 0) err = refused_by_name(host.path.c_str());
    if (err != 0) {
        errno = err;
        return nullptr;
    }
    const int fd = open_usable(host.path.c_str(), flags);
    if (fd < 0) return nullptr;
    return stream_of(fd, host.drive, text, (flags & O_ACCMODE) != O_RDONLY);
}

int dos_fgetc(DosFile* f) {
    if (f == nullptr || f->writing) {
        errno = EBADF;
        return EOF;
    }
    if (f->pending >= 0) {
        int c = f->pending;
        f->pending = -1;
        return c;
    }
    if (f->ended) return EOF;
    for (;;) {
        int c = getc_unlocked(f->stream);
        if (c != EOF) f->taken++;
        if (c == EOF) {
            // After a read that failed for good, the stream stays at its end
            // instead of asking the handler again at every byte.
            if (ferror(f->stream)) f->ended = true;
            return EOF;
        }
        if (!f->text) return c;
        if (c == '\r') continue;
        if (c == 26) {
            f->ended = true;
            return EOF;
        }
        return c;
    }
}

int dos_fputc(int c, DosFile* f) {
    if (f == nullptr || !f->writing) {
        errno = EBADF;
        return EOF;
    }
    // After a failed write the stream takes nothing more.
    if (f->write_error != 0) {
        errno = f->write_error;
        return EOF;
    }
    auto byte = static_cast<unsigned char>(c);
    if ((f->text && byte == '\n' && putc_unlocked('\r', f->stream) == EOF) ||
        putc_unlocked(byte, f->stream) == EOF) {
        errno = f->write_error != 0 ? f->write_error : EIO;
        return EOF;
    }
    return byte;
}

size_t dos_fread(void* buf, size_t n, DosFile* f) {
    auto* out = static_cast<unsigned char*>(buf);
    if (f == nullptr || f->writing || f->text || f->pending >= 0) {
        // Text mode looks at every byte anyway; a handed-back byte comes first.
        size_t done = 0;
        for (int c; done < n && (c = dos_fgetc(f)) != EOF;) out[done++] = static_cast<unsigned char>(c);
        return done;
    }
    // At the end the stream is not asked again, as getc does not ask it.
    if (f->ended || feof(f->stream)) return 0;
    // First what the stream's buffer holds; then whole buffers' worth go from
    // the disk straight into buf, in the pieces and at the bytes the stream
    // would fill its buffer with, which saves copying them through it; the
    // rest fills the buffer again.
    auto held = static_cast<size_t>(f->read_in - f->taken);
    size_t done = fread_unlocked(out, 1, n < held ? n : held, f->stream);
    while (n - done >= stream_buffer) {
        ssize_t got = stream_read(f, reinterpret_cast<char*>(out + done), stream_buffer);
        if (got <= 0) {
            f->ended = true;
            f->taken += done;
            return done;
        }
        done += static_cast<size_t>(got);
    }
    done += fread_unlocked(out + done, 1, n - done, f->stream);
    f->taken += done;
    if (done < n && ferror(f->stream)) f->ended = true;
    return done;
}

size_t dos_fwrite(const void* buf, size_t n, DosFile* f) {
    const auto* in = static_cast<const unsigned char*>(buf);
    if (f == nullptr || !f->writing || f->text || n == 0) {
        size_t done = 0;
        while (done < n && dos_fputc(in[done], f) != EOF) done++;
        return done;
    }
    if (f->write_error != 0) {
        errno = f->write_error;
        return 0;
    }
    // A full buffer goes to the disk when the byte after it comes, not when
    // it fills. The stream writes whole buffers of a block at once, the last
    // one too; with the last byte held back and put on its own, every buffer
    // goes out at the same byte as it does byte by byte.
    size_t done = fwrite_unlocked(in, 1, n - 1, f->stream);
    if (done == n - 1 && putc_unlocked(in[n - 1], f->stream) != EOF) return n;
    errno = f->write_error != 0 ? f->write_error : EIO;
    return done;
}

int dos_fclose(DosFile* f) {
    if (f == nullptr) {
        errno = EBADF;
        return EOF;
    }
    int rc = fclose(f->stream);
    int err = rc != 0 ? (f->write_error != 0 ? f->write_error : errno) : f->write_error;
    int injected = fault_check(FaultOp::close);
    if (err == 0) err = injected;
    delete f;
    if (err != 0) {
        errno = err;
        return EOF;
    }
    return 0;
}

void dos_ungetc(int c, DosFile* f) {
    if (c != EOF) f->pending = c;
}
