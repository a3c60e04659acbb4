// Image builders of the DOS tests. The master boot record gives the
// partition both as sectors and as cylinder, head and sector in the 16-head,
// 63-sector geometry QEMU reads back from it, so that DOS and the BIOS agree
// on where the partition lies.
#include "testing/dos/dos_disks.h"

#include "testing/dos/dos_machine.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {
// Builds and inspects the disk images by running outside tools and by patching bytes directly. A
// hard disk gets its boot record first, then its full size, then a file system; a floppy comes
// whole from mkfs.fat. Files go in through mtools under the name mtools_image gives, while
// root_entries and check_fat look at a volume by its byte offset in the image. The builders return
// an empty string on success and the reason otherwise, so a caller can compare the result with "".
constexpr uint32_t heads = 16, sectors_per_track = 63;

// Writes the three packed bytes of a partition entry: head, then sector with cylinder bits 8 and 9
// on top, then the low cylinder byte. Sectors count from 1, so sector 63 becomes cylinder 0, head
// 1, sector 1. The last sector of a 16 MB disk, 32767, becomes cylinder 32, head 8, sector 8.
void put_chs(uint8_t* p, uint32_t lba) {
    uint32_t cylinder = lba / (heads * sectors_per_track);
    uint32_t head = lba / sectors_per_track % heads;
    uint32_t sector = lba % sectors_per_track + 1;
    // The cylinder has only ten bits. An address past it is written as the highest one,
    // 1023/15/63, which gives the bytes 0F FF FF.
    if (cylinder > 1023) cylinder = 1023, head = heads - 1, sector = sectors_per_track;
    p[0] = static_cast<uint8_t>(head);
    p[1] = static_cast<uint8_t>(sector | (cylinder >> 8 & 3) << 6);
    p[2] = static_cast<uint8_t>(cylinder);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }
} // namespace

std::string make_hard_disk(const std::string& path, uint32_t megabytes, const std::string& label) {
    const uint32_t total = megabytes * 2048;
    const uint32_t length = total - hard_disk_partition_start;
    {
        // The block closes the stream, so the boot record is in the file before truncate and
        // mkfs.fat work on it by path.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        uint8_t mbr[512] = {};
        // The partition table starts at byte 446; the three entries after this one stay zero,
        // meaning unused.
        uint8_t* entry = mbr + 446;
        entry[0] = 0x80;
        put_chs(entry + 1, hard_disk_partition_start);
        entry[4] = 0x06;
        put_chs(entry + 5, total - 1);
        put32(entry + 8, hard_disk_partition_start);
        put32(entry + 12, length);
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
        f.write(reinterpret_cast<const char*>(mbr), sizeof mbr);
    }
    // Growing the file fills it with zeros after the boot record, so mkfs.fat finds room for the
    // whole partition.
    if (truncate(path.c_str(), static_cast<off_t>(total) * 512) != 0) return "cannot size " + path;
    std::string out;
    // --offset and -h both count sectors: the first places the volume behind the boot record, the
    // second stores that distance as the hidden sectors. The size is in blocks of 1024 bytes,
    // hence half the length: 16 MB leaves 32705 sectors, or 16352 blocks.
    const std::string cmd = find_tool("mkfs.fat") + " -F 16 -n " + quoted(label) + " --offset " +
                            std::to_string(hard_disk_partition_start) + " -h " +
                            std::to_string(hard_disk_partition_start) + " -S 512 " + quoted(path) +
                            " " + std::to_string(length / 2);
    if (run_command(cmd, &out) != 0) return cmd + ": " + out;
    return "";
}

std::string make_floppy(const std::string& path, uint32_t kilobytes, const std::string& label) {
    // mkfs.fat -C refuses to write over a file that exists.
    std::remove(path.c_str());
    std::string out;
    const std::string cmd = find_tool("mkfs.fat") + " -C -F 12 -n " + quoted(label) + " " +
                            quoted(path) + " " + std::to_string(kilobytes);
    if (run_command(cmd, &out) != 0) return cmd + ": " + out;
    return "";
}

