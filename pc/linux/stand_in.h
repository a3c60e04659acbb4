// What the stand-ins have that no PC has: the controls with which the tests,
// the fuzz targets and the benchmarks set up the machine they run on (how much
// far memory is free, which DOS version answers), and the call with which a
// disk or file stand-in raises the critical error that DOS would raise in the
// middle of the failing operation. Only pc/linux/ and the tests include it;
// the DOS programs carry none of it.
#pragma once
#include <cstdint>

// The free size far memory reports, and whether far_alloc gives nothing;
// far_memory_reset goes back to 64,000,000 bytes that can be had.
void far_memory_set(int32_t free_size, bool fail_alloc = false);
void far_memory_reset();

// The major version dos_version_major answers (7 until this is called).
void dos_version_set(int major);

// Raised by a stand-in that met a device error: the installed handler is
// asked. True: try the operation again. False: the operation fails now, with
// errno already set to the error code the handler gave on Abort (EIO when no
// handler is installed).
bool crit_hook_raise(uint16_t error_code, uint16_t device_word);
