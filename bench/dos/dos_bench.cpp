// The DOS figures, from one FreeDOS session in QEMU with 640 KB: TVBENCH.COM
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
    m.key("n");
    if (!m.wait_for("Enter drive", 10000)) return false;
    m.type("c0");
    m.key("ret");
    m.type(std::to_string(n));
    m.key("ret");
    for (int i = 0; i < 100; i++) {
        const std::string text = m.screen_text();
        if (text.find("Not enough memory") != std::string::npos) {
            m.key("spc");
            m.wait_gone("Not enough memory", 10000);
            m.wait_gone("Enter disk space", 10000);
            return false;
        }
        if (text.find("Enter disk space") == std::string::npos) return true;
    }
    return false;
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
    const std::string disk = dir + "/c.img";
    if (!make_hard_disk(disk, 16, "BENCH").empty()) return 1;
    const std::string c = mtools_image(disk, true);
    for (const char* p : {"TVBENCH.COM", "TRELVOX.COM"})
        if (!put_file(c, program(p), std::string("::") + p).empty()) return 1;
    write_host_file(dir + "/RUN.BAT", "@ECHO OFF\r\nTVBENCH > BENCH.TXT\r\nECHO BENCH-DONE\r\nTRELVOX\r\n");
    if (!put_file(c, dir + "/RUN.BAT", "::RUN.BAT").empty()) return 1;

    DosMachine m(dir);
    DosMachineSetup setup;
    setup.autoexec = {"@ECHO OFF", "C:", "RUN"};
    setup.hard_disk = disk;
    if (!m.boot(setup)) {
        std::fprintf(stderr, "dos_bench: %s\n", m.error().c_str());
        return 1;
    }
    if (!m.wait_for("T R E L V O X", 300000)) {
        std::fprintf(stderr, "dos_bench: TVBENCH did not finish\n%s", m.screen_text().c_str());
        return 1;
    }
    m.key("spc");
    // The capacity is a whole number of paragraphs.
    long lo = 0, hi = 655360 / 16;
    while (lo < hi) {
        const long mid = (lo + hi + 1) / 2;
        if (takes(m, mid * 16)) lo = mid;
        else hi = mid - 1;
    }
    const bool one_more_refused = !takes(m, lo * 16 + 1);
    m.key("q");
    m.wait_for("Are you sure", 10000);
    m.key("y");
    m.quit();

    std::string results;
    mtools("mtype", c, "::BENCH.TXT", &results);
    std::printf("TRELVOX.COM %ju bytes, ROOTSORT.COM %ju bytes, TVBENCH.COM %ju bytes\n",
                static_cast<uintmax_t>(std::filesystem::file_size(program("TRELVOX.COM"))),
                static_cast<uintmax_t>(std::filesystem::file_size(program("ROOTSORT.COM"))),
                static_cast<uintmax_t>(std::filesystem::file_size(program("TVBENCH.COM"))));
    std::printf("TRELVOX buf_capacity %ld (one byte more refused: %s)\n", lo * 16,
                one_more_refused ? "yes" : "no");
    std::printf("TVBENCH:\n%s", results.c_str());
    std::filesystem::remove_all(dir);
    return 0;
}
