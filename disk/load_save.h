// Loading the disk range into the edit buffer and saving it back, in chunks,
// with the progress in a small window. Each ends with a DOS disk reset.
#pragma once

// Reads the range (disk_drive, start_sector, data_len) into the edit buffer,
// goes to page 0 and draws it. A failed read shortens data_len to the bytes
// read before it.
void load_sectors();
// Writes the first data_len bytes of the edit buffer to the range. Stops at
// the first failed write with "Error writing disk"; a reset that cannot sync
// the writes to the disk is a failed write too.
void save_sectors();
