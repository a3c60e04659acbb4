// The program's name and version, as --version and the splash window give
// them, and where its installed help text lives.
#include "core/version.h"

#include "pc/program_path.h"

#include <string>
#include <sys/stat.h>

const char* trelvox_version() { return TRELVOX_VERSION; }

const char* trelvox_help_dir() {
    // An installed tree keeps its shape wherever it was put: the help text
    // sits in share/trelvox beside the bin directory that holds the program.
    // Failing that, the place the build was configured to install it.
    static const std::string dir = [] {
        std::string beside = program_directory() + "/../" TRELVOX_HELP_RELDIR;
        struct stat st;
        if (stat((beside + "/tvhelp.txt").c_str(), &st) == 0) return beside;
        return std::string(TRELVOX_HELP_DIR);
    }();
    return dir.c_str();
}
