// The open image files of the drives (see image_cache.h). A handful of
// entries, each a path, its open mode, and whether it was written; looked up
// by a walk over the list, which never holds more than a few drives' files.
#include "pc/image_cache.h"

#include "pc/fault.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct CachedImage {
    std::string path;
    int fd;
    bool writable;
    bool written = false;
    int drive = 0;
    int64_t size = -1;
    bool dropped = false; // after a failed transfer: no call uses it again
};

// Beyond this many open files the clean ones are closed before another
// opens, so that calls outside a load or save, with no reset after them,
// cannot gather descriptors without bound.
constexpr size_t cache_limit = 8;

std::vector<CachedImage> cache;

void close_clean() {
    std::erase_if(cache, [](const CachedImage& c) {
        if (c.written) return false;
        close(c.fd);
        return true;
    });
}

} // namespace

int image_cache_open(const std::string& path, bool writable, int& error) {
    for (const CachedImage& c : cache)
        if (!c.dropped && c.path == path && (c.writable || !writable)) return c.fd;
    if (cache.size() >= cache_limit) close_clean();
    error = fault_check(FaultOp::open);
    if (error != 0) return -1;
    const int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    cache.push_back({path, fd, writable});
    return fd;
}

bool image_cache_holds(const std::string& path) {
    return std::any_of(cache.begin(), cache.end(),
                       [&](const CachedImage& c) { return !c.dropped && c.path == path; });
}

int64_t image_cache_size(int fd) {
    for (const CachedImage& c : cache)
        if (c.fd == fd) return c.size;
    return -1;
}

void image_cache_set_size(int fd, int64_t size) {
    for (CachedImage& c : cache)
        if (c.fd == fd) c.size = size;
}

void image_cache_written(int fd, int drive) {
    for (CachedImage& c : cache) {
        if (c.fd != fd) continue;
        c.written = true;
        c.drive = drive;
    }
}

void image_cache_drop(int fd) {
    auto it = std::find_if(cache.begin(), cache.end(),
                           [fd](const CachedImage& c) { return c.fd == fd; });
    if (it == cache.end()) return;
    if (it->written) {
        it->dropped = true;
        return;
    }
    close(it->fd);
    cache.erase(it);
}

std::vector<WrittenImage> image_cache_written_files() {
    std::vector<WrittenImage> files;
    for (const CachedImage& c : cache)
        if (c.written) files.push_back({c.fd, c.drive});
    return files;
}

void image_cache_close_all() {
    for (const CachedImage& c : cache) close(c.fd);
    cache.clear();
}
