// The C library's text reads over a DOS file stream: the "%i" conversion and
// fgets. They see the stream only through dos_fgetc and dos_ungetc, so the
// DOS handles and the host's files read their numbers and lines alike.
#include "pc/dos_file.h"

#include <climits>
#include <cstdio>

namespace {

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

} // namespace

int dos_fscanf_int(DosFile* f, long* value) {
    int c = dos_fgetc(f);
    while (c != EOF && is_space(c)) c = dos_fgetc(f);
    if (c == EOF) return EOF;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = dos_fgetc(f);
    }
    if (digit_value(c) > 9) {
        dos_ungetc(c, f);
        return 0;
    }
    int base = 10;
    if (c == '0') {
        base = 8;
        c = dos_fgetc(f);
        if (c == 'x' || c == 'X') {
            base = 16;
            c = dos_fgetc(f);
        }
    }
    // The magnitude saturates, as the C library's conversion does.
    unsigned long magnitude = 0;
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    while (c != EOF && digit_value(c) < base) {
        auto d = static_cast<unsigned long>(digit_value(c));
        if (magnitude > (limit - d) / static_cast<unsigned long>(base)) magnitude = limit;
        else magnitude = magnitude * static_cast<unsigned long>(base) + d;
        c = dos_fgetc(f);
    }
    dos_ungetc(c, f);
    if (negative) {
        *value = magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude);
    } else {
        *value = static_cast<long>(magnitude);
    }
    return 1;
}

char* dos_fgets(char* buf, int n, DosFile* f) {
    if (buf == nullptr || n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
        int c = dos_fgetc(f);
        if (c == EOF) break;
        buf[i++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (i == 0 && n > 1) return nullptr;
    buf[i] = '\0';
    return buf;
}
