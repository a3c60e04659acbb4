// A PC running FreeDOS in QEMU, for the tests of the DOS programs: booted
// headless from a copy of the FreeDOS floppy whose AUTOEXEC.BAT the test
// writes and whose CONFIG.SYS it may add to, with a hard disk as C: and floppy images as A: and B:. The
// monitor presses keys (sendkey), swaps floppies and reads the colour text
// screen's video memory at B8000h, 80 x 25 cells of a character and an
// attribute byte.
#pragma once
#include "testing/find_tool.h"
#include "testing/screen_driver.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Where the FreeDOS boot floppy is: TRELVOX_FREEDOS_IMAGE when set, else
// freedos-boot-1440k.img in the shared/freedos folder beside the checkout.
std::string freedos_image_path();
// A file that sits beside the FreeDOS floppy, by its path from there (the XMS
// drivers "himemx/HIMEMX.EXE" and "jemm/JEMMEX.EXE").
std::string beside_freedos(const std::string& name);

// Why the DOS tests cannot run here (no QEMU, no FreeDOS floppy), or "".
std::string dos_machine_unavailable();

// Runs a shell command; its exit status, with its output in *output.
int run_command(const std::string& command, std::string* output = nullptr);

struct DosMachineSetup {
    std::vector<std::string> autoexec; // the lines of AUTOEXEC.BAT
    std::vector<std::string> config;   // lines added to the floppy's CONFIG.SYS
    std::string hard_disk;             // image for the first hard disk (C:), or ""
    std::string floppy_b;              // image in drive B:, or "" for a drive without a disk
    int boot_ms = 90000;               // how long FreeDOS may take to reach AUTOEXEC.BAT
    std::string hard_disk_2;           // image for the second hard disk, or ""
    // An XMS driver (HIMEMX.EXE, JEMMEX.EXE) copied onto the boot floppy and
    // loaded by a DEVICE line before its DOS=HIGH, or "" for none; and the
    // machine's memory in megabytes.
    std::string xms_driver;
    int memory_mb = 4;
};

class DosMachine : public ScreenDriver {
  public:
    // dir: a directory of the test's own, for the boot floppy copy, the
    // monitor socket and QEMU's log.
    explicit DosMachine(const std::string& dir);
    ~DosMachine();
    DosMachine(const DosMachine&) = delete;
    DosMachine& operator=(const DosMachine&) = delete;

    // Makes the boot floppy and starts QEMU, and waits until FreeDOS has
    // reached AUTOEXEC.BAT, before any of the setup's own lines run. A boot
    // that does not get there within setup.boot_ms (a busy host can hold
    // FreeDOS at its disk probes) is said on stderr and made once more; false
    // (with the reason in error()) when QEMU cannot start or neither boot
    // got there.
    bool boot(const DosMachineSetup& setup);
    const std::string& error() const { return error_; }
    // The copy of the FreeDOS floppy in drive A:.
    std::string boot_floppy() const { return dir_ + "/boot.img"; }

    // A monitor command; its output.
    std::string monitor(const std::string& command);

    // The 4000 bytes of the 80 x 25 colour text screen.
    std::vector<uint8_t> screen_cells();
    // Its 25 rows of characters, each 80 bytes long.
    std::vector<std::string> screen_rows();
    std::string screen_text(); // the rows joined by line feeds
    // The BIOS's cursor of page 0 (0040:0050): column and row, 0-based.
    std::pair<int, int> cursor();
    // Physical memory: count bytes from address.
    std::vector<uint8_t> memory(uint32_t address, uint32_t count);
    // As a screen driver: the keys of the program pressed (a code from 1 to
    // 26 other than Backspace, Tab and Enter is Ctrl with its letter: 3 is
    // Ctrl+C), each back once the BIOS has put it in its keyboard buffer, or
    // after a short bound for a key that puts nothing there; the screen read
    // from video memory. The BIOS probes a floppy drive without a disk for
    // many seconds at boot when the host is busy, hence the long patience.
    void press(int key) override;
    void type(const std::string& text) override;
    std::vector<std::string> rows() override { return glyph_rows(screen_cells().data()); }
    std::vector<uint8_t> cells() override { return screen_cells(); }
    int patience_ms() const override { return 60000; }
    // Ctrl+Break, a key of the PC that gives getkey no code: the BIOS hands
    // it to INT 1Bh, and DOS takes it as a break, as it takes Ctrl+C.
    void ctrl_break();
    // Waits until the screen holds exactly these cells.
    bool wait_for_cells(const std::vector<uint8_t>& cells, int timeout_ms = 60000);
    // Waits until two looks at the screen, quiet_ms apart, see the same cells.
    std::vector<uint8_t> settled_cells(int quiet_ms = 300);

    // The disk in floppy drive (0 = A:, 1 = B:) swapped for image.
    void change_floppy(int drive, const std::string& image);

    // Ends QEMU, so the images can be read on the host.
    void quit();

  private:
    // One key by QEMU's name ("a", "shift-a", "ret", "pgdn", "f2"), with
    // press's wait.
    void key(const std::string& name);
    bool connect_monitor();
    std::string dir_;
    std::string socket_;
    std::string error_;
    int pid_ = -1;
    int fd_ = -1;
    int dumps_ = 0;
    int boots_ = 0; // QEMU started by boot(), this one included
};
