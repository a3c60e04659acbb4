// Loading the disk range into the edit buffer and saving it back, in chunks,
// with the progress in a small window. Each ends with a DOS disk reset.
// The load moves 32 sectors a chunk, the save 64, straight between the disk
// and the edit buffer where the disk services can reach it, else through a
// transfer buffer local to the call (the disk services take a buffer in the
// program's own data, and the edit buffer is far memory), one far copy a
// chunk. The range need not end on a sector boundary: the load reads the
// sector that holds its last bytes on its own and copies only the range's
// bytes of it; the save reads that sector first, lays the range's bytes over
// it and writes it back on its own, so nothing after the range changes on the
// disk. Both end with a disk reset, which makes the save's writes durable:
// the save reports success only after it. The percentage shown is that of the
// chunk about to move, written only when it changes.
//
// What the disk holds of the loaded range is kept as a hash per check chunk
// of 512 sectors: what the load read, replaced by what each save wrote
// there. A save to that very range reads it again first, under the disk's
// lock where there is one, and writes nothing when any chunk differs from
// what is expected of it. A save that writes over part of it otherwise (a
// save of another range, one that failed half-way) first checks the chunks
// it reaches into, and afterwards, still under the lock, reads them back as
// they now stand; a chunk that another program changed, or that cannot be
// read back, is no longer known, and the next save to the loaded range is
// refused as one to a disk that changed (the table: expected_chunks.h).
// On a disk without partitions a range from -1 holds sector 0 twice, as
// sector -1 and as logical sector 0: the save writes the copy that was
// edited to both, and nothing at all when both were edited, differently.
//
// Another disk in the drive is a change too, even where the range reads the
// same on it: two floppies formatted alike hold the same FAT. So on a disk
// whose volume begins at its first sector (a floppy) the load also keeps the
// volume's serial number and label from its boot sector, and the save to the
// loaded range reads them again under the lock and writes nothing when they
// differ. A range that starts with the boot sector brings it along; any
// other costs one more sector a command. A save that writes the boot sector
// leaves its new serial number and label as the ones expected.
#include "disk/load_save.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "ui/error_box.h"
#include "disk/expected_chunks.h"
#include "disk/sector_access.h"
#include "disk/volume_identity.h"
#include "pc/byte_hash.h"
#include "pc/disk_write_limit.h"
#include "pc/dos_disk_reset.h"
#include "pc/far_memory.h"
#include "pc/scratch_buffer.h"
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
// The volume the loaded drive held at the load, as its boot sector named it;
// unknown where the drive's volume does not begin at the disk's first sector,
// where its boot sector could not be read, or where it has no extended boot
// record.
VolumeIdentity loaded_volume;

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

