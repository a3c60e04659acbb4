// The critical-error hook: DOS calls one installed handler in the middle of a
// failing device operation (drive not ready, write-protected disk, read fault)
// and acts on its answer.
#pragma once
#include <cstdint>

// error_code: the DOS critical-error code (0 write-protected, 2 drive not ready,
// 0x0A write fault, 0x0B read fault). device_word: bit 15 clear for a disk, the
// drive number (0 = A:) in the low byte. The result 1 asks for a retry.
using CritHandler = int (*)(uint16_t error_code, uint16_t device_word, void* device_header);

void crit_hook_install(CritHandler handler);
CritHandler crit_hook_installed();

// The handler's Abort: the DOS call that met the error returns to the program as
// a failure with this error code. The handler calls it and then returns.
void crit_hook_return_to_program(int error_code);

// Device word of a disk error on drive (0 = A:).
inline uint16_t crit_disk_device(int drive) { return static_cast<uint16_t>(drive & 0xFF); }

// Critical-error codes of disk errors.
enum : uint16_t {
    CRIT_WRITE_PROTECT = 0x00,
    CRIT_NOT_READY = 0x02,
    CRIT_WRITE_FAULT = 0x0A,
    CRIT_READ_FAULT = 0x0B,
};
