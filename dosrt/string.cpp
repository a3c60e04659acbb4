// The memory and string functions of the C library, over the program's own
// segment. The block moves use the 386's string instructions; the compiler
// calls memcpy, memmove and memset for its own copies too.
#include <cstdint>
#include <cstring>

extern "C" {

// The string instruction advances both pointers and counts n down to 0, so a separate d leaves dst
// intact for the return. It copies upward, which memmove depends on, and needs the direction flag
// clear.
void* memcpy(void* dst, const void* src, size_t n) {
    void* d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    // Copying upward is right when the destination lies below, as each source byte is read before
    // it is overwritten. With n of 0 one of the two tests always holds, so n - 1 below cannot
    // wrap.
    if (d <= s || d >= s + n) return memcpy(dst, src, n);
    // Overlapping with the destination above: copy from the end down.
    d += n - 1;
    s += n - 1;
    // The direction flag must be cleared again at once, or the next memcpy or memset would run
    // downward.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dst;
}

void* memset(void* dst, int c, size_t n) {
    void* d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    // Bytes compare unsigned, so 0x80 ranks above 0x7F.
    for (size_t i = 0; i < n; i++)
        if (p[i] != q[i]) return p[i] - q[i];
    return 0;
}

void* memchr(const void* s, int c, size_t n) {
    const auto* p = static_cast<const uint8_t*>(s);
    for (size_t i = 0; i < n; i++)
        if (p[i] == static_cast<uint8_t>(c)) return const_cast<uint8_t*>(p + i);
    return nullptr;
}

void* memmem(const void* hay, size_t hay_len, const void* needle, size_t needle_len) {
    const auto* h = static_cast<const uint8_t*>(hay);
    const auto* n = static_cast<const uint8_t*>(needle);
    if (needle_len == 0) return const_cast<uint8_t*>(h);
    if (hay_len < needle_len) return nullptr;
    // The last place a match can start: 10 bytes and a needle of 3 give 7. The length test above
    // keeps the subtraction from wrapping.
    const size_t last = hay_len - needle_len;
    for (size_t i = 0; i <= last; i++) {
        const void* hit = memchr(h + i, n[0], last - i + 1);
        if (hit == nullptr) return nullptr;
        // Jumps to the place where the first byte matched; if the rest differs, the loop's i++
        // moves on past it.
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - h);
        if (memcmp(h + i, n, needle_len) == 0) return const_cast<uint8_t*>(h + i);
    }
    return nullptr;
}

size_t strlen(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') n++;
    return n;
}

size_t strnlen(const char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != '\0') n++;
    return n;
}

char* strcpy(char* dst, const char* src) {
    char* d = dst;
    while ((*d++ = *src++) != '\0') {}
    return dst;
}

char* strncpy(char* dst, const char* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i] != '\0'; i++) dst[i] = src[i];
    // Fills the rest with zeros. A source of n or more characters leaves no terminator in dst.
    for (; i < n; i++) dst[i] = '\0';
    return dst;
}

char* strcat(char* dst, const char* src) {
    strcpy(dst + strlen(dst), src);
    return dst;
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) a++, b++;
    return static_cast<uint8_t>(*a) - static_cast<uint8_t>(*b);
}

int strncmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i]) return static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
        // Both strings end here, so the loop must not read on.
        if (a[i] == '\0') return 0;
    }
    return 0;
}

char* strchr(const char* s, int c) {
    for (;; s++) {
        // Tested before the terminator, so that searching for 0 finds the end of the string.
        if (*s == static_cast<char>(c)) return const_cast<char*>(s);
        if (*s == '\0') return nullptr;
    }
}

char* strrchr(const char* s, int c) {
    const char* last = nullptr;
    for (;; s++) {
        if (*s == static_cast<char>(c)) last = s;
        if (*s == '\0') return const_cast<char*>(last);
    }
}

} // extern "C"
