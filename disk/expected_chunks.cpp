// The table of what the disk is expected to hold of the loaded range. The
// edit buffer holds at most 64,000,000 bytes, which makes 245 chunks: the
// table stays small enough for the DOS data segment, whatever the range.
#include "disk/expected_chunks.h"

namespace {

constexpr int32_t check_chunks = (64000000 + check_chunk - 1) / check_chunk;

ByteHashValue expected_hash[check_chunks];
uint8_t expected_known[(check_chunks + 7) / 8];

void chunk_set(int32_t chunk, bool known, ByteHashValue value) {
    // A chunk past the table is dropped and so stays unknown; a compare then counts it as changed.
    if (chunk >= check_chunks) return;
    const auto bit = static_cast<uint8_t>(1u << (chunk % 8));
    expected_known[chunk / 8] = static_cast<uint8_t>(known ? expected_known[chunk / 8] | bit
                                                           : expected_known[chunk / 8] & ~bit);
    expected_hash[chunk] = value;
}

} // namespace

// Rounds up, so a partly filled last chunk counts: 262144 bytes give 1, 262145 give 2, and 0 gives
// 0.
int32_t chunks_of(int32_t length) { return (length + check_chunk - 1) / check_chunk; }

bool chunk_known(int32_t chunk) {
    return chunk < check_chunks && (expected_known[chunk / 8] >> (chunk % 8) & 1) != 0;
}

void forget_chunks(int32_t first, int32_t last) {
    for (int32_t chunk = first; chunk < last; chunk++) chunk_set(chunk, false, 0);
}

// The old hashes can stay, since chunk_done looks at one only when its known bit is set.
void forget_all_chunks() {
    for (uint8_t& bits : expected_known) bits = 0;
}

void chunk_done(ChunkRun& run) {
    // The offset already stands after the last byte added, hence the - 1: at 262144 the chunk just
    // finished is 0, not 1.
    const int32_t chunk = (run.offset - 1) / check_chunk;
    const ByteHashValue value = hash_value(run.hash);
    run.hash = ByteHash{};
    if (run.use == ChunkUse::store) {
        chunk_set(chunk, true, value);
    } else if (!chunk_known(chunk) || expected_hash[chunk] != value) {
        run.changed = true;
        chunk_set(chunk, false, 0);
    }
}

ChunkRun chunk_run(ChunkUse use, int32_t from, int32_t end) { return {use, from, end, {}, false}; }

void chunk_add(ChunkRun& run, const uint8_t* p, int32_t count) {
    while (count > 0) {
        // With offset 262144 and end 300000, chunk_end is 524288 but stop is 300000, so the short
        // last chunk is completed there. The bytes added must not run past end: piece would be 0
        // and count would never fall.
        const int32_t chunk_end = (run.offset / check_chunk + 1) * check_chunk;
        const int32_t stop = chunk_end < run.end ? chunk_end : run.end;
        const int32_t piece = stop - run.offset < count ? stop - run.offset : count;
        hash_add(run.hash, p, piece);
        p += piece;
        count -= piece;
        run.offset += piece;
        if (run.offset == stop) chunk_done(run);
    }
}
