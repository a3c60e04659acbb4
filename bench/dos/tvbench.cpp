// TVBENCH.COM: how long the page change and the search of the whole edit
// buffer take on DOS, beside plain loops doing the same work in the same
// run. The edit buffer is all free far memory, as in TRELVOX. The page
// change is what PgDn does: the next page drawn by draw_page from the
// buffer into the cells, which are video memory, and shown. Its reference
// reads the 2000 bytes through the huge pointer one by one and stores each
// with its attribute straight into video memory. The search is far_find
// over the whole buffer for a string that is not there, so every byte is
// looked at; its reference compares byte by byte through the huge pointer.
// Each is repeated for at least two seconds of BIOS clock ticks; the
// results go to standard output as lines of "name value".
#include "core/editor_state.h"
#include "core/page_view.h"
#include "pc/console_device.h"
#include "pc/dos/pc_console.h"
#include "pc/dos/program.h"
#include "pc/far_memory.h"
#include "ui/console.h"

#include <cstdio>

namespace {

uint32_t ticks() {
    uint32_t t;
    asm volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovl %%fs:0x6C, %0" : "=r"(t) : : "eax", "memory");
    return t;
}

// Microseconds one run of work takes, from as many runs as fit into 36
// clock ticks (about two seconds).
template <typename Work>
uint32_t microseconds_each(Work work) {
    uint32_t start = ticks();
    while (ticks() == start) {}
    start = ticks();
    uint32_t runs = 0;
    do {
        work();
        runs++;
    } while (ticks() - start < 36);
    const uint64_t elapsed_us = uint64_t{ticks() - start} * 54925;
    return static_cast<uint32_t>(elapsed_us / runs);
}

const uint8_t needle[] = {0x01, 0x02, 0x04, 0x08};
volatile int32_t sink;

int32_t plain_search(HugePtr hay, int32_t n, const uint8_t* want, int32_t len) {
    for (int32_t i = 0; i + len <= n; i++) {
        int32_t j = 0;
        while (j < len && hay[i + j] == want[j]) j++;
        if (j == len) return i;
    }
    return -1;
}

} // namespace

int main(int, char**) {
    PcConsole device;
    console_device_set(&device);
    ed.buf_capacity = far_free_size();
    ed.edit_buf = far_alloc(ed.buf_capacity);
    if (ed.edit_buf == nullptr) {
        std::fputs("Out of memory", stderr);
        return 1;
    }
    // Bytes i * 7: every value, the needle's first byte every 256 bytes,
    // the needle itself nowhere.
    uint8_t block[512];
    for (int32_t at = 0; at < ed.buf_capacity; at += 512) {
        for (int i = 0; i < 512; i++) block[i] = static_cast<uint8_t>((at + i) * 7);
        const int32_t n = ed.buf_capacity - at < 512 ? ed.buf_capacity - at : 512;
        far_copy(ed.edit_buf + at, block, n);
    }
    ed.data_len = ed.buf_capacity;
    const int32_t pages = last_page() + 1;

    const uint32_t page_us = microseconds_each([&] {
        ed.cur_page = static_cast<int16_t>((ed.cur_page + 1) % pages);
        draw_page();
        con_show();
    });
    const uint32_t page_ref_us = microseconds_each([&] {
        ed.cur_page = static_cast<int16_t>((ed.cur_page + 1) % pages);
        const HugePtr page = ed.edit_buf + int32_t{ed.cur_page} * ed.page_size;
        for (uint16_t i = 0; i < 2000; i++) {
            far_poke(0xB800, static_cast<uint16_t>(2 * i), page[i]);
            far_poke(0xB800, static_cast<uint16_t>(2 * i + 1), 0x07);
        }
    });
    const uint32_t search_us = microseconds_each(
        [&] { sink = far_find(ed.edit_buf, ed.buf_capacity, needle, sizeof needle); });
    const uint32_t search_ref_us = microseconds_each(
        [&] { sink = plain_search(ed.edit_buf, ed.buf_capacity, needle, sizeof needle); });

    con_set_mode(3);
    con_show();
    std::printf("buf_capacity %li\r\n", static_cast<long>(ed.buf_capacity));
    std::printf("search_found %li\r\n", static_cast<long>(sink));
    std::printf("page_us %lu\r\npage_ref_us %lu\r\n", static_cast<unsigned long>(page_us),
                static_cast<unsigned long>(page_ref_us));
    std::printf("search_us %lu\r\nsearch_ref_us %lu\r\n", static_cast<unsigned long>(search_us),
                static_cast<unsigned long>(search_ref_us));
    far_free(ed.edit_buf);
    return 0;
}
