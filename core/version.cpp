// The program's name and version, as --version and the splash window give them.
#include "core/version.h"

const char* trelvox_version() { return TRELVOX_VERSION; }
const char* trelvox_help_dir() { return TRELVOX_HELP_DIR; }
