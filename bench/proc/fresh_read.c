/* The reference for the first load after start-up: a plain C program that
 * reads the range the way the load does, with pread in 16 KB pieces, into
 * memory allocated fresh for it, and says so on its output. A program that
 * loads a range before it draws anything can start no sooner than this.
 * The memory is mapped from the system, page-aligned like the edit buffer:
 * malloc's large blocks begin 16 bytes into their first page, and reads to
 * such an address ran about a third slower on the machine measured, which
 * would flatter anything compared with this.
 *
 *   fresh_read IMAGE LENGTH [again]
 *
 * Prints "fresh-read-done" and the seconds from the start of main to the end
 * of the last read; exits 1 when the image cannot be read. With "again" it
 * reads the range a second time into the same memory, now in use, and times
 * that read alone: the reference for a load into a buffer a load filled
 * before, which moves the bytes into memory that is not in the cache, as dd's
 * one small buffer always is. */
#include <fcntl.h>
#include <sys/mman.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: fresh_read IMAGE LENGTH [again]\n");
        return 2;
    }
    const int rounds = argc == 4 ? 2 : 1;
    double start = now();
    const long length = atol(argv[2]);
    const int fd = open(argv[1], O_RDONLY);
    void* block = length > 0 ? mmap(NULL, (size_t)length, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : MAP_FAILED;
    unsigned char* buffer = block;
    if (fd < 0 || block == MAP_FAILED) {
        perror("fresh_read");
        return 1;
    }
    for (int round = 0; round < rounds; round++) {
        if (round > 0) start = now();
        for (long offset = 0; offset < length; offset += 16384) {
            const long piece = length - offset < 16384 ? length - offset : 16384;
            if (pread(fd, buffer + offset, (size_t)piece, offset) != piece) {
                perror("fresh_read");
                return 1;
            }
        }
    }
    const double end = now();
    printf("fresh-read-done %.6f\n", end - start);
    fflush(stdout);
    munmap(block, (size_t)length);
    close(fd);
    return 0;
}
