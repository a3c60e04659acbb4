// The screen at a wait for a key (see key_wait.h).
#include "testing/key_wait.h"

#include "pc/linux/headless_device.h"

#include <gtest/gtest.h>

// Runs a command until KeyScriptEmpty cuts it off, then copies the screen, the records and the
// open windows. The copies come before the stack reset, which would otherwise lose the windows.
KeyWait run_until_key_wait(const std::function<void()>& command) {
    const int16_t top_before = ws.win_top;
    KeyWait wait;
    try {
        command();
        ADD_FAILURE() << "the command ended without waiting for a key";
    } catch (const KeyScriptEmpty&) {
    }
    wait.screen = screen_now();
    wait.ed = ed;
    wait.console = console;
    wait.win_top = ws.win_top;
    // With win_top at -1 the range is empty.
    wait.windows.assign(ws.win_stack, ws.win_stack + ws.win_top + 1);
    if (ws.win_top > top_before) {
        if (top_before == -1)
            window_stack_reset();
        else
            ADD_FAILURE() << "windows opened over windows of the test itself stay open";
    }
    return wait;
}
