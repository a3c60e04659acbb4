// The edit buffer in an extended memory block: every access is one or a few
// of the driver's moves. The driver moves even lengths only, so a count's
// even part moves straight and its last byte, when the count is odd, passes
// through a pair of bytes that the block holds whole (the last pair of the
// block when the byte is its very last): read, and for a write merged and
// put back. A byte alone (a stamp, a key typed) is such a pair as well.
// What has to be looked at or made in conventional memory (a search, a
// fill, a move within the block) goes a window at a time.
#include "pc/dos/xms_block.h"

XmsBlock xms_block;

namespace {

int32_t least(int32_t a, int32_t b) { return a < b ? a : b; }

uint32_t real_address(uint32_t linear) { return (linear >> 4) << 16 | (linear & 15); }

uint32_t pair_scratch() { return xms_block.window + xms_window_size; }

// The driver answers a move within the block's bounds and of an even
// length; nothing here asks it for another.
void to_conv(uint32_t linear, int32_t pos, int32_t even) {
    xms_move(XmsMove{static_cast<uint32_t>(even), xms_block.handle, static_cast<uint32_t>(pos), 0,
                     real_address(linear)});
}

void from_conv(int32_t pos, uint32_t linear, int32_t even) {
    xms_move(XmsMove{static_cast<uint32_t>(even), 0, real_address(linear), xms_block.handle,
                     static_cast<uint32_t>(pos)});
}

// The pair of bytes that holds the byte at pos: from pos on, or from the
// byte before it when pos is the block's last.
int32_t pair_at(int32_t pos) { return pos + 1 < xms_block.size ? pos : pos - 1; }

} // namespace

uint8_t xms_peek(int32_t pos) {
    const int32_t pair = pair_at(pos);
    to_conv(pair_scratch(), pair, 2);
    return conv_peek(pair_scratch() + static_cast<uint32_t>(pos - pair));
}

void xms_poke(int32_t pos, uint8_t value) {
    const int32_t pair = pair_at(pos);
    to_conv(pair_scratch(), pair, 2);
    conv_poke(pair_scratch() + static_cast<uint32_t>(pos - pair), value);
    from_conv(pair, pair_scratch(), 2);
}

void xms_read(uint32_t linear, int32_t pos, int32_t count) {
    if (count <= 0) return;
    const int32_t even = count & ~1;
    if (even > 0) to_conv(linear, pos, even);
    if (count & 1) conv_poke(linear + static_cast<uint32_t>(even), xms_peek(pos + even));
}

void xms_write(int32_t pos, uint32_t linear, int32_t count) {
    if (count <= 0) return;
    const int32_t even = count & ~1;
    if (even > 0) from_conv(pos, linear, even);
    if (count & 1) xms_poke(pos + even, conv_peek(linear + static_cast<uint32_t>(even)));
}

void xms_copy(int32_t dst, int32_t src, int32_t count) {
    if (count <= 0 || dst == src) return;
    const uint32_t window = xms_block.window;
    if (dst > src && dst - src < count) {
        // The destination overlaps the source from above: from the end down.
        for (int32_t left = count; left > 0;) {
            const int32_t n = least(left, xms_window_size);
            left -= n;
            xms_read(window, src + left, n);
            xms_write(dst + left, window, n);
        }
        return;
    }
    for (int32_t done = 0; done < count;) {
        const int32_t n = least(count - done, xms_window_size);
        xms_read(window, src + done, n);
        xms_write(dst + done, window, n);
        done += n;
    }
}

void xms_fill(int32_t pos, uint8_t value, int32_t count) {
    if (count <= 0) return;
    conv_fill(xms_block.window, value, least(count, xms_window_size));
    for (int32_t done = 0; done < count;) {
        const int32_t n = least(count - done, xms_window_size);
        xms_write(pos + done, xms_block.window, n);
        done += n;
    }
}

int32_t xms_find(int32_t pos, int32_t count, const uint8_t* needle, int32_t needle_len) {
    if (needle_len <= 0 || count < needle_len) return -1;
    // Each window holds every start it tries together with the whole needle
    // after it; the next window begins at the first start not yet tried.
    for (int32_t start = 0; start <= count - needle_len;) {
        const int32_t span = least(count - start, xms_window_size);
        xms_read(xms_block.window, pos + start, span);
        const int32_t hit = conv_find(xms_block.window, span, needle, needle_len);
        if (hit >= 0) return start + hit;
        start += span - needle_len + 1;
    }
    return -1;
}
