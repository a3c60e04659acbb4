// TVBENCH.COM: how long the page change and the search of the whole edit
// buffer take on DOS, each beside its floor, the least work that moves the
// same bytes, in the same run. The edit buffer is all free far memory, as in
// TRELVOX. The page change is what PgDn does: the next page drawn by
// draw_page from the buffer into the cells, which are video memory, and
// shown; its floor is one REP MOVSW of the page's 4000 bytes from the buffer
// into video memory. The search is far_find over the whole buffer for a
// string that is not there, so every byte is looked at; its floor is REPNE
// SCASB over the same bytes for the string's first byte, in the same 64 KB
// windows, going on after each hit. The load is load_sectors over the first
// 262,144 bytes of drive C:; its floor is INT 25h over the same sectors, 32
// a call as the load reads them, into one buffer. Each is timed by the BIOS clock tick in
// seven rounds that take turns with its floor; the results go to standard
// output as lines of "name value".
//
// When an XMS driver gives more than conventional memory, the buffer is its
// extended memory block, as in TRELVOX: the page floor then moves the
// page's 4000 bytes from conventional memory, the search covers a floppy's
// 1,474,560 bytes and its floor makes the driver's moves of the same
// windows into conventional memory and scans each with REPNE SCASB.
// `TVBENCH drive length` loads that drive's first length bytes instead
// (B 1474560: a whole floppy).
#include "core/editor_state.h"
#include "core/page_view.h"
#include "disk/load_save.h"
#include "pc/dos_absolute_disk.h"
#include "pc/console_device.h"
#include "pc/dos/pc_console.h"
#include "dosrt/program.h"
#include "pc/far_memory.h"
#include "pc/dos/xms_block.h"
#include "ui/console.h"

#include <cstdio>
#include <cstdlib>

namespace {

uint32_t ticks() {
    uint32_t t;
    asm volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovl %%fs:0x6C, %0" : "=r"(t) : : "eax", "memory");
    return t;
}

// Microseconds one run of work takes, from as many runs as fit into the
// given clock ticks (18 ticks: about a second).
template <typename Work>
uint32_t microseconds_each(Work work, uint32_t span) {
    uint32_t start = ticks();
    while (ticks() == start) {}
    start = ticks();
    uint32_t runs = 0;
    do {
        work();
        runs++;
    } while (ticks() - start < span);
    const uint64_t elapsed_us = uint64_t{ticks() - start} * 54925;
    return static_cast<uint32_t>(elapsed_us / runs);
}

// A figure beside its floor: seven rounds, each timing the work and then
// the floor over the same clock ticks, so that both meet the same load of the emulator's host. The
// medians of the two times, and the lowest, the median and the highest of
// the rounds' ratios, in hundredths.
struct Compared {
    uint32_t us, floor_us;
    uint32_t ratio_low, ratio, ratio_high;
};

uint32_t median_of(uint32_t* v, int n) {
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && v[j - 1] > v[j]; j--) {
            const uint32_t t = v[j];
            v[j] = v[j - 1];
            v[j - 1] = t;
        }
    return v[n / 2];
}

template <typename Work, typename Floor>
Compared compare(Work work, Floor floor, uint32_t span = 18) {
    constexpr int rounds = 7;
    uint32_t us[rounds], floor_us[rounds], ratio[rounds];
    for (int i = 0; i < rounds; i++) {
        us[i] = microseconds_each(work, span);
        floor_us[i] = microseconds_each(floor, span);
        ratio[i] = static_cast<uint32_t>(uint64_t{us[i]} * 100 / (floor_us[i] > 0 ? floor_us[i] : 1));
    }
    Compared c;
    c.us = median_of(us, rounds);
    c.floor_us = median_of(floor_us, rounds);
    c.ratio = median_of(ratio, rounds);
    c.ratio_low = ratio[0];
    c.ratio_high = ratio[rounds - 1];
    return c;
}

void print(const char* name, const Compared& c) {
    std::printf("%s_us %lu\r\n%s_floor_us %lu\r\n%s_ratio %lu.%02lu (%lu.%02lu to %lu.%02lu)\r\n", name,
                static_cast<unsigned long>(c.us), name, static_cast<unsigned long>(c.floor_us), name,
                static_cast<unsigned long>(c.ratio / 100), static_cast<unsigned long>(c.ratio % 100),
                static_cast<unsigned long>(c.ratio_low / 100), static_cast<unsigned long>(c.ratio_low % 100),
                static_cast<unsigned long>(c.ratio_high / 100), static_cast<unsigned long>(c.ratio_high % 100));
}

const uint8_t needle[] = {0x01, 0x02, 0x04, 0x08};
volatile int32_t sink;

// The page's 4000 bytes from the buffer to B800:0000.
void page_floor(HugePtr page) {
    asm volatile("pushw %%ds\n\tpushw %%es\n\t"
                 "movw %w0, %%ds\n\t"
                 "movw $0xB800, %%ax\n\tmovw %%ax, %%es\n\t"
                 "xorw %%di, %%di\n\tmovw $2000, %%cx\n\t"
                 "rep movsw\n\t"
                 "popw %%es\n\tpopw %%ds"
                 :
                 : "b"(page.segment()), "S"(uint32_t{page.offset()})
                 : "eax", "ecx", "edi", "memory", "cc");
}

