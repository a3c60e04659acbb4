// The "Enter disk space" dialog: a drive, a starting sector and a length.
#pragma once

// Sets disk_drive and start_sector, and data_len when the buffer can hold the
// length. Loads nothing and draws nothing.
void ask_disk_space();
