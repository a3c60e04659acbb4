// The DOS figures, from a FreeDOS session in QEMU with 640 KB and one with
// HimemX and 16 MB (a whole floppy loaded; see tvbench.cpp): TVBENCH.COM
// times the page change, the search of the whole buffer and the load
// against their floors (a REP MOVSW of the page, a REPNE SCASB over the
// buffer, INT 25h over the loaded sectors), and TRELVOX.COM's own buf_capacity is found with its "Enter disk
// space" dialog, which refuses a length one byte beyond it ("Not enough
// memory for that size"): a binary search over the length. Prints the
// sizes of the three programs too.
#include "testing/dos/dos_disks.h"
#include "testing/dos/dos_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string program(const std::string& name) { return std::string(TRELVOX_DOS_BUILD_DIR) + "/" + name; }

// Whether TRELVOX's dialog takes length n from drive C:, sector 0.
bool takes(DosMachine& m, long n) {
    m.press('n');
    if (!m.wait_for("Enter drive", 10000)) return false;
    m.type("c0");
    m.press(K_ENTER);
    m.type(std::to_string(n));
    m.press(K_ENTER);
    for (int i = 0; i < 100; i++) {
        const std::string text = m.screen_text();
        if (text.find("Not enough memory") != std::string::npos) {
            m.press(' ');
            m.wait_gone("Not enough memory", 10000);
            m.wait_gone("Enter disk space", 10000);
            return false;
        }
        if (text.find("Enter disk space") == std::string::npos) return true;
    }
    return false;
}

// TVBENCH with its arguments, then TRELVOX's capacity found in steps of
// `step` bytes up to `most`; false when the session fails.
bool session(const std::string& dir, const std::string& xms_driver, const std::string& tvbench_args,
             long step, long most, std::string& results, long& capacity, bool& one_more_refused) {
    const std::string disk = dir + "/c.img";
    if (!make_hard_disk(disk, 16, "BENCH").empty()) return false;
    const std::string c = mtools_image(disk, true);
    for (const char* p : {"TVBENCH.COM", "TRELVOX.COM"})
        if (!put_file(c, program(p), std::string("::") + p).empty()) return false;
    write_host_file(dir + "/RUN.BAT", "@ECHO OFF\r\nTVBENCH " + tvbench_args +
                                          " > BENCH.TXT\r\nECHO BENCH-DONE\r\nTRELVOX\r\n");
    if (!put_file(c, dir + "/RUN.BAT", "::RUN.BAT").empty()) return false;

    DosMachine m(dir);
    DosMachineSetup setup;
    setup.autoexec = {"@ECHO OFF", "C:", "RUN"};
    setup.hard_disk = disk;
    if (!xms_driver.empty()) {
        // A whole floppy in B: for the load.
        setup.floppy_b = dir + "/b.img";
        if (!make_floppy(setup.floppy_b, 1440, "BENCH").empty()) return false;
        setup.xms_driver = xms_driver;
        setup.memory_mb = 16;
    }
    if (!m.boot(setup)) {
        std::fprintf(stderr, "dos_bench: %s\n", m.error().c_str());
        return false;
    }
    if (!m.wait_for("T R E L V O X", 300000)) {
        std::fprintf(stderr, "dos_bench: TVBENCH did not finish\n%s", m.screen_text().c_str());
        return false;
    }
    m.press(' ');
    long lo = 0, hi = most / step;
    while (lo < hi) {
        const long mid = (lo + hi + 1) / 2;
        if (takes(m, mid * step)) lo = mid;
        else hi = mid - 1;
    }
    capacity = lo * step;
    one_more_refused = !takes(m, capacity + 1);
    m.press('q');
    m.wait_for("Are you sure", 10000);
    m.press('y');
    m.quit();
    mtools("mtype", c, "::BENCH.TXT", &results);
    return true;
}

} // namespace

int main() {
    const std::string reason = dos_machine_unavailable();
    if (!reason.empty()) {
        std::fprintf(stderr, "dos_bench: %s\n", reason.c_str());
        return 77;
    }
    char name[] = "/tmp/dosbench-XXXXXX";
    if (mkdtemp(name) == nullptr) return 1;
    const std::string dir = name;
    std::printf("TRELVOX.COM %ju bytes, ROOTSORT.COM %ju bytes, TVBENCH.COM %ju bytes\n",
                static_cast<uintmax_t>(std::filesystem::file_size(program("TRELVOX.COM"))),
                static_cast<uintmax_t>(std::filesystem::file_size(program("ROOTSORT.COM"))),
                static_cast<uintmax_t>(std::filesystem::file_size(program("TVBENCH.COM"))));

    // 640 KB and no XMS driver: the capacity is a whole number of
    // paragraphs. Then HimemX with 16 MB: the extended memory block is a
    // whole number of kilobytes.
    const std::string himemx = beside_freedos("himemx/HIMEMX.EXE");
    struct Session {
        const char* title;
        std::string driver;
        const char* args;
        long step, most;
    };
    for (const Session& s : {Session{"conventional memory", "", "", 16, 655360 / 16 * 16},
                             Session{"HimemX, 16 MB", himemx, "B 1474560", 1024, 64000000}}) {
        if (!s.driver.empty() && !std::filesystem::exists(s.driver)) {
            std::printf("%s: no driver at %s\n", s.title, s.driver.c_str());
            continue;
        }
        const std::string here = dir + "/" + (s.driver.empty() ? "conventional" : "xms");
        std::filesystem::create_directory(here);
        std::string results;
        long capacity = 0;
        bool refused = false;
        if (!session(here, s.driver, s.args, s.step, s.most, results, capacity, refused)) return 1;
        std::printf("== %s\nTRELVOX buf_capacity %ld (one byte more refused: %s)\n", s.title, capacity,
                    refused ? "yes" : "no");
        std::printf("TVBENCH:\n%s", results.c_str());
    }
    std::filesystem::remove_all(dir);
    return 0;
}
