// The keyboard as a terminal reports it, turned into the (character code,
// scan code) pairs a PC keyboard gives.
#pragma once
#include "pc/console_device.h"

// How long a lone Esc is waited on before it counts as the Esc key, in ms.
constexpr int terminal_esc_delay_ms = 25;

// code: a character (Unicode) when is_function_key is false, else a curses
// KEY_ code. alt: the key came after an Esc prefix, as terminals send Alt.
// Returns false when the PC keyboard has no such key.
bool decode_terminal_key(int code, bool is_function_key, bool alt, KeyStroke* out);

// The US-layout scan code of a printable ASCII character, 0 for others.
uint8_t ascii_scan_code(int ch);
