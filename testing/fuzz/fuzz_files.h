// Files of a fuzz target: a scratch directory of its own, and whole-file
// reads and writes. The directory lies in TMPDIR, or else in memory when the
// machine has /dev/shm, since a save syncs its image and a sync there costs
// nothing; it is removed when the target ends normally (after a crash it
// stays, for a look, until run.sh removes its own scratch directory).
#pragma once
#include "testing/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline std::string& fuzz_scratch_path() {
    static std::string path;
    return path;
}

inline int fuzz_remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// The directory, made at the first call: prefix and a suffix of its own.
inline const std::string& fuzz_scratch_dir(const char* prefix) {
    std::string& path = fuzz_scratch_path();
    if (!path.empty()) return path;
    struct stat st;
    const char* tmp = std::getenv("TMPDIR");
    const char* base = tmp != nullptr && *tmp != '\0'                      ? tmp
                       : stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm"
                                                                          : "/tmp";
    std::string name = std::string(base) + "/" + prefix + "-XXXXXX";
    FUZZ_CHECK(mkdtemp(name.data()) != nullptr);
    path = name;
    std::atexit(
        [] { nftw(fuzz_scratch_path().c_str(), fuzz_remove_entry, 8, FTW_DEPTH | FTW_PHYS); });
    return path;
}

FUZZ_NO_COVERAGE inline std::vector<uint8_t> fuzz_read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    uint8_t block[8192];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

inline void fuzz_write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}
