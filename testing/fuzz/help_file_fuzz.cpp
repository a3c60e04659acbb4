// The help-file reader over any bytes: whatever the file holds, the table
// keeps to its bounds, the count and the bookmarks to what the viewer can
// show, and no line holds a character the reader should have dropped.
#include "testing/fuzz/fuzz_check.h"
#include "testing/fuzz/fuzz_files.h"
#include "tools/help_screens.h"

#include "pc/dos_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_scratch_dir("help-fuzz") + "/tvhelp.txt";
    fuzz_write_file(path, std::vector<uint8_t>(data, data + size));

    DosFile* f = dos_fopen(path.c_str(), "rt");
    FUZZ_CHECK(f != nullptr);
    auto text = std::make_unique<HelpText>();
    read_help(f, *text);
    dos_fclose(f);

    FUZZ_CHECK(text->line_count >= help_rows && text->line_count <= help_max_lines);
    FUZZ_CHECK(text->lines_read >= 0 && text->lines_read <= text->line_count);
    for (int16_t b : text->bookmarks) FUZZ_CHECK(b >= 0 && b <= text->line_count - help_rows);
    for (int i = 0; i < help_max_lines; i++) {
        const char* line = text->lines[i];
        size_t len = strnlen(line, sizeof text->lines[i]);
        FUZZ_CHECK(len < sizeof text->lines[i]);
        FUZZ_CHECK(len <= static_cast<size_t>(help_width));
        FUZZ_CHECK(std::memchr(line, '\n', len) == nullptr);
        FUZZ_CHECK(std::memchr(line, '\r', len) == nullptr);
        if (i >= text->lines_read) FUZZ_CHECK(len == 0);
    }
    return 0;
}
