// getkey: one key press as one code: the character code, or 256 plus the
// scan code for a key without one (Up 328, F1 315, ...).
#pragma once

int getkey();

enum KeyCode {
    K_BACKSPACE = 8,
    K_ENTER = 13,
    K_ESC = 27,
    K_F1 = 315,
    K_F2 = 316,
    K_HOME = 327,
    K_UP = 328,
    K_PGUP = 329,
    K_LEFT = 331,
    K_RIGHT = 333,
    K_END = 335,
    K_DOWN = 336,
    K_PGDN = 337,
};
