// The critical-error handler: what DOS calls when a device fails in the
// middle of an operation (no disk in the drive, a write-protected disk).
#pragma once
#include <cstdint>

// Shows the error and asks "Retry or Abort (R/A) ?". Returns 1 for Retry;
// Abort hands the failure back to the program with error code 2.
int crit_error_handler(uint16_t error_code, uint16_t device_word, void* device_header);

// Installs the handler as the one DOS calls.
void crit_error_install();
