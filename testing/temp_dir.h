// A directory of its own for one test, in the system's temporary directory
// (TMPDIR), removed with everything in it when the test ends, failed or not.
// Needs nothing but the C++ library, so the tests of pc/ and of rootsort use
// it as well as the program's.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A new directory named after prefix, which the caller removes.
inline std::string make_temp_dir(const std::string& prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary directory for " + prefix);
    return name;
}

struct TempDir {
    explicit TempDir(const std::string& prefix = "trelvox-test") : path(make_temp_dir(prefix)) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path_of(const std::string& name) const { return path + "/" + name; }

    const std::string path;
};
