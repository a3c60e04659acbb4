// The DOS version query: the major version the program sees. It decides which
// form of the absolute disk services the program uses.
#pragma once

// 7 unless dos_version_set chose another.
int dos_version_major();
void dos_version_set(int major);
