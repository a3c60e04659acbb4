// What the absolute disk services know of each drive between two disk
// resets: whether DOS has been asked about it yet, and whether it answers
// only the extended absolute disk read and write (a FAT32 drive).
#pragma once

// The disk reset (INT 21h 0Dh) ends a command's transfers: the next one
// asks DOS about its drive again, so that a floppy changed in between is
// read afresh.
void dos_drives_forget();
