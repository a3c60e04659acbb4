// The DOS version's major number, of the version asked once
// (pc/dos/dos_questions.h).
#include "pc/dos_version.h"

#include "pc/dos/dos_questions.h"

int dos_version_major() { return dos_version_number() / 100; }
