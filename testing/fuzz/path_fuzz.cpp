// Path split and merge, and the DOS name rules, over arbitrary text. The input
// is lines: the first a path to split, the second a path whose file part is a
// mask for the first's, the next four the drive, directory, name and extension
// handed to fnmerge as they are. Every part lands in a heap buffer of exactly
// the size the header promises, so one byte too many is caught on the spot.
#include "pc/dos_find.h"
#include "pc/path_split.h"
#include "testing/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string ascii_case(std::string s, bool upper) {
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

// A buffer of exactly n bytes, filled with a byte no result ends in.
std::unique_ptr<char[]> buffer(size_t n) {
    std::unique_ptr<char[]> b(new char[n]);
    std::memset(b.get(), 0x7F, n);
    return b;
}

struct Split {
    std::string drive, dir, name, ext;
    int flags = 0;
    bool operator==(const Split&) const = default;
    std::string file() const { return name + ext; }
};

// Takes the length of a part the way a caller would: a missing terminator
// runs into the end of the buffer and is caught there.
std::string part(const char* b, size_t size) {
    size_t n = std::strlen(b);
    FUZZ_CHECK(n < size);
    return std::string(b, n);
}

Split split(const char* path) {
    auto drive = buffer(path_drive_size);
    auto dir = buffer(path_dir_size);
    auto name = buffer(path_name_size);
    auto ext = buffer(path_ext_size);
    Split s;
    s.flags = fnsplit(path, drive.get(), dir.get(), name.get(), ext.get());
    s.drive = part(drive.get(), path_drive_size);
    s.dir = part(dir.get(), path_dir_size);
    s.name = part(name.get(), path_name_size);
    s.ext = part(ext.get(), path_ext_size);

    // The flags say which parts are there.
    FUZZ_CHECK(((s.flags & DRIVE) != 0) == !s.drive.empty());
    FUZZ_CHECK(((s.flags & DIRECTORY) != 0) == !s.dir.empty());
    FUZZ_CHECK(((s.flags & FILENAME) != 0) == !s.name.empty());
    FUZZ_CHECK(((s.flags & EXTENSION) != 0) == !s.ext.empty());
    if (s.file().find_first_of("*?") != std::string::npos) FUZZ_CHECK((s.flags & WILDCARDS) != 0);
    // Each part has its own shape.
    if (!s.drive.empty()) FUZZ_CHECK(s.drive.size() == 2 && s.drive[1] == ':');
    if (!s.dir.empty() && s.dir.size() < path_dir_size - 1)
        FUZZ_CHECK(is_separator(s.dir.back()) || s.dir.back() == '.');
    FUZZ_CHECK(s.file().find_first_of("\\/") == std::string::npos);
    if (!s.ext.empty()) FUZZ_CHECK(s.ext[0] == '.' && s.ext.find('.', 1) == std::string::npos);
    return s;
}

std::string merge(const char* drive, const char* dir, const char* name, const char* ext) {
    auto path = buffer(path_max + 1);
    fnmerge(path.get(), drive, dir, name, ext);
    return part(path.get(), path_max + 1);
}

std::string merge(const Split& s) {
    return merge(s.drive.c_str(), s.dir.c_str(), s.name.c_str(), s.ext.c_str());
}

// What fnsplit looks at: the path as a C string, without its leading blanks
// and past 80 characters.
std::string looked_at(const std::string& line) {
    const char* p = line.c_str();
    while (*p == ' ') ++p;
    return std::string(p, strnlen(p, path_max));
}

// The file part as written: after the last separator, or after the drive.
std::string file_part(const std::string& path) {
    size_t sep = path.find_last_of("\\/");
    if (sep != std::string::npos) return path.substr(sep + 1);
    return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

void check_split_merge(const std::string& line) {
    Split first = split(line.c_str());

    // Nothing cut and a directory that ends in a separator: the merge gives
    // back what was split.
    std::string path = looked_at(line);
    std::string merged = merge(first);
    size_t total = first.drive.size() + first.dir.size() + first.file().size();
    if (total == path.size() && (first.dir.empty() || is_separator(first.dir.back())))
        FUZZ_CHECK(merged == path);

    // One round may add the separator after the directory; after that the
    // split and the merge are each other's inverse.
    Split second = split(merged.c_str());
    FUZZ_CHECK(second.drive == first.drive && second.name == first.name && second.ext == first.ext);
    FUZZ_CHECK(second.dir == first.dir || second.dir == first.dir + "\\");
    FUZZ_CHECK((second.flags & ~WILDCARDS) == (first.flags & ~WILDCARDS));
    std::string merged_again = merge(second);
    Split third = split(merged_again.c_str());
    FUZZ_CHECK(third == second);
    FUZZ_CHECK(merge(third) == merged_again);
}

void check_names(const std::string& line, const Split& path, const Split& mask, uint8_t pick) {
    std::string name = path.file();
    std::string m = mask.file();

    // A file name fit for DOS comes out of the split whole, with no wildcard.
    std::string written = file_part(looked_at(line));
    if (written == "." || written == "..") {
        FUZZ_CHECK(name.empty() && (path.flags & DIRECTORY) != 0);
        FUZZ_CHECK(path.dir.size() >= written.size() || path.dir.size() == path_dir_size - 1);
    }
    if (fits_83(written.c_str())) {
        FUZZ_CHECK(name == written);
        FUZZ_CHECK((path.flags & (FILENAME | WILDCARDS)) == FILENAME);
    }
    FUZZ_CHECK(mask_match(name.c_str(), name.c_str()));
    FUZZ_CHECK(mask_match("*.*", name.c_str()));

    bool match = mask_match(m.c_str(), name.c_str());
    FUZZ_CHECK(mask_match(ascii_case(m, false).c_str(), ascii_case(name, true).c_str()) == match);
    // Two DOS names without wildcards match when they are the same name.
    if (fits_83(m.c_str()) && fits_83(name.c_str()))
        FUZZ_CHECK(match == (ascii_case(m, true) == ascii_case(name, true)));
    // Widening one place of the mask to "?" loses no match.
    if (match && !m.empty()) {
        std::string wider = m;
        size_t at = pick % m.size();
        if (wider[at] != '.' && wider[at] != '*') {
            wider[at] = '?';
            FUZZ_CHECK(mask_match(wider.c_str(), name.c_str()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (lines.size() < 6) {
        size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    check_split_merge(lines[0]);
    Split path = split(lines[0].c_str());
    Split mask = split(lines.size() > 1 ? lines[1].c_str() : "*.*");
    check_names(lines[0], path, mask, size > 0 ? data[size - 1] : 0);

    // fnmerge with parts of any length, some missing: the result is the
    // documented join, cut at 80 characters.
    const char* parts[4] = {nullptr, nullptr, nullptr, nullptr};
    for (size_t i = 2; i < lines.size(); ++i) parts[i - 2] = lines[i].c_str();
    std::string join;
    if (parts[0] != nullptr && parts[0][0] != '\0') join += std::string(1, parts[0][0]) + ":";
    if (parts[1] != nullptr && parts[1][0] != '\0') {
        join += parts[1];
        if (!is_separator(join.back())) join += '\\';
    }
    if (parts[2] != nullptr) join += parts[2];
    if (parts[3] != nullptr) join += parts[3];
    if (join.size() > path_max) join.resize(path_max);
    FUZZ_CHECK(merge(parts[0], parts[1], parts[2], parts[3]) == join);
    return 0;
}
