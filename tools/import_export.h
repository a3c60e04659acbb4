// Raw bytes between an ordinary file and the edit buffer, from the cursor on.
#pragma once

// r: copies bytes of a file into the buffer at the data position.
void read_bit();
// a: writes bytes of the buffer from the data position into a file.
void write_bit();
