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
//
// The load keeps a hash of the bytes it read. A save to that very range reads
// it again first, under the disk's lock where there is one, and writes nothing
// when another program changed it meanwhile; after a save of it the hash is
// that of what it wrote, and a save that wrote over part of it without
// leaving it whole (it failed, or it saved another range) drops the check
// for the next one, whose disk then holds the program's own bytes. On a disk without partitions a range from -1 holds sector 0
// twice, as sector -1 and as logical sector 0: the save writes the copy that
// was edited to both, and nothing at all when both were edited, differently.
#include "disk/load_save.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "disk/error_box.h"
#include "disk/sector_access.h"
#include "pc/byte_hash.h"
#include "pc/dos_disk_reset.h"
#include "pc/far_memory.h"
#include "pc/signal_hold.h"
#include "pc/shared_disk.h"
#include "ui/console.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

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

// The command ends on an error: the disk reset, the message, the window closed.
void refuse(const char* message) {
    dos_disk_reset();
    error_box(message);
    win_close();
}

void load_failed(int32_t loaded) {
    refuse("Error reading disk");
    ed.data_len = loaded;
    draw_page();
    errno = 0;
}

// Whether the save's sectors meet those the buffer was loaded from (sector -1
// counted as the one before logical sector 0).
bool touches_loaded_range() {
    if (!ed.loaded || ed.loaded_drive != ed.disk_drive) return false;
    const int64_t first = ed.start_sector, loaded_first = ed.loaded_start;
    const int64_t end = first + (ed.data_len + sector_size - 1) / sector_size;
    const int64_t loaded_end = loaded_first + (ed.loaded_len + sector_size - 1) / sector_size;
    return first < loaded_end && loaded_first < end;
}

// A save that has written to the loaded range, or part of it, without
// leaving there what the next save can check against (it failed on the
// way, or it saved another range over it): the disk holds our own bytes,
// and the next save writes the buffer without asking what it held.
void forget_loaded_range() {
    if (touches_loaded_range()) ed.loaded = false;
}

void save_failed() {
    dos_disk_reset();
    signals_release();
    forget_loaded_range();
    error_box("Error writing disk");
    win_close();
}

// Reads the range as the load does, adding its bytes to hash: into the edit
// buffer when keep is set, else only to be hashed. Returns the bytes read
// before a failed read, or data_len.
int32_t read_range(uint8_t* transfer, bool keep, ByteHash& hash) {
    const int32_t full_end = ed.data_len & ~(load_chunk - 1);
    int16_t last_shown = 1;
    for (int32_t offset = 0; offset < full_end; offset += load_chunk) {
        if (keep) show_progress(offset, last_shown, 10);
        // A whole chunk is all range: where the disk services can reach the
        // edit buffer it goes there straight, without the copy.
        uint8_t* direct = keep ? far_near_view(ed.edit_buf + offset, load_chunk) : nullptr;
        uint8_t* into = direct != nullptr ? direct : transfer;
        if (move_at(false, 32, offset, into) != 0) return offset;
        hash_add(hash, into, load_chunk);
        if (keep && direct == nullptr) far_copy(ed.edit_buf + offset, transfer, load_chunk);
    }
    // The tail's whole sectors, then the sector that holds the range's last
    // bytes, each a transfer of its own: a last sector past the end of the
    // disk loses only itself.
    const int32_t tail = ed.data_len & (load_chunk - 1);
    const int32_t whole_end = full_end + (tail & ~(sector_size - 1));
    if (whole_end > full_end) {
        if (move_at(false, sectors_holding(whole_end - full_end), full_end, transfer) != 0)
            return full_end;
        hash_add(hash, transfer, whole_end - full_end);
        if (keep) far_copy(ed.edit_buf + full_end, transfer, whole_end - full_end);
    }
    if (whole_end < ed.data_len) {
        uint8_t last_sector[sector_size];
        if (move_at(false, 1, whole_end, last_sector) != 0) return whole_end;
        hash_add(hash, last_sector, ed.data_len - whole_end);
        if (keep) far_copy(ed.edit_buf + whole_end, last_sector, ed.data_len - whole_end);
    }
    return ed.data_len;
}

// The bytes of the buffer's first two sectors, as far as the data reach,
// copied into room (1024 bytes at least), and the hashes of each; returns
// how many bytes of the second there are.
int32_t copy_hashes(uint8_t* room, ByteHashValue& first_hash, ByteHashValue& second_hash) {
    const int32_t first = ed.data_len < sector_size ? ed.data_len : sector_size;
    int32_t second = ed.data_len - sector_size;
    if (second < 0) second = 0;
    if (second > sector_size) second = sector_size;
    far_copy(room, ed.edit_buf, first + second);
    first_hash = hash_of(room, first);
    second_hash = hash_of(room + sector_size, second);
    return second;
}

// The save goes to the range the buffer was loaded from.
bool saving_loaded_range() {
    return ed.loaded && ed.loaded_drive == ed.disk_drive && ed.loaded_start == ed.start_sector &&
           ed.loaded_len == ed.data_len;
}

