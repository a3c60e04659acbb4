// The two windows of the command level: the splash shown at a start without
// a disk range, and the question asked before quitting.
#pragma once

void show_splash();
// 1 when the user answers Y or y.
int confirm_quit();
