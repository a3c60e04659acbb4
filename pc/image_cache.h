// The image files and block devices the disk services keep open between
// calls. A load or a save moves many chunks over the same image; opening it
// once for the lot, and syncing it once at the end, is what makes the
// transfer run at the speed of the disk. The DOS disk reset ends the run:
// it syncs what was written and closes everything, so the next call opens
// the image afresh and sees a disk swapped or an image replaced meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The descriptor of path, open for reading, or for reading and writing when
// writable is set; opened now (one FaultOp::open check) when it is not open
// yet. -1 with error set to the errno when it cannot be opened.
int image_cache_open(const std::string& path, bool writable, int& error);

// Whether path is open and usable by a call (not dropped).
bool image_cache_holds(const std::string& path);

// The size of the file fd in bytes as noted after it was opened, or -1 when
// none was noted yet. A run of calls takes it once: a disk does not change
// its size in the middle of a load, and an image cut short meanwhile shows
// as a read that ends early.
int64_t image_cache_size(int fd);
void image_cache_set_size(int fd, int64_t size);

// A write is about to be made through fd for drive (0 = A:): the reset must
// sync the file before it closes it.
void image_cache_written(int fd, int drive);

// A transfer through fd failed: the next call opens the image again. A file
// not written is closed at once; a written one stays open, out of reach of
// the calls, until the reset has synced it.
void image_cache_drop(int fd);

struct WrittenImage {
    int fd;
    int drive; // the drive of the last write, for the critical-error question
};
// The files written since the last reset, in the order they were opened.
std::vector<WrittenImage> image_cache_written_files();

// Closes every file the cache holds.
void image_cache_close_all();
