// Byte editing on the current page: stamping one byte at a page position,
// and the typing mode that stamps every character typed and moves on.
#pragma once

// Stores the low 8 bits of byte at column x, row y of the current page and
// draws that one cell. A position at or past the end of the data stores and
// draws nothing and changes no length: it gives the "Cannot increase file
// size" message.
void stamp_byte(int x, int y, int byte);
// Overwrites bytes by typing, across rows and pages, until Enter.
void type_mode();
