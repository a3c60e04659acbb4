// The one console device in use.
#include "pc/console_device.h"

namespace {
ConsoleDevice* current = nullptr;
}

void console_device_set(ConsoleDevice* device) { current = device; }
ConsoleDevice* console_device() { return current; }
