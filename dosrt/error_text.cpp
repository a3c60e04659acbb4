// Error texts. The table holds the numbers a DOS program can meet: file and
// directory errors, a full or write-protected disk, memory, and the errors
// the program itself reports for a bad argument or range.
#include "dosrt/error_text.h"

namespace {
struct ErrorText {
    int number;
    const char* text;
};

const ErrorText texts[] = {
    {0, "Success"},
    {1, "Operation not permitted"},
    {2, "No such file or directory"},
    {4, "Interrupted system call"},
    {5, "Input/output error"},
    {6, "No such device or address"},
    {7, "Argument list too long"},
    {8, "Exec format error"},
    {9, "Bad file descriptor"},
    {11, "Resource temporarily unavailable"},
    {12, "Cannot allocate memory"},
    {13, "Permission denied"},
    {14, "Bad address"},
    {16, "Device or resource busy"},
    {17, "File exists"},
    {18, "Invalid cross-device link"},
    {19, "No such device"},
    {20, "Not a directory"},
    {21, "Is a directory"},
    {22, "Invalid argument"},
    {23, "Too many open files in system"},
    {24, "Too many open files"},
    {27, "File too large"},
    {28, "No space left on device"},
    {29, "Illegal seek"},
    {30, "Read-only file system"},
    {34, "Numerical result out of range"},
    {36, "File name too long"},
};

// DOS error codes, as a DOS C library maps them.
struct DosError {
    int code;
    int number;
};

const DosError dos_errors[] = {
    {0x01, 22}, // function number invalid
    {0x02, 2},  // file not found
    {0x03, 2},  // path not found
    {0x04, 24}, // too many open files
    {0x05, 13}, // access denied
    {0x06, 9},  // invalid handle
    {0x07, 12}, // memory control blocks destroyed
    {0x08, 12}, // insufficient memory
    {0x09, 12}, // memory block address invalid
    {0x0A, 7},  // environment invalid
    {0x0B, 8},  // format invalid
    {0x0C, 22}, // access code invalid
    {0x0D, 22}, // data invalid
    {0x0F, 19}, // invalid drive
    {0x10, 13}, // attempt to remove the current directory
    {0x11, 18}, // not the same device
    {0x12, 2},  // no more files
    {0x13, 30}, // disk write-protected
    {0x15, 5},  // drive not ready
    {0x1D, 5},  // write fault
    {0x1E, 5},  // read fault
    {0x1F, 5},  // general failure
    {0x20, 13}, // sharing violation
    {0x21, 13}, // lock violation
    {0x27, 28}, // disk full
    {0x50, 17}, // file exists
    {0x52, 13}, // cannot make directory entry
    {0x53, 5},  // fail on INT 24h
};
} // namespace

const char* error_text(int errnum, char* unknown) {
    for (const ErrorText& e : texts)
        if (e.number == errnum) return e.text;
    // "Unknown error " and the number, as the host library words it.
    const char prefix[] = "Unknown error ";
    char* p = unknown;
    for (const char* q = prefix; *q != '\0'; q++) *p++ = *q;
    unsigned magnitude = errnum < 0 ? 0u - static_cast<unsigned>(errnum) : static_cast<unsigned>(errnum);
    if (errnum < 0) *p++ = '-';
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) *p++ = digits[--n];
    *p = '\0';
    return unknown;
}

int errno_of_dos_error(int dos_code) {
    for (const DosError& e : dos_errors)
        if (e.code == dos_code) return e.number;
    return 5; // any other failure of the device or the system
}
