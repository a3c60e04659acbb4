// The program's name and version, as --version and the splash window give
// them, and where its installed help text lives.
#include "core/version.h"

#include "pc/program_path.h"

#include <cstdio>

const char* trelvox_version() { return TRELVOX_VERSION; }

const char* trelvox_help_dir() {
    // An installed tree keeps its shape wherever it was put: the help text
    // sits at TRELVOX_HELP_RELDIR from the directory that holds the program
    // (share/trelvox beside its bin directory). Failing that, the place the
    // build was configured to install it.
    static char dir[300];
    if (dir[0] == '\0') {
        std::snprintf(dir, sizeof dir, "%s/" TRELVOX_HELP_RELDIR, program_directory());
        char file[320];
        std::snprintf(file, sizeof file, "%s/tvhelp.txt", dir);
        if (!file_exists(file)) std::snprintf(dir, sizeof dir, "%s", TRELVOX_HELP_DIR);
    }
    return dir;
}
