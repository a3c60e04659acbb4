// Files as a DOS program sees them through its C library: named the DOS way
// (drive letters, "\" or "/", any case), opened in text or binary mode, read
// and written through a buffered stream a byte or a block at a time.
#pragma once

#include <cstddef>

struct DosFile;

// mode: "r", "w" or "a", then "b" (binary) or "t" (text, the default).
// Text mode drops every carriage return on reading and ends the stream at a
// byte 26; on writing a line feed goes out as carriage return and line feed.
// The open never waits, and nothing reaches the user's terminal but through
// the program's own screen: a directory fails with EISDIR, and a file that
// could keep the program waiting, or is the terminal itself, with ENXIO.
// Returns nullptr with errno set on failure.
DosFile* dos_fopen(const char* name, const char* mode);

// The next byte (0 to 255), or EOF (-1) at the end of the file or on an error.
int dos_fgetc(DosFile* f);

// Writes the byte c; returns it as 0 to 255, or EOF with errno set.
int dos_fputc(int c, DosFile* f);

// Reads up to n bytes into buf, as n calls of dos_fgetc would: fewer only at
// the end of the file or after a read that failed for good. The disk is read
// in the same pieces and at the same bytes as byte by byte.
size_t dos_fread(void* buf, size_t n, DosFile* f);

// Writes the n bytes of buf, as n calls of dos_fputc would, with the disk
// written at the same bytes; returns how many were taken, fewer than n with
// errno set when a write failed (after a failed write the stream takes none).
size_t dos_fwrite(const void* buf, size_t n, DosFile* f);

// Flushes and closes; 0, or EOF with errno set when a write, here or earlier,
// failed or the close did. The DosFile is gone either way.
int dos_fclose(DosFile* f);

// Hands c back to the stream: the next dos_fgetc gives it again. One byte at
// a time; EOF hands back nothing.
void dos_ungetc(int c, DosFile* f);

// The "%i" conversion: white space (line ends too) skipped, an optional sign,
// then decimal digits, octal after a leading 0, hexadecimal after 0x or 0X.
// The first character that cannot continue the number is left for the next
// read. Returns 1 with *value set, 0 when no number stands there, or EOF when
// the file ends before anything but white space.
int dos_fscanf_int(DosFile* f, long* value);

// As fgets: at most n - 1 bytes, up to and including a line feed, then a zero.
// Returns buf, or nullptr when the file ended (or failed) before any byte.
char* dos_fgets(char* buf, int n, DosFile* f);
