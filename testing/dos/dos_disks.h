// Disk images for the DOS tests: a hard disk with a master boot record and
// one FAT16 partition (mkfs.fat --offset), FAT12 floppies, files put on them
// with mtools, and the root directory read back from the image's bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The partition of the test hard disk starts at sector 63, the first sector
// of the second head in the classic geometry.
constexpr uint32_t hard_disk_partition_start = 63;

// A hard disk of `megabytes` with one primary FAT16 partition (type 06h)
// from sector 63 to its end, formatted with the volume label. "" or the
// reason it failed.
std::string make_hard_disk(const std::string& path, uint32_t megabytes, const std::string& label);

// A floppy of `kilobytes` (1440 or 720) formatted FAT12 with the label.
std::string make_floppy(const std::string& path, uint32_t kilobytes, const std::string& label);
// A 1.44 MB floppy labelled DATA whose sectors from `first` on hold bytes.
std::string make_floppy_holding(const std::string& path, const std::vector<uint8_t>& bytes, int first);

// The image as mtools names it: the hard disk's partition, or the floppy.
std::string mtools_image(const std::string& path, bool hard_disk);

// mtools commands over an image ("mcopy", "mdel", "mdir", "mmd", "mtype"),
// args appended as they are; the exit status, with the output in *output.
int mtools(const std::string& tool, const std::string& image, const std::string& args,
           std::string* output = nullptr);

// Copies the host file to dos_path (e.g. "::TRELVOX.COM") on the image.
std::string put_file(const std::string& image, const std::string& host_file,
                     const std::string& dos_path);
// A host file of the given bytes, for put_file.
void write_host_file(const std::string& path, const std::string& bytes);

struct RootEntry {
    std::string name; // the 11 bytes of name and extension
    uint8_t attributes;
    uint8_t first_byte;
};
// The root directory of a FAT12 or FAT16 volume at byte offset `volume` of
// the image file, every entry up to the first that has never been used.
std::vector<RootEntry> root_entries(const std::string& path, uint64_t volume = 0);

// fsck.fat -n over the FAT volume at byte offset `volume` of the image: its
// exit status (0: nothing to mend), with its report in *output.
int check_fat(const std::string& path, uint64_t volume, std::string* output);

// The whole file.
std::vector<uint8_t> file_bytes(const std::string& path);

// cmp of two files: "" when they are the same, else what cmp says.
std::string cmp(const std::string& a, const std::string& b);

// TVHELP.TXT as the DOS build makes it (CR LF line ends), then a Ctrl+Z
// after the last line as a DOS editor leaves it, which text mode takes away.
std::string shipped_help_for_dos();
