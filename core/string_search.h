// The string search of the command level.
#pragma once

// Asks for a string of up to 80 characters and puts the cursor on the byte
// after its first occurrence at or after the cursor, or says it is not there.
void find_string();
