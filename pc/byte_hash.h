// A hash of a run of bytes taken in pieces, for telling whether the bytes on
// a disk are still those that were read. The same bytes give the same value
// within one run of the program, whether they come in one piece or in
// several, as long as every piece but the last is a multiple of 64 bytes; a
// change of any one byte always changes the value. The state and the width
// of the value are the platform's own (byte_hash_state.h): a fast 64-bit hash
// on the vector units of a 64-bit PC, a 32-bit one in real mode.
#pragma once
#include "byte_hash_state.h"

#include <cstdint>

// Adds count bytes from p on to h.
void hash_add(ByteHash& h, const uint8_t* p, int32_t count);
// The value of the bytes added to h so far.
ByteHashValue hash_value(const ByteHash& h);
// The value of the count bytes from p on, in one piece.
ByteHashValue hash_of(const uint8_t* p, int32_t count);
