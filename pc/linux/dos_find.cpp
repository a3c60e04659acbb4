// The DOS directory search over a host directory. DOS keeps the place of a
// search in the caller's data block and nothing else; so does this one: the
// directory is read in batches of up to 16 matching entries, and each batch
// opens the directory afresh and skips what earlier batches read. The order is
// the directory's own. What the host has that a FAT directory could not hold
// (long or odd names, dot files, which are hidden files on DOS, anything but
// plain files and directories) is not listed, and of names that differ only
// in case only the one a DOS open reaches is.
#include "pc/dos_find.h"

#include "pc/linux/dos_name.h"
#include "pc/path_split.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A name or mask in directory-entry form: 8 + 3 places.
void to_entry_form(const char* s, char out[11]) {
    std::memset(out, ' ', 11);
    const char* p = s;
    for (int i = 0; *p != '\0' && *p != '.'; ++p) {
        if (*p == '*') {
            while (i < 8) out[i++] = '?';
        } else if (i < 8) {
            out[i++] = upper(*p);
        }
    }
    if (*p != '.') return;
    ++p;
    for (int i = 8; *p != '\0' && *p != '.'; ++p) {
        if (*p == '*') {
            while (i < 11) out[i++] = '?';
        } else if (i < 11) {
            out[i++] = upper(*p);
        }
    }
}

void fat_stamp(time_t when, uint16_t& time, uint16_t& date) {
    struct tm t{};
    localtime_r(&when, &t);
    int year = t.tm_year + 1900;
    if (year < 1980 || year > 2107) {
        // Outside what a FAT date holds: its first or its last moment.
        bool early = year < 1980;
        t.tm_year = early ? 80 : 207;
        t.tm_mon = early ? 0 : 11;
        t.tm_mday = early ? 1 : 31;
        t.tm_hour = early ? 0 : 23;
        t.tm_min = early ? 0 : 59;
        t.tm_sec = early ? 0 : 58;
    }
    int sec = t.tm_sec > 59 ? 59 : t.tm_sec;
    time = static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | sec / 2);
    date = static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// Whether the entry belongs in the search; if so, its hit.
bool take_entry(const FindSearch& s, const char* name, FindHit& hit) {
    if (!fits_83(name)) return false;
    char form[11];
    to_entry_form(name, form);
    for (int i = 0; i < 11; ++i) {
        if (s.mask[i] != '?' && s.mask[i] != form[i]) return false;
    }
    // Names that differ only in case are one DOS name: it is listed once,
    // as the file an open of that name reaches.
    char upper_name[13] = {};
    for (int i = 0; name[i] != '\0'; ++i) upper_name[i] = upper(name[i]);
    if (dos_match_entry(s.dir, upper_name) != name) return false;
    std::string path = std::string(s.dir) + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    bool dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(dir && (s.attrib & 0x10) != 0)) return false;
    hit.attrib = dir ? 0x10 : 0x20;
    if (access(path.c_str(), W_OK) != 0) hit.attrib |= 0x01;
    fat_stamp(st.st_mtime, hit.time, hit.date);
    hit.size = dir ? 0 : st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
    std::memcpy(hit.name, upper_name, sizeof hit.name);
    return true;
}

// Reads the next batch of hits, past the entries earlier batches read.
void read_batch(FindSearch& s) {
    s.count = 0;
    s.next = 0;
    DIR* d = opendir(s.dir);
    if (d == nullptr) {
        s.done = true;
        return;
    }
    uint32_t skipped = 0;
    while (s.count < sizeof s.hits / sizeof s.hits[0]) {
        dirent* e = readdir(d);
        if (e == nullptr) {
            s.done = true;
            break;
        }
        if (skipped < s.consumed) {
            ++skipped;
            continue;
        }
        ++skipped;
        ++s.consumed;
        if (take_entry(s, e->d_name, s.hits[s.count])) ++s.count;
    }
    closedir(d);
}

} // namespace

bool mask_match(const char* mask83, const char* name83) {
    if (mask83 == nullptr || name83 == nullptr) return false;
    char mask[11];
    char name[11];
    to_entry_form(mask83, mask);
    to_entry_form(name83, name);
    for (int i = 0; i < 11; ++i) {
        if (mask[i] != '?' && mask[i] != name[i]) return false;
    }
    return true;
}

int find_first(const char* mask, FindBlock* fb, int attrib) {
    if (mask == nullptr || fb == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::memset(fb, 0, sizeof *fb);
    FindSearch& s = fb->search;
    s.done = true;
    // The file mask follows the drive and the last separator.
    const char* file = mask;
    if (((mask[0] | 0x20) >= 'a' && (mask[0] | 0x20) <= 'z') && mask[1] == ':') file = mask + 2;
    for (const char* p = file; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') file = p + 1;
    }
    if (*file == '\0') {
        errno = ENOENT;
        return -1;
    }
    DosName host;
    int err = dos_resolve_name((std::string(mask, file) + ".").c_str(), host);
    struct stat st;
    if (err == 0 && (stat(host.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) err = ENOENT;
    if (err == 0 && host.path.size() >= sizeof s.dir) err = ENAMETOOLONG;
    if (err != 0) {
        errno = err;
        return -1;
    }
    std::memcpy(s.dir, host.path.c_str(), host.path.size() + 1);
    to_entry_form(file, s.mask);
    s.attrib = static_cast<uint8_t>(attrib);
    s.done = false;
    return find_next(fb);
}

int find_next(FindBlock* fb) {
    if (fb == nullptr) {
        errno = EINVAL;
        return -1;
    }
    FindSearch& s = fb->search;
    while (s.next >= s.count) {
        if (s.done) {
            errno = ENOENT;
            return -1;
        }
        read_batch(s);
    }
    const FindHit& hit = s.hits[s.next++];
    fb->attrib = hit.attrib;
    fb->time = hit.time;
    fb->date = hit.date;
    fb->size = hit.size;
    std::memcpy(fb->name, hit.name, sizeof fb->name);
    return 0;
}
