// Where a search over a host directory stands. It lives wholly inside the
// FindBlock, so a search given up halfway leaves nothing behind.
#pragma once
#include <cstdint>

// One file the search found, in the form of a DOS directory entry.
struct FindHit {
    uint8_t attrib;
    uint16_t time;
    uint16_t date;
    int32_t size;
    char name[13];
};

struct FindSearch {
    char dir[4096];    // the host directory searched
    char mask[11];     // the mask in directory-entry form, base and extension padded
    uint8_t attrib;    // the attribute asked for
    bool done;         // the directory has been read to its end
    uint8_t count;     // hits held
    uint8_t next;      // the next hit to hand out
    uint32_t consumed; // directory entries read so far
    FindHit hits[16];
};

