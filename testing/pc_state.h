// Every record of pc/ as a freshly started program finds it, for the tests of
// the stand-ins and, through program_state_reset, of the whole program.
// Includes nothing of the program's rooms.
#pragma once
#include <map>
#include <string>

// No console device and no critical-error handler, DOS 7, the whole far
// memory, no fault planned and none counted, no image file held open and no
// drive's disk worked out, no drive named (every DRIVE_<letter> unset), and
// the current directory the test program started in.
void pc_state_reset();

// Each record of pc/ described as text, record name to description, so that
// two states compare record by record and a difference reads as one. Looking
// at the fault plan counts as one operation of each kind: take it last.
std::map<std::string, std::string> pc_state_snapshot();
