// Steps that the whole-program tests of both platforms take the same way,
// over any screen driver.
#pragma once
#include "testing/screen_driver.h"

#include <string>

// The sources of the shipped help texts, under the checkout: the Linux one,
// and the one the DOS build makes TVHELP.TXT of.
inline const char* const linux_help_source = "data/tvhelp.txt";
inline const char* const dos_help_source = "data/tvhelp-dos.txt";

// From the page: h, H, and help screen 2 shows the first lines of the help
// text made from help_source, as the program's own reading of the file
// gives them, and no error; Esc closes both windows again.
void expect_help_screen_2(ScreenDriver& screen, const std::string& help_source = linux_help_source);