std::string make_floppy_holding(const std::string& path, const std::vector<uint8_t>& bytes, int first) {
    if (std::string why = make_floppy(path, 1440, "DATA"); !why.empty()) return why;
    std::vector<uint8_t> img = file_bytes(path);
    const size_t at = static_cast<size_t>(first) * 512;
    // Bytes that end exactly at the floppy's end still fit: 512 bytes at sector 2879 fill the last
    // one. On failure the floppy stays formatted, without the bytes.
    if (at + bytes.size() > img.size()) return path + ": the bytes run past the floppy's end";
    std::copy(bytes.begin(), bytes.end(), img.begin() + static_cast<std::ptrdiff_t>(at));
    write_host_file(path, std::string(img.begin(), img.end()));
    return "";
}

std::string mtools_image(const std::string& path, bool hard_disk) {
    if (!hard_disk) return path;
    // mtools takes a byte offset after @@, here 63 * 512 = 32256.
    return path + "@@" + std::to_string(uint64_t{hard_disk_partition_start} * 512);
}

int mtools(const std::string& tool, const std::string& image, const std::string& args,
           std::string* output) {
    return run_command("MTOOLS_SKIP_CHECK=1 " + find_tool(tool) + " -i " +
                           quoted(image) + " " + args,
                       output);
}

std::string put_file(const std::string& image, const std::string& host_file,
                     const std::string& dos_path) {
    std::string out;
    // -o overwrites a file of the same name instead of asking, and -m keeps the host file's time.
    if (mtools("mcopy", image, "-o -m " + quoted(host_file) + " " + quoted(dos_path), &out) != 0)
        return "mcopy " + host_file + ": " + out;
    return "";
}

void write_host_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string cmp(const std::string& a, const std::string& b) {
    std::string out;
    if (run_command("cmp " + quoted(a) + " " + quoted(b), &out) == 0) return "";
    return out.empty() ? "cmp failed" : out;
}

std::vector<RootEntry> root_entries(const std::string& path, uint64_t volume) {
    std::vector<uint8_t> img = file_bytes(path);
    std::vector<RootEntry> entries;
    if (img.size() < volume + 512) return entries;
    const uint8_t* boot = img.data() + volume;
    const uint32_t bytes_per_sector = boot[11] | boot[12] << 8;
    const uint32_t reserved = boot[14] | boot[15] << 8;
    const uint32_t fats = boot[16];
    const uint32_t root_count = boot[17] | boot[18] << 8;
    const uint32_t per_fat = boot[22] | boot[23] << 8;
    // The root directory follows the reserved sectors and the FATs. With 1 reserved sector and 2
    // FATs of 9 sectors it starts at sector 19, byte 9728 of the volume.
    const uint64_t root = volume + uint64_t{reserved + fats * per_fat} * bytes_per_sector;
    for (uint32_t i = 0; i < root_count && root + 32 * (i + 1) <= img.size(); i++) {
        const uint8_t* e = img.data() + root + 32 * i;
        // A first byte of zero ends the directory. Deleted entries are kept in the result, and
        // first_byte lets the caller tell them apart.
        if (e[0] == 0) break;
        entries.push_back({std::string(reinterpret_cast<const char*>(e), 11), e[11], e[0]});
    }
    return entries;
}

int check_fat(const std::string& path, uint64_t volume, std::string* output) {
    std::string target = path;
    if (volume != 0) {
        // fsck.fat takes a whole volume: the partition is checked as a copy.
        std::vector<uint8_t> img = file_bytes(path);
        // -1 cannot be an exit status, so a volume offset past the file's end differs from what
        // fsck.fat reports.
        if (img.size() <= volume) return -1;
        target = path + ".volume";
        write_host_file(target, std::string(img.begin() + static_cast<std::ptrdiff_t>(volume), img.end()));
    }
    return run_command(find_tool("fsck.fat") + " -n " + quoted(target), output);
}

std::string shipped_help_for_dos() {
    std::string text;
    for (uint8_t c : file_bytes(std::string(TRELVOX_DOS_BUILD_DIR) + "/TVHELP.TXT")) text += static_cast<char>(c);
    return text + '\x1A';
}
