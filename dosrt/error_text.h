// The system error numbers of the DOS runtime and their texts. The numbers
// and texts are those of the host's C library, so the two builds of the
// program say the same thing for the same failure ("No such file or
// directory", "Permission denied"). DOS reports its own error codes; a
// failed DOS call turns its code into one of these numbers.
#pragma once

// The text of errnum; for a number without one, "Unknown error N", written
// into unknown (room for 32 bytes).
const char* error_text(int errnum, char* unknown);

// The error number for a DOS error code (INT 21h, AX after a failed call).
int errno_of_dos_error(int dos_code);
