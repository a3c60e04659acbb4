// Every record of the program as a freshly started program finds it: what
// every test fixture puts back before and after each case, so that no case
// sees what another one left.
#pragma once
#include "pc/console_device.h"

#include <map>
#include <string>

// The records of pc/ (pc_state_reset), the editor state with no edit buffer
// (a far block left there is freed), the window stack, the console with its
// cell array, the screen saved at start-up, no sector observer, and the help
// file looked for in the program's own places.
void program_state_reset();

// The same, then the blank screen of a PC just switched on (mode 3) on
// device: where a test or a benchmark of the program starts from.
void program_state_start(ConsoleDevice* device);

// Each record described as text, record name to description (with those of
// pc_state_snapshot). The sector observer and the help file's place cannot
// be looked at; a test sees them by their effect.
std::map<std::string, std::string> program_state_snapshot();

// The snapshot the test program took when it started, before any test ran.
const std::map<std::string, std::string>& fresh_program_state();
void fresh_program_state_take();
