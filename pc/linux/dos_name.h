// DOS file names on the host file system: drive letters, both slashes, and
// names that match whatever their case.
#pragma once
#include <string>

// The drive a DOS call reports in a critical error when the name carries no
// drive letter: the hard disk C:, where the current directory lives.
constexpr int dos_default_drive = 2;

struct DosName {
    std::string path; // the host path to hand to the system
    int drive = dos_default_drive; // 0 = A:, for critical errors
};

// Turns a DOS name into a host path. "X:" at the start resolves in the
// directory DRIVE_X names; a drive whose directory is missing raises critical
// error 2 (drive not ready) until the handler stops retrying. Each component
// that does not exist as written is matched without regard to case; one that
// matches nothing stays as written, so a new file is made under the name as
// typed. Under a drive letter "." and ".." are DOS's own: ".." at the drive's
// root stays there, so no name reaches outside the drive's directory.
// Returns 0, or the errno the DOS call fails with (ENOENT for a letter that
// names no directory).
int dos_resolve_name(const char* name, DosName& out);

// The entry of host directory dir that one component of a DOS name reaches:
// the component itself when it exists as written, else the first entry in
// the directory's order that equals it without regard to case, else the
// component as written. dir "" is the host root.
std::string dos_match_entry(const std::string& dir, const std::string& component);
