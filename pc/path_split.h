// Path split and merge with the limits of DOS names.
#pragma once

// Sizes of the parts, with their terminating zero.
constexpr int path_max = 80;
constexpr int path_drive_size = 3;
constexpr int path_dir_size = 66;
constexpr int path_name_size = 9;
constexpr int path_ext_size = 5;

// Flags of fnsplit: what the path holds.
enum : int {
    WILDCARDS = 1, // a "*" or "?" in the name or extension
    EXTENSION = 2,
    FILENAME = 4,
    DIRECTORY = 8,
    DRIVE = 16,
};

// Splits path into drive ("A:"), dir (up to and including the last "\" or
// "/"), name and ext (from the last dot of the name on). Leading blanks are
// skipped and at most 80 characters are looked at; a longer part is cut to its
// buffer (3, 66, 9 and 5 bytes). A name of "." or ".." counts as directory.
// Absent parts come back empty; any buffer may be null. Returns the flags.
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);

// Joins the parts: the drive letter and a colon when a drive is given; the
// directory and a "\" when it does not end in "\" or "/"; name and ext as they
// are. Any part may be null or empty. path has room for 81 bytes; the result is
// cut at 80 characters.
void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext);

// Whether a name can stand as a DOS name: a base of 1 to 8 and an optional
// extension of 1 to 3 characters DOS allows in names (no blank, no control
// character, none of "*+,./:;<=>?[\]| and no byte above 126).
bool fits_83(const char* name);

// Whether the last part of path (after its drive and directories, which may
// be anything) is a file name a DOS disk could hold, by fits_83.
bool path_name_fits_83(const char* path);
