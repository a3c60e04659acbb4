// The help command: the status window (help screen 1) and, on H, the viewer
// of the help text file tvhelp.txt with its ten bookmarks (help screen 2).
#pragma once
#include <cstdint>

struct DosFile;

constexpr int help_max_lines = 318; // what the table holds
constexpr int help_rows = 18;       // what the viewer shows at once
constexpr int help_width = 58;      // the longest line of the format

struct HelpText {
    int16_t line_count = 0;  // held to help_rows..help_max_lines
    int16_t bookmarks[10] = {}; // held to 0..line_count - help_rows
    int16_t lines_read = 0;  // lines taken from the file; the rest are blank
    char lines[help_max_lines][help_width + 2] = {};
};

// The status window, then on H or h the help text viewer. Modal.
void show_help();

// Reads an opened help file: the line count, the ten bookmarks and the lines.
// A file outside the format's limits is held inside them: the count to
// 18..318 and to the lines actually there, the bookmarks to the lines that
// can stand at the top, long lines cut at 58 characters.
void read_help(DosFile* f, HelpText& text);

// Where tvhelp.txt is looked for when the current directory has none, in
// place of the program's own places (beside the program, then the installed
// copy); null goes back to those.
void help_dir_set(const char* dir);
