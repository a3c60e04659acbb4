// What the disk is expected to hold of the loaded range, chunk by chunk of
// 512 sectors: a hash of each chunk's bytes as the load read them, replaced
// by what each save wrote there, and whether a chunk is known at all. The
// load stores a run of chunks; a save compares a run with them before it
// writes, and stores what it wrote, or what it read back, afterwards.
#pragma once
#include "pc/byte_hash.h"

#include <cstdint>

// A whole number of load and save chunks, so that no load or save transfer
// spans two of them.
constexpr int32_t check_chunk = 262144; // 512 sectors

// The chunks that length bytes from the range's start reach into.
int32_t chunks_of(int32_t length);

// Whether chunk is known, and what it holds.
bool chunk_known(int32_t chunk);
// Makes every chunk of [first, last) unknown.
void forget_chunks(int32_t first, int32_t last);
// Makes every chunk unknown, as a load begins.
void forget_all_chunks();

// The bytes of a range as they come, in order from a chunk's start on, hashed
// chunk by chunk. Each chunk completed is stored as expected (store), or
// compared with what is expected of it (compare): then a chunk that differs,
// or was not known, counts as changed and stays unknown.
enum class ChunkUse { store, compare };
struct ChunkRun {
    ChunkUse use;
    int32_t offset; // of the next byte in the range
    int32_t end;    // the range's length
    ByteHash hash;
    bool changed = false;
};

// A run of use over the range's bytes [from, end); from is a chunk's start.
ChunkRun chunk_run(ChunkUse use, int32_t from, int32_t end);

// Adds count bytes from p on, the next of the run's range.
void chunk_add(ChunkRun& run, const uint8_t* p, int32_t count);
// Completes the chunk the run stands in with the bytes added so far (the run
// ended before the chunk did, as a load cut short by a failed read does).
void chunk_done(ChunkRun& run);