// REPNE SCASB for first over n bytes, in windows of 64 KB less 16 bytes
// (so that each fits one segment from a normalised pointer); the hits.
int32_t scan_floor(HugePtr hay, int32_t n, uint8_t first) {
    int32_t hits = 0;
    for (int32_t start = 0; start < n;) {
        const int32_t span = n - start < 0xFFF0 ? n - start : 0xFFF0;
        const HugePtr w = hay + start;
        uint32_t di = w.offset(), cx = static_cast<uint32_t>(span);
        int32_t seen = 0;
        asm volatile("pushw %%es\n\t"
                     "movw %w3, %%es\n"
                     "1:\n\t"
                     "repne scasb\n\t"
                     "jne 2f\n\t"
                     "incl %2\n\t"
                     "testl %%ecx, %%ecx\n\t"
                     "jnz 1b\n"
                     "2:\n\t"
                     "popw %%es"
                     : "+D"(di), "+c"(cx), "+r"(seen)
                     : "r"(w.segment()), "a"(first)
                     : "memory", "cc");
        hits += seen;
        start += span;
    }
    return hits;
}

// The window of the extended memory block, in conventional memory.
HugePtr block_window() { return HugePtr::at(static_cast<uint16_t>(xms_block.window >> 4), 0); }

// The same windows as the search of the extended memory block takes, each
// moved into conventional memory by the driver and scanned there.
int32_t extended_scan_floor(HugePtr hay, int32_t n, uint8_t first, int32_t needle_len) {
    int32_t hits = 0;
    const HugePtr window = block_window();
    const uint32_t real = uint32_t{window.segment()} << 16;
    for (int32_t start = 0; start <= n - needle_len;) {
        const int32_t span = n - start < xms_window_size ? n - start : xms_window_size;
        xms_move(XmsMove{static_cast<uint32_t>(span & ~1), xms_block.handle,
                         static_cast<uint32_t>(hay.position() + start), 0, real});
        hits += scan_floor(window, span, first);
        start += span - needle_len + 1;
    }
    return hits;
}

// INT 25h over the sectors of n bytes from sector 0 of drive, 32 a call;
// false when a read fails.
bool load_floor(int drive, int32_t n) {
    static uint8_t chunk[16384];
    for (int32_t sector = 0; sector * 512 < n; sector += 32) {
        DiskPacket packet{static_cast<uint32_t>(sector), 32, chunk};
        if (dos_absolute_read(drive, dos_disk_packet_count, 0, &packet) != 0) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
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
    const bool extended = ed.edit_buf.is_extended();
    constexpr int32_t floppy = 1474560;
    const int32_t searched = extended && ed.buf_capacity > floppy ? floppy : ed.buf_capacity;
    // The page floor's source: the buffer itself, or conventional memory
    // (the window of the extended memory block) when the buffer is out of
    // reach of a string instruction.
    const HugePtr floor_page = extended ? block_window() : nullptr;

    int32_t hits = 0;
    const Compared page = compare(
        [&] {
            ed.cur_page = static_cast<int16_t>((ed.cur_page + 1) % pages);
            draw_page();
            con_show();
        },
        // Not the last page: its 4000 bytes would end past the buffer.
        [&] {
            ed.cur_page = static_cast<int16_t>((ed.cur_page + 1) % (pages - 1));
            page_floor(extended ? floor_page : ed.edit_buf + int32_t{ed.cur_page} * ed.page_size);
        });
    const Compared search = compare(
        [&] { sink = far_find(ed.edit_buf, searched, needle, sizeof needle); },
        [&] {
            hits = extended ? extended_scan_floor(ed.edit_buf, searched, needle[0], sizeof needle)
                            : scan_floor(ed.edit_buf, searched, needle[0]);
        });

    con_set_mode(3);
    con_show();
    std::printf("buf_capacity %li (%s)\r\n", static_cast<long>(ed.buf_capacity),
                extended ? "extended memory" : "conventional memory");
    std::printf("searched %li\r\n", static_cast<long>(searched));
    std::printf("search_found %li\r\n", static_cast<long>(sink));
    std::printf("scan_floor_hits %li\r\n", static_cast<long>(hits));
    // The load: drive C:, sector 0, 512 sectors, unless the command line
    // names another drive and length.
    const int load_drive = argc > 2 ? (argv[1][0] | 0x20) - 'a' : 2;
    const int32_t load_bytes = argc > 2 ? std::atol(argv[2]) : 262144;
    std::printf("load %c: %li\r\n", 'A' + load_drive, static_cast<long>(load_bytes));
    bool read_all = true;
    const Compared load = compare(
        [&] {
            ed.disk_drive = static_cast<int8_t>(load_drive);
            ed.start_sector = 0;
            ed.data_len = load_bytes;
            load_sectors();
        },
        [&] { read_all = load_floor(load_drive, load_bytes) && read_all; }, 36);
    const bool loaded_all = ed.data_len == load_bytes;

    print("page", page);
    print("search", search);
    std::printf("load_whole %s\r\n", loaded_all && read_all ? "yes" : "no");
    print("load", load);
    far_free(ed.edit_buf);
    return 0;
}
