// Loading and saving the disk range: the load moves 32 sectors a chunk, the
// save 64. Each chunk passes through a transfer buffer local to the call,
// since the disk services take a buffer in the program's own data and the
// edit buffer is far memory; one far copy a chunk moves it. Where the disk
// services can reach the edit buffer itself, the load's whole chunks go there
// without the copy. The range need
// not end on a sector boundary: the load reads the sector that holds its
// last bytes on its own and copies only the range's bytes of it; the save reads
// that sector first, lays the range's bytes over it and writes it back on its
// own, so nothing after the range changes on the disk. Both end with a disk reset,
// which makes the save's writes durable: the save reports success only after
// it. The percentage shown is that of the chunk about to move, written only
// when it changes.
#include "disk/load_save.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "disk/error_box.h"
#include "disk/sector_access.h"
#include "pc/dos_disk_reset.h"
#include "pc/far_memory.h"
#include "pc/signal_hold.h"
#include "ui/console.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cerrno>
#include <cstdint>

namespace {

constexpr int32_t load_chunk = 16384; // 32 sectors
constexpr int32_t save_chunk = 32768; // 64 sectors
constexpr int32_t sector_size = 512;

void open_window(const char* title, const char* done_label) {
    win_open(20, 8, 40, 7, 0x47, 1, title);
    // The drive's letter goes into its cell as it is: a drive key that was no
    // letter may leave a 0 or a line end there, which the formatter would take
    // for the end of the text or a line break.
    win_puts("  Drive: ");
    win_rawputc(static_cast<uint8_t>(ed.disk_drive + 65), con_query().attr);
    win_puts("\n");
    win_printf("  Start sector: %li\n", static_cast<long>(ed.start_sector));
    win_printf("  Length (bytes): %li\n", static_cast<long>(ed.data_len));
    win_puts(done_label);
    // On the screen before the image is opened.
    con_show();
}

// The share of the range before offset, in whole percent. The product is
// taken in 64 bits so that a range beyond 21 MB cannot overflow it.
void show_progress(int32_t offset, int16_t& last_shown, int16_t column) {
    const auto percent = static_cast<int16_t>(int64_t{offset} * 100 / ed.data_len);
    if (percent == last_shown) return;
    last_shown = percent;
    win_gotoxy(column, 4);
    win_printf("%3i%%", percent);
    con_show();
}

// Moves count sectors between buffer and the sectors that hold the range's
// bytes from offset on. A sector number past 32 bits names no sector.
int16_t move_at(bool write, int16_t count, int32_t offset, uint8_t* buffer) {
    const int64_t sector = int64_t{ed.start_sector} + offset / sector_size;
    if (sector > INT32_MAX) {
        errno = EINVAL;
        return -1;
    }
    const auto number = static_cast<int32_t>(sector);
    return write ? sector_write(ed.disk_drive, count, number, buffer)
                 : sector_read(ed.disk_drive, count, number, buffer);
}

int16_t sectors_holding(int32_t bytes) {
    return static_cast<int16_t>((bytes + sector_size - 1) / sector_size);
}

// The buffer cannot hold the range: nothing moves.
bool range_fits() { return ed.data_len >= 0 && ed.data_len <= ed.buf_capacity; }

void load_failed(int32_t loaded) {
    dos_disk_reset();
    error_box("Error reading disk");
    win_close();
    ed.data_len = loaded;
    draw_page();
    errno = 0;
}

void save_failed() {
    dos_disk_reset();
    signals_release();
    error_box("Error writing disk");
    win_close();
}

} // namespace

void load_sectors() {
    open_window(" Loading sectors ", "  Loaded:");
    ed.cur_page = 0;
    if (!range_fits()) {
        dos_disk_reset();
        error_box("Not enough memory for that size");
        win_close();
        ed.data_len = 0;
        draw_page();
        return;
    }
    uint8_t transfer[load_chunk];
    const int32_t full_end = ed.data_len & ~(load_chunk - 1);
    int16_t last_shown = 1;
    for (int32_t offset = 0; offset < full_end; offset += load_chunk) {
        show_progress(offset, last_shown, 10);
        // A whole chunk is all range: where the disk services can reach the
        // edit buffer it goes there straight, without the copy.
        uint8_t* direct = far_near_view(ed.edit_buf + offset, load_chunk);
        if (move_at(false, 32, offset, direct != nullptr ? direct : transfer) != 0)
            return load_failed(offset);
        if (direct == nullptr) far_copy(ed.edit_buf + offset, transfer, load_chunk);
    }
    // The tail's whole sectors, then the sector that holds the range's last
    // bytes, each a transfer of its own: a last sector past the end of the
    // disk loses only itself.
    const int32_t tail = ed.data_len & (load_chunk - 1);
    const int32_t whole_end = full_end + (tail & ~(sector_size - 1));
    if (whole_end > full_end) {
        if (move_at(false, sectors_holding(whole_end - full_end), full_end, transfer) != 0)
            return load_failed(full_end);
        far_copy(ed.edit_buf + full_end, transfer, whole_end - full_end);
    }
    if (whole_end < ed.data_len) {
        uint8_t last_sector[sector_size];
        if (move_at(false, 1, whole_end, last_sector) != 0) return load_failed(whole_end);
        far_copy(ed.edit_buf + whole_end, last_sector, ed.data_len - whole_end);
    }
    dos_disk_reset();
    win_close();
    draw_page();
}

void save_sectors() {
    open_window(" Saving file ", "  Saved:");
    if (!range_fits()) {
        dos_disk_reset();
        error_box("Not enough memory for that size");
        win_close();
        return;
    }
    // A signal to end the program waits until the save and its sync are done.
    signals_hold();
    uint8_t transfer[save_chunk];
    const int32_t full_end = ed.data_len & ~(save_chunk - 1);
    int16_t last_shown = 1;
    for (int32_t offset = 0; offset < full_end; offset += save_chunk) {
        show_progress(offset, last_shown, 9);
        far_copy(transfer, ed.edit_buf + offset, save_chunk);
        if (move_at(true, 64, offset, transfer) != 0) return save_failed();
    }
    // The tail's whole sectors, then the sector that holds the range's last
    // bytes, read first so that the rest of it keeps what the disk holds: a
    // last sector past the end of the disk loses only itself.
    const int32_t tail = ed.data_len & (save_chunk - 1);
    const int32_t whole_end = full_end + (tail & ~(sector_size - 1));
    if (whole_end > full_end) {
        far_copy(transfer, ed.edit_buf + full_end, whole_end - full_end);
        if (move_at(true, sectors_holding(whole_end - full_end), full_end, transfer) != 0)
            return save_failed();
    }
    if (whole_end < ed.data_len) {
        uint8_t last_sector[sector_size];
        if (move_at(false, 1, whole_end, last_sector) != 0) return save_failed();
        far_copy(last_sector, ed.edit_buf + whole_end, ed.data_len - whole_end);
        if (move_at(true, 1, whole_end, last_sector) != 0) return save_failed();
    }
    // The writes are done once they are on the disk.
    const int synced = dos_disk_reset();
    signals_release();
    if (synced != 0) error_box("Error writing disk");
    win_close();
}
