// The editor state record.
#include "core/editor_state.h"

// Holds the one shared editor record; a reset carries the buffer pointer and capacity across.
EditorState ed;

void editor_state_reset() {
    HugePtr buf = ed.edit_buf;
    int32_t capacity = ed.buf_capacity;
    ed = EditorState{};
    ed.edit_buf = buf;
    ed.buf_capacity = capacity;
}