// Sector 0 of a disk without partitions, held twice by a range from -1 that
// reaches past sector -1: the copy that was edited goes into the other one,
// so both writes carry it. False, with the buffer as it was, when both were
// edited and differ, or neither was and they differ (either write would
// undo the other).
bool one_sector_zero(uint8_t* room) {
    if (ed.start_sector != -1 || ed.data_len <= sector_size) return true;
    if (!volume_at_disk_start(ed.disk_drive)) return true;
    ByteHashValue first_hash = 0, second_hash = 0;
    const int32_t second = copy_hashes(room, first_hash, second_hash);
    uint8_t* copy = room + sector_size;
    if (std::memcmp(room, copy, static_cast<size_t>(second)) == 0) return true;
    const bool first_edited = first_hash != ed.loaded_first_hash;
    const bool second_edited = second_hash != ed.loaded_second_hash;
    if (first_edited == second_edited) return false;
    if (first_edited)
        far_copy(ed.edit_buf + sector_size, room, second);
    else
        far_copy(ed.edit_buf, copy, second);
    return true;
}

} // namespace

void load_sectors() {
    open_window(" Loading sectors ", "  Loaded:");
    ed.cur_page = 0;
    ed.loaded = false;
    if (!range_fits()) {
        refuse("Not enough memory for that size");
        ed.data_len = 0;
        draw_page();
        return;
    }
    uint8_t transfer[load_chunk];
    ByteHash hash;
    const int32_t loaded = read_range(transfer, true, hash);
    const bool whole = loaded == ed.data_len;
    if (whole) dos_disk_reset();
    else load_failed(loaded);
    // What was loaded, even a range cut short by a failed read.
    ed.loaded = true;
    ed.loaded_drive = ed.disk_drive;
    ed.loaded_start = ed.start_sector;
    ed.loaded_len = ed.data_len;
    ed.loaded_hash = hash_value(hash);
    copy_hashes(transfer, ed.loaded_first_hash, ed.loaded_second_hash);
    if (whole) {
        win_close();
        draw_page();
    }
}

void save_sectors() {
    open_window(" Saving file ", "  Saved:");
    if (!range_fits()) {
        refuse("Not enough memory for that size");
        return;
    }
    uint8_t transfer[save_chunk];
    if (!one_sector_zero(transfer)) {
        refuse("Sector 0 was changed in both copies");
        return;
    }
    disk_lock(ed.disk_drive);
    const bool loaded_range = saving_loaded_range();
    if (loaded_range) {
        ByteHash on_disk;
        if (read_range(transfer, false, on_disk) != ed.data_len) {
            refuse("Error reading disk");
            return;
        }
        if (hash_value(on_disk) != ed.loaded_hash) {
            refuse("The disk changed since it was loaded");
            return;
        }
    }
    // A signal to end the program waits until the writes and their sync are
    // done; the checks above have written nothing.
    signals_hold();
    ByteHash hash;
    const int32_t full_end = ed.data_len & ~(save_chunk - 1);
    int16_t last_shown = 1;
    for (int32_t offset = 0; offset < full_end; offset += save_chunk) {
        show_progress(offset, last_shown, 9);
        far_copy(transfer, ed.edit_buf + offset, save_chunk);
        hash_add(hash, transfer, save_chunk);
        if (move_at(true, 64, offset, transfer) != 0) return save_failed();
    }
    // The tail's whole sectors, then the sector that holds the range's last
    // bytes, read first so that the rest of it keeps what the disk holds: a
    // last sector past the end of the disk loses only itself.
    const int32_t tail = ed.data_len & (save_chunk - 1);
    const int32_t whole_end = full_end + (tail & ~(sector_size - 1));
    if (whole_end > full_end) {
        far_copy(transfer, ed.edit_buf + full_end, whole_end - full_end);
        hash_add(hash, transfer, whole_end - full_end);
        if (move_at(true, sectors_holding(whole_end - full_end), full_end, transfer) != 0)
            return save_failed();
    }
    if (whole_end < ed.data_len) {
        uint8_t last_sector[sector_size];
        if (move_at(false, 1, whole_end, last_sector) != 0) return save_failed();
        far_copy(last_sector, ed.edit_buf + whole_end, ed.data_len - whole_end);
        hash_add(hash, last_sector, ed.data_len - whole_end);
        if (move_at(true, 1, whole_end, last_sector) != 0) return save_failed();
    }
    // The writes are done once they are on the disk.
    const int synced = dos_disk_reset();
    signals_release();
    if (synced != 0) {
        forget_loaded_range();
        error_box("Error writing disk");
    } else if (loaded_range) {
        // The disk holds the buffer now: the next save checks against that.
        ed.loaded_hash = hash_value(hash);
        copy_hashes(transfer, ed.loaded_first_hash, ed.loaded_second_hash);
    } else {
        forget_loaded_range();
    }
    win_close();
}
