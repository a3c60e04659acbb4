// The shared steps of the whole-program tests.
#include "testing/scenario_steps.h"

#include "pc/dos_file.h"
#include "tools/help_screens.h"

#include <gtest/gtest.h>

#include <string>

void expect_help_screen_2(ScreenDriver& s, const std::string& help_source) {
    s.press('h');
    ASSERT_TRUE(s.wait_for("Press H for more help"));
    s.press('H');
    ASSERT_TRUE(s.wait_for("TRELVOX Help screen 2"));
    ASSERT_TRUE(s.wait_for("TRELVOX - the sector editor"));
    DosFile* f = dos_fopen((std::string(TRELVOX_SOURCE_DIR) + "/" + help_source).c_str(), "rt");
    ASSERT_NE(f, nullptr);
    static HelpText text;
    read_help(f, text);
    dos_fclose(f);
    // The viewer's interior starts at column 10, row 3.
    for (int r = 0; r < help_rows; r++) {
        std::string line = text.lines[r];
        line.resize(help_width, ' ');
        EXPECT_EQ(s.at(10, 3 + r, help_width), line) << "row " << r << ":\n" << s.text();
    }
    EXPECT_EQ(s.text().find("No such file"), std::string::npos) << s.text();
    s.press(K_ESC);
    // Nothing is typed behind the Esc before the windows have gone.
    ASSERT_TRUE(s.wait_gone("TRELVOX Help screen"));
}
