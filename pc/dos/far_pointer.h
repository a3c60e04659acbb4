// The huge pointer of the DOS build: a far address that reads like a byte
// pointer (p + n, p[n], *p) over a block larger than 64 KB. It holds the
// 20-bit physical address, so it is always normalised: segment = address
// >> 4, offset = address & 15, and adding any position up to the end of
// conventional memory gives the right segment and offset. Each byte read or
// written through it loads FS; code that sweeps a block goes through the
// far_ functions, which move whole 64 KB windows with the string
// instructions.
//
// A pointer into the extended memory block of an XMS driver (the edit
// buffer, when the driver gives more than conventional memory holds) has
// the top bit set over the position in the block; its bytes are reached by
// the driver's moves (pc/dos/xms_block.h), and arithmetic and comparison
// work on it as on any other.
#pragma once
#include "pc/dos/xms_block.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t xms_address_bit = 0x80000000u;

class HugeRef {
  public:
    explicit HugeRef(uint32_t address) : address_(address) {}
    operator uint8_t() const {
        if (address_ & xms_address_bit) return xms_peek(static_cast<int32_t>(address_ & ~xms_address_bit));
        uint8_t value;
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                     : "=q"(value)
                     : "r"(address_ >> 4), "r"(address_ & 15)
                     : "memory");
        return value;
    }
    HugeRef& operator=(uint8_t value) {
        if (address_ & xms_address_bit) {
            xms_poke(static_cast<int32_t>(address_ & ~xms_address_bit), value);
            return *this;
        }
        asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                     :
                     : "r"(address_ >> 4), "r"(address_ & 15), "q"(value)
                     : "memory");
        return *this;
    }
    HugeRef& operator=(const HugeRef& other) { return *this = static_cast<uint8_t>(other); }

  private:
    uint32_t address_;
};

class HugePtr {
  public:
    constexpr HugePtr() = default;
    constexpr HugePtr(std::nullptr_t) {}
    // A pointer into the program's data segment.
    HugePtr(const void* near) : address_(data_base() + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(near))) {}
    static constexpr HugePtr at(uint16_t segment, uint16_t offset) {
        HugePtr p;
        p.address_ = uint32_t{segment} * 16 + offset;
        return p;
    }

    // Position pos of the extended memory block.
    static constexpr HugePtr extended(int32_t pos) {
        HugePtr p;
        p.address_ = xms_address_bit | static_cast<uint32_t>(pos);
        return p;
    }
    bool is_extended() const { return (address_ & xms_address_bit) != 0; }
    int32_t position() const { return static_cast<int32_t>(address_ & ~xms_address_bit); }

    // Of a pointer into conventional memory.
    uint16_t segment() const { return static_cast<uint16_t>(address_ >> 4); }
    uint16_t offset() const { return static_cast<uint16_t>(address_ & 15); }
    uint32_t address() const { return address_; }

    HugePtr operator+(int32_t n) const { return from(address_ + static_cast<uint32_t>(n)); }
    HugePtr operator-(int32_t n) const { return from(address_ - static_cast<uint32_t>(n)); }
    int32_t operator-(HugePtr other) const { return static_cast<int32_t>(address_ - other.address_); }
    HugePtr& operator+=(int32_t n) { return *this = *this + n; }
    HugeRef operator[](int32_t n) const { return HugeRef(address_ + static_cast<uint32_t>(n)); }
    HugeRef operator*() const { return HugeRef(address_); }

    bool operator==(HugePtr other) const { return address_ == other.address_; }
    bool operator!=(HugePtr other) const { return address_ != other.address_; }
    bool operator==(std::nullptr_t) const { return address_ == 0; }
    bool operator!=(std::nullptr_t) const { return address_ != 0; }
    explicit operator bool() const { return address_ != 0; }

  private:
    static HugePtr from(uint32_t address) {
        HugePtr p;
        p.address_ = address;
        return p;
    }
    static uint32_t data_base() {
        uint16_t ds;
        asm("movw %%ds, %0" : "=r"(ds));
        return uint32_t{ds} * 16;
    }
    uint32_t address_ = 0;
};

using ConstHugePtr = HugePtr;
