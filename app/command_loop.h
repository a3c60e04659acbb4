// The command loop: one key at a time, tested against a fixed table of
// commands, until the quit question is answered yes.
#pragma once

void command_loop();
// One pass of the loop for one key code; false when the program is to end.
bool dispatch_key(int key);
