// The screen while the program waits for a key. A test opens a dialog or a
// window with an empty key script and looks at what stands then: the whole
// screen and the program's state, as a user would see it before pressing
// anything.
#pragma once
#include "core/editor_state.h"
#include "testing/golden_screen.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <functional>
#include <vector>

struct KeyWait {
    ScreenCells screen;          // the cells at the wait
    EditorState ed;              // the editor state then
    Console console;             // mode, attribute, cursor then
    int16_t win_top = -1;        // the top window then, -1 for none
    std::vector<Window> windows; // the windows then open, bottom first
};

// Runs command until it first waits for a key with the key script empty and
// gives back what stood then. The windows it left open are dropped from the
// stack without being closed, so the screen stays as it was at the wait and
// the next command starts on an empty stack; windows open before the command
// stay open. A command that ends without such a wait fails the test.
KeyWait run_until_key_wait(const std::function<void()>& command);
