// Two questions both DOS programs put to DOS, each asked in one place: the
// version, and the drive parameter block that makes DOS read a disk's
// parameters again before the first transfer to it.
#pragma once

// The DOS version as major * 100 + minor (INT 21h 30h: AL, AH), asked once.
int dos_version_number();

// INT 21h 32h for drive (0 = A:). DOS builds a drive's parameters only
// when it reads the media, and INT 25h and 26h trust what it holds: a
// floppy DOS has not read since it booted is refused, and one changed
// since is read with the old one's layout. Asking for the parameter block
// makes DOS read the disk's parameters again. (The free space, INT 21h
// 36h, is not enough: DOS may take the media for unchanged.) The answer
// itself is not needed: a drive DOS cannot read is left to the transfer to
// report. A drive without a disk raises a critical error, which the
// caller's INT 24h handler answers.
void dos_read_drive_parameters(int drive);