// Moves count sectors between buffer and the sectors that hold the bytes
// from offset on of the range from start. A sector number past 32 bits
// names no sector.
int16_t move_at(bool write, int16_t count, int32_t start, int32_t offset, uint8_t* buffer) {
    const int64_t sector = int64_t{start} + offset / sector_size;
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

// A range from start begins with the volume's boot sector: logical sector 0,
// or sector -1 where the volume begins at the disk's first sector.
bool starts_at_boot_sector(int32_t start) { return start == 0 || start == -1; }

// The load's first transfer has brought the range's first sector (first):
// when that is the boot sector of a volume that begins at the disk's first
// sector, it names the volume loaded, even if a later read fails.
void first_sector_loaded(const uint8_t* first) {
    if (starts_at_boot_sector(ed.start_sector) && volume_at_disk_start(ed.disk_drive))
        loaded_volume = volume_identity(first);
}

// A whole range loaded from elsewhere on such a disk: its boot sector is read
// on its own into transfer, while the load still has the disk open. One that
// cannot be read names no volume, and the load has still succeeded. A load
// cut short by a failed read asks nothing more of the disk.
void boot_sector_after_load(uint8_t* transfer) {
    if (ed.data_len == 0 || starts_at_boot_sector(ed.start_sector) ||
        !volume_at_disk_start(ed.disk_drive))
        return;
    const int saved_errno = errno;
    if (sector_read(ed.disk_drive, 1, 0, transfer) == 0) loaded_volume = volume_identity(transfer);
    errno = saved_errno;
}

// The save has written the range's first sector (first): when that is the
// loaded drive's boot sector, the volume is now what it names.
void saved_first_sector(const uint8_t* first) {
    if (ed.loaded && ed.loaded_drive == ed.disk_drive && starts_at_boot_sector(ed.start_sector) &&
        volume_at_disk_start(ed.disk_drive))
        loaded_volume = volume_identity(first);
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

// Reads the range into the edit buffer as a load does, storing what it
// found chunk by chunk. Returns the bytes read before a failed read, or
// data_len.
int32_t load_range(uint8_t* transfer, ChunkRun& run) {
    const int32_t full_end = ed.data_len & ~(load_chunk - 1);
    int16_t last_shown = 1;
    for (int32_t offset = 0; offset < full_end; offset += load_chunk) {
        show_progress(offset, last_shown, 10);
        // A whole chunk is all range: where the disk services can reach the
        // edit buffer it goes there straight, without the copy.
        uint8_t* direct = far_near_view(ed.edit_buf + offset, load_chunk);
        uint8_t* into = direct != nullptr ? direct : transfer;
        if (move_at(false, 32, ed.start_sector, offset, into) != 0) return offset;
        if (offset == 0) first_sector_loaded(into);
        chunk_add(run, into, load_chunk);
        if (direct == nullptr) far_copy(ed.edit_buf + offset, transfer, load_chunk);
    }
    // The tail's whole sectors, then the sector that holds the range's last
    // bytes, each a transfer of its own: a last sector past the end of the
    // disk loses only itself.
    const int32_t tail = ed.data_len & (load_chunk - 1);
    const int32_t whole_end = full_end + (tail & ~(sector_size - 1));
    if (whole_end > full_end) {
        if (move_at(false, sectors_holding(whole_end - full_end), ed.start_sector, full_end,
                    transfer) != 0)
            return full_end;
        if (full_end == 0) first_sector_loaded(transfer);
        chunk_add(run, transfer, whole_end - full_end);
        far_copy(ed.edit_buf + full_end, transfer, whole_end - full_end);
    }
    if (whole_end < ed.data_len) {
        uint8_t last_sector[sector_size];
        if (move_at(false, 1, ed.start_sector, whole_end, last_sector) != 0) return whole_end;
        if (whole_end == 0) first_sector_loaded(last_sector);
        chunk_add(run, last_sector, ed.data_len - whole_end);
        far_copy(ed.edit_buf + whole_end, last_sector, ed.data_len - whole_end);
    }
    return ed.data_len;
}

// Reads the chunks [first, last) of the loaded range as the disk holds them
// now, in pieces as large as the scratch buffer allows (else through
// transfer, save_chunk bytes), and hands them to a run of use: whether a
// chunk compared differs from what is expected of it, or whether a read
// fails; a reading back (store) then leaves the chunks from that one on
// unknown. When the range's first sector is read, the volume it names goes
// to first_volume if one is given.
enum class Reading { same, changed, failed };
Reading read_chunks(int32_t first, int32_t last, ChunkUse use, uint8_t* transfer,
                    VolumeIdentity* first_volume = nullptr) {
    const int32_t length = ed.loaded_len;
    const int32_t from = first * check_chunk;
    int32_t to = last * check_chunk;
    if (to > length) to = length;
    int32_t piece_size = 0;
    uint8_t* piece = scratch_buffer(piece_size);
    if (piece == nullptr || piece_size < save_chunk) {
        piece = transfer;
        piece_size = save_chunk;
    }
    ChunkRun run = chunk_run(use, from, length);
    for (int32_t offset = from; offset < to;) {
        const int32_t left = to - offset;
        int32_t bytes = left < piece_size ? left : piece_size;
        // The range's last bytes end inside a sector: it is read on its own.
        if (bytes >= sector_size) bytes &= ~(sector_size - 1);
        if (move_at(false, sectors_holding(bytes), ed.loaded_start, offset, piece) != 0) {
            if (use == ChunkUse::store) forget_chunks(offset / check_chunk, last);
            return Reading::failed;
        }
        if (offset == 0 && first_volume != nullptr) *first_volume = volume_identity(piece);
        chunk_add(run, piece, bytes);
        offset += bytes;
    }
    return run.changed ? Reading::changed : Reading::same;
}

// The disk sectors [first, end) that hold bytes [from, to) of a range from
// start; on a disk without partitions (aliased) sector -1 is logical sector 0.
void sectors_of(int32_t start, int32_t from, int32_t to, bool aliased, int64_t& first,
                int64_t& end) {
    first = int64_t{start} + from / sector_size;
    end = int64_t{start} + (int64_t{to} + sector_size - 1) / sector_size;
    if (aliased && first == -1) {
        first = 0;
        if (end < 1) end = 1;
    }
}

// The chunks [first, last) of the loaded range that the save's sectors
// reach into; none (first == last) when it reaches none.
void chunks_reached(int32_t& first, int32_t& last) {
    first = last = 0;
    if (!ed.loaded || ed.loaded_drive != ed.disk_drive || ed.data_len == 0) return;
    const bool aliased = (ed.start_sector == -1 || ed.loaded_start == -1) &&
                         volume_at_disk_start(ed.disk_drive);
    int64_t save_first = 0, save_end = 0;
    sectors_of(ed.start_sector, 0, ed.data_len, aliased, save_first, save_end);
    bool any = false;
    for (int32_t chunk = 0; chunk < chunks_of(ed.loaded_len); chunk++) {
        const int32_t from = chunk * check_chunk;
        const int32_t to = ed.loaded_len - from < check_chunk ? ed.loaded_len : from + check_chunk;
        int64_t chunk_first = 0, chunk_end = 0;
        sectors_of(ed.loaded_start, from, to, aliased, chunk_first, chunk_end);
        if (chunk_first >= save_end || save_first >= chunk_end) continue;
        if (!any) first = chunk;
        any = true;
        last = chunk + 1;
    }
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
// so both writes carry it (copied tells whether the buffer changed). False,
// with the buffer as it was, when both were edited and differ, or neither
// was and they differ (either write would undo the other).
bool one_sector_zero(uint8_t* room, bool& copied) {
    copied = false;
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
    copied = true;
    return true;
}

// Writes the buffer to the range, chunk by chunk, storing what it wrote as
// expected when it is the loaded range (run). Returns data_len, or the
// offset of the transfer that failed.
int32_t write_range(uint8_t* transfer, ChunkRun* run) {
    const int32_t full_end = ed.data_len & ~(save_chunk - 1);
    int16_t last_shown = 1;
    for (int32_t offset = 0; offset < full_end; offset += save_chunk) {
        show_progress(offset, last_shown, 9);
        // The disk services write a whole chunk straight from the edit
        // buffer where they can reach it.
        uint8_t* from = far_near_view(ed.edit_buf + offset, save_chunk);
        if (from == nullptr) {
            from = transfer;
            far_copy(transfer, ed.edit_buf + offset, save_chunk);
        }
        if (run != nullptr) chunk_add(*run, from, save_chunk);
        if (move_at(true, 64, ed.start_sector, offset, from) != 0) return offset;
        if (offset == 0) saved_first_sector(from);
    }
    // The tail's whole sectors, then the sector that holds the range's last
    // bytes, read first so that the rest of it keeps what the disk holds: a
    // last sector past the end of the disk loses only itself.
    const int32_t tail = ed.data_len & (save_chunk - 1);
    const int32_t whole_end = full_end + (tail & ~(sector_size - 1));
    if (whole_end > full_end) {
        far_copy(transfer, ed.edit_buf + full_end, whole_end - full_end);
        if (run != nullptr) chunk_add(*run, transfer, whole_end - full_end);
        if (move_at(true, sectors_holding(whole_end - full_end), ed.start_sector, full_end,
                    transfer) != 0)
            return full_end;
        if (full_end == 0) saved_first_sector(transfer);
    }
    if (whole_end < ed.data_len) {
        uint8_t last_sector[sector_size];
        if (move_at(false, 1, ed.start_sector, whole_end, last_sector) != 0) return whole_end;
        far_copy(last_sector, ed.edit_buf + whole_end, ed.data_len - whole_end);
        if (run != nullptr) chunk_add(*run, last_sector, ed.data_len - whole_end);
        if (move_at(true, 1, ed.start_sector, whole_end, last_sector) != 0) return whole_end;
        if (whole_end == 0) saved_first_sector(last_sector);
    }
    return ed.data_len;
}

// The save ends: the disk reset, which syncs the writes, then the signals
// held since the writes began let through (held), the message if any, the
// window closed, and the page drawn anew when the save changed the buffer.
void save_ends(const char* message, bool redraw, bool held = false) {
    const int synced = dos_disk_reset();
    if (held) signals_release();
    if (message == nullptr && synced != 0) message = "Error writing disk";
    if (message != nullptr) error_box(message);
    win_close();
    if (redraw) draw_page();
}

// A save to the loaded range, under the disk's lock: why it is refused when
// the disk no longer holds what was loaded, or cannot be read to tell, or
// nullptr.
const char* loaded_range_refused(uint8_t* transfer) {
    // The volume in the drive is still the one loaded: its boot sector
    // comes with the range's first sector, else it is read on its own.
    const bool check_volume = loaded_volume.known && ed.data_len > 0;
    const bool boot_in_range = starts_at_boot_sector(ed.start_sector);
    VolumeIdentity in_drive;
    if (check_volume && !boot_in_range) {
        if (sector_read(ed.disk_drive, 1, 0, transfer) != 0) return "Error reading disk";
        in_drive = volume_identity(transfer);
    }
    const Reading check = read_chunks(0, chunks_of(ed.data_len), ChunkUse::compare, transfer,
                                      check_volume && boot_in_range ? &in_drive : nullptr);
    if (check == Reading::failed) return "Error reading disk";
    if (check == Reading::changed || (check_volume && in_drive != loaded_volume))
        return "The disk changed since it was loaded";
    return nullptr;
}

// A save of another range that reaches into the loaded one: the chunks
// [first, last) it reaches are checked now, so that what they hold
// afterwards can be read back as the program's own bytes. One another
// program changed stays unknown. A chunk that cannot be read now may hold
// such a change too.
void check_chunks_reached(uint8_t* transfer, int32_t& first, int32_t& last) {
    chunks_reached(first, last);
    if (first < last && read_chunks(first, last, ChunkUse::compare, transfer) == Reading::failed)
        forget_chunks(first, last);
}

// What the disk now holds where the save wrote without knowing it whole,
// read back under the lock, which is still held: the chunk of the loaded
// range that a failed write stopped in, and the known chunks [first, last)
// that another range reached into. A chunk that cannot be read back stays
// unknown.
void read_back(uint8_t* transfer, bool loaded_range, int32_t written, int32_t first,
               int32_t last) {
    if (loaded_range && written < ed.data_len) {
        const int32_t chunk = written / check_chunk;
        read_chunks(chunk, chunk + 1, ChunkUse::store, transfer);
    }
    for (int32_t chunk = first; chunk < last; chunk++)
        if (chunk_known(chunk)) read_chunks(chunk, chunk + 1, ChunkUse::store, transfer);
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
    forget_all_chunks();
    loaded_volume = VolumeIdentity{};
    ChunkRun run = chunk_run(ChunkUse::store, 0, ed.data_len);
    const int32_t loaded = load_range(transfer, run);
    const bool whole = loaded == ed.data_len;
    if (whole) {
        boot_sector_after_load(transfer);
        dos_disk_reset();
    } else {
        load_failed(loaded);
    }
    // What was loaded, even a range cut short by a failed read; a chunk the
    // read stopped in holds only what came before the failure.
    if (!whole && loaded % check_chunk != 0) {
        run.end = loaded;
        chunk_done(run);
    }
    ed.loaded = true;
    ed.loaded_drive = ed.disk_drive;
    ed.loaded_start = ed.start_sector;
    ed.loaded_len = ed.data_len;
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
    bool copied = false;
    if (!one_sector_zero(transfer, copied)) {
        refuse("Sector 0 was changed in both copies");
        return;
    }
    disk_lock(ed.disk_drive);
    const bool loaded_range = saving_loaded_range();
    if (loaded_range) {
        const char* refused = loaded_range_refused(transfer);
        if (refused != nullptr) return save_ends(refused, copied);
    }
    if (!disk_writes_fit(ed.disk_drive, ed.start_sector, sectors_holding(ed.data_len)))
        return save_ends("Error writing disk", copied);
    int32_t first = 0, last = 0;
    if (!loaded_range) check_chunks_reached(transfer, first, last);
    // A signal to end the program waits until the writes and their sync are
    // done; the checks above have written nothing.
    signals_hold();
    ChunkRun run = chunk_run(ChunkUse::store, 0, ed.data_len);
    const int32_t written = write_range(transfer, loaded_range ? &run : nullptr);
    read_back(transfer, loaded_range, written, first, last);
    if (written < ed.data_len) return save_ends("Error writing disk", copied, true);
    // The disk holds the buffer now: the next save checks against that.
    if (loaded_range) copy_hashes(transfer, ed.loaded_first_hash, ed.loaded_second_hash);
    save_ends(nullptr, copied, true);
}
