// What the file tools' tests share: a scratch directory that is the current
// one while a test runs, files made in it, and a device that watches every
// picture the program shows, so a percentage or an error box that has gone
// again by the end of a command can still be checked.
#pragma once
#include "testing/headless_fixture.h"
#include "tools/help_screens.h"
#include "ui/console.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Stands between the program and the headless device: the clock moves on at
// every look, so each progress line is shown, and every picture is kept.
class PictureKeepingDevice : public ConsoleDevice {
  public:
    explicit PictureKeepingDevice(HeadlessDevice& inner) : inner_(inner) {}
    void show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) override {
        pictures.emplace_back(cells, cells + 4000);
        inner_.show(cells, columns, cursor_col, cursor_row);
    }
    KeyStroke read_key() override { return inner_.read_key(); }
    void tone(unsigned hz) override { inner_.tone(hz); }
    void tone_off() override { inner_.tone_off(); }
    void delay(unsigned ms) override { inner_.delay(ms); }
    uint64_t now_ms() override { return clock_ += 1000; }

    // The text of screen row `row`, columns from..to, in each picture shown.
    std::vector<std::string> seen(int row, int from, int to) const {
        std::vector<std::string> out;
        for (const auto& p : pictures) {
            std::string s;
            for (int c = from; c <= to; c++) s += screen_glyph(p[(row * 80 + c) * 2]);
            out.push_back(s);
        }
        return out;
    }
    // The successive different values of those cells, leaving out any that
    // do not pass keep.
    template <typename Keep>
    std::vector<std::string> changes(int row, int from, int to, Keep keep) const {
        std::vector<std::string> out;
        for (const std::string& s : seen(row, from, to))
            if (keep(s) && (out.empty() || out.back() != s)) out.push_back(s);
        return out;
    }
    bool ever_showed(int row, const std::string& text) const {
        for (const std::string& s : seen(row, 0, 79))
            if (s.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::vector<uint8_t>> pictures;

  private:
    HeadlessDevice& inner_;
    uint64_t clock_ = 0;
};

class FileToolsTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        console_device_set(&watch);
        char tmpl[] = "/tmp/trelvox_toolsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old_cwd = fs::current_path();
        fs::current_path(dir);
        // No help file but the one a test puts in the current directory or names.
        no_help_dir = (dir / "no-help-here").string();
        help_dir_set(no_help_dir.c_str());
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        unsetenv("DRIVE_E");
        help_dir_set(nullptr);
        HeadlessTest::TearDown();
    }

    void write_file(const fs::path& name, const std::string& bytes) {
        fs::create_directories(fs::absolute(name).parent_path());
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const fs::path& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<uint8_t> snapshot() const { return {screen_cells, screen_cells + 4000}; }

    PictureKeepingDevice watch{dev};
    fs::path dir;
    fs::path old_cwd;
    std::string no_help_dir;
};
