// The huge pointer of far memory on a flat address space: a plain byte
// pointer, since every address reaches every byte of the edit buffer.
#pragma once
#include <cstdint>

using HugePtr = uint8_t*;
using ConstHugePtr = const uint8_t*;
