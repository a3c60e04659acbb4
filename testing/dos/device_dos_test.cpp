// TRELVOX.COM and the PC's devices under FreeDOS: export and import
// through AUX on a PC without a serial port, whose errors reach the
// critical-error handler once a byte; an export to CON, whose output DOS
// writes into the video memory that holds the page; and the floppy's DMA,
// which cannot move a sector across a 64 KB physical boundary.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/golden_screen.h"
#include "testing/scenario_steps.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

std::string text_at(const std::vector<uint8_t>& cells, int col, int row, int length) {
    std::string s;
    for (int i = 0; i < length; i++) s += static_cast<char>(cells[(row * 80 + col + i) * 2]);
    return s;
}

// TRELVOX C 0 512 on a PC whose serial and parallel ports are absent: the
// page of C:'s sector 0.
class DeviceDos : public DosTest {
  protected:
    std::vector<uint8_t> buffer;

    void start() {
        make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX C 0 512", "ECHO DONE-MARK"});
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<uint8_t> disk = file_bytes(hard_disk);
        const auto volume = static_cast<long>(hard_disk_partition_start * 512);
        buffer.assign(disk.begin() + volume, disk.begin() + volume + 512);
        boot();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(machine->shows(golden_page(buffer)));
    }

    // One Retry-or-Abort window for the device, answered with Abort; no
    // second window comes up within the next seconds.
    void one_window_then_abort() {
        ASSERT_TRUE(machine->wait_for("Retry or Abort (R/A) ?"));
        const std::vector<uint8_t> asked = machine->settled_cells(700);
        EXPECT_EQ(text_at(asked, 10, 10, 13), "Device error ") << machine->screen_text();
        machine->press('a');
        ASSERT_TRUE(machine->wait_gone("Retry or Abort (R/A) ?"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(machine->screen_text().find("Retry or Abort"), std::string::npos)
                << "a second window for the same call:\n" << machine->screen_text();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }


};

// Export of 20 bytes to AUX: the first byte's error asks once; after Abort
// the write fails as a whole and the error box gives the standard text.
// The import of 20 bytes from AUX ends the same way, with the bytes that
// could not be read stored as FFh.
TEST_F(DeviceDos, AbortEndsTheWholeCallOfAuxWithoutSerialPort) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    file_transfer(*machine, 'a', "AUX", "20");
    ASSERT_FALSE(HasFatalFailure());
    one_window_then_abort();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(machine->wait_for("No such file or directory"));
    const std::vector<uint8_t> box = machine->settled_cells();
    EXPECT_EQ(text_at(box, 20, 11, 16), "  TRELVOX error:");
    EXPECT_EQ(text_at(box, 20, 12, 27), "  No such file or directory");
    machine->press(' ');
    ASSERT_TRUE(machine->shows(golden_page(buffer)));

    file_transfer(*machine, 'r', "AUX", "20");
    ASSERT_FALSE(HasFatalFailure());
    one_window_then_abort();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> read = buffer;
    std::fill(read.begin(), read.begin() + 20, 0xFF);
    ASSERT_TRUE(machine->shows(golden_page(read)));
    quit_and_shut_down();
}

// NUL answers every read with the whole count and no bytes under FreeDOS;
// it is an empty file: an import of 20 bytes from it stores 20 FFh bytes,
// as from any file that ends early, and leaves the 21st as it was.
TEST_F(DeviceDos, ImportFromNulIsAnEmptyFile) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    file_transfer(*machine, 'r', "NUL", "20");
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> read = buffer;
    std::fill(read.begin(), read.begin() + 20, 0xFF);
    ASSERT_TRUE(machine->shows(golden_page(read)));
    quit_and_shut_down();
}

// Export of the page's bytes to CON: DOS writes them at its cursor and may
// scroll the screen; once the dialog has closed, the page is whole again.
// The bytes begin with a 26 and a 3 (typed over the first two), which CON
// in DOS's cooked mode would take as the end of the write and as Ctrl+C:
// the export writes them all, raw, and shows no error.
TEST_F(DeviceDos, ExportToConLeavesThePageWhole) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    machine->press('x');
    machine->press(ctrl('z'));
    machine->press(ctrl('c'));
    machine->press(K_ENTER);
    machine->press(K_HOME);
    buffer[0] = 26;
    buffer[1] = 3;
    ASSERT_TRUE(machine->shows(golden_page(buffer)));
    file_transfer(*machine, 'a', "CON", "300");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(machine->wait_gone("Enter number of bytes to write"));
    ASSERT_TRUE(machine->shows(golden_page(buffer)));
    EXPECT_EQ(machine->text().find("TRELVOX error"), std::string::npos) << machine->text();
    EXPECT_TRUE(machine->settled_cells(500) == golden_page(buffer));
    quit_and_shut_down();
}

// An import from CON reads a line as DOS's cooked console gives it, ended by
// Enter (the bytes typed, then CR and LF); the count takes the first of
// them, and DOS's echo leaves nothing on the page.
TEST_F(DeviceDos, ImportFromConTakesTheLineTyped) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    file_transfer(*machine, 'r', "CON", "3");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(machine->wait_for("Loading file"));
    machine->type("ab");
    machine->press(K_ENTER);
    buffer[0] = 'a';
    buffer[1] = 'b';
    buffer[2] = '\r';
    ASSERT_TRUE(machine->shows(golden_page(buffer)));
    quit_and_shut_down();
}

// Where a running program lies: its PSP's segment and the size of its
// memory block in paragraphs.
struct Resident {
    uint32_t psp = 0, paragraphs = 0;
};

uint16_t word_at(const std::vector<uint8_t>& memory, uint32_t at) {
    return static_cast<uint16_t>(memory[at] | memory[at + 1] << 8);
}

// The program whose .COM file is `com` in conventional memory: a PSP (INT 20h
// at its start) that owns the memory block headed by the arena entry just
// below it, with the file's first bytes at offset 100h. Of several (one that
// stayed resident, and the one running), the highest, the last loaded.
Resident find_program(const std::vector<uint8_t>& memory, const std::vector<uint8_t>& com) {
    Resident found;
    for (uint32_t psp = 0x60; (psp + 0x10) * 16 + 64 <= memory.size(); psp++) {
        const uint32_t at = psp * 16, arena = at - 16;
        if (memory[at] != 0xCD || memory[at + 1] != 0x20) continue;
        if ((memory[arena] != 'M' && memory[arena] != 'Z') || word_at(memory, arena + 1) != psp) continue;
        if (std::memcmp(memory.data() + at + 0x100, com.data(), 64) != 0) continue;
        found = {psp, word_at(memory, arena + 3)};
    }
    return found;
}

// The highest copy of the sector inside the program's block, as a physical
// address: the transfer buffer on the stack at the top of its data segment.
uint32_t sector_copy(const std::vector<uint8_t>& memory, Resident p, const std::vector<uint8_t>& sector) {
    uint32_t found = 0;
    const uint32_t end = (p.psp + p.paragraphs) * 16;
    for (uint32_t at = p.psp * 16; at + sector.size() <= end && at + sector.size() <= memory.size(); at++)
        if (std::memcmp(memory.data() + at, sector.data(), sector.size()) == 0) found = at;
    return found;
}

bool crosses_64k(uint32_t address) { return address >> 16 != (address + 511) >> 16; }

// The paragraphs STAYRES (at segment stay) keeps so that a buffer `offset`
// bytes above the PSP of the next program lies 256 bytes before a 64 KB
// boundary, the middle of the 32 paragraphs over which its sector crosses:
// the environment of `environment` paragraphs and two arena entries lie
// between the two programs.
uint32_t paragraphs_to_cross(uint32_t stay, uint32_t environment, uint32_t offset) {
    for (uint32_t keep = 16;; keep++) {
        const uint32_t psp = stay + keep + 1 + environment + 1;
        if (((psp * 16 + offset + 8) & 0xFFF0) == 0xFF00) return keep;
    }
}

// The master boot sector of a floppy in B:, TRELVOX B -1 512, through
// INT 13h: first where DOS happens to load the program (where its load and
// its save buffers lie is measured there), then moved up by STAYRES so that
// the load's buffer crosses a 64 KB boundary, then so that the save's
// does. Each run types two letters into a row of its own and saves; the
// floppy then holds the three edits and nothing else changed.
TEST_F(DeviceDos, FloppyMasterBootSectorWhereverTheProgramLies) {
    const std::string floppy = dir + "/b.img";
    ASSERT_EQ(make_floppy(floppy, 1440, "DATA"), "");
    std::vector<uint8_t> image = file_bytes(floppy);
    // The boot code's bytes: every value, and zeros where the letters go.
    for (int i = 62; i < 510; i++) image[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int row : {2, 3, 4}) image[row * 80] = image[row * 80 + 1] = 0;
    write_host_file(floppy, std::string(image.begin(), image.end()));
    std::vector<std::string> run = {"@ECHO OFF", "TRELVOX B -1 512", "STAYRES ONE",
                                    "TRELVOX B -1 512", "STAYRES TWO", "TRELVOX B -1 512",
                                    "ECHO DONE-MARK"};
    make_c_drive({"TRELVOX.COM", "STAYRES.COM"}, run);
    ASSERT_FALSE(HasFatalFailure());
    boot(floppy);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> trelvox = file_bytes(dos_program("TRELVOX.COM"));
    const std::vector<uint8_t> stayres = file_bytes(dos_program("STAYRES.COM"));
    std::vector<uint8_t> sector(image.begin(), image.begin() + 512);

    struct Run {
        std::vector<uint8_t> loaded, saved; // memory once the page shows, and after the save
        Resident tv;
    };
    // One run: the page, where the program and the buffer lie, then two
    // letters typed at the start of the row and saved.
    const auto edit = [&](int row, const std::string& letters) {
        const bool loaded = machine->wait_for_cells(golden_page(sector));
        const std::vector<uint8_t> memory = machine->memory(0, 0xA0000);
        Resident tv = find_program(memory, trelvox);
        EXPECT_NE(tv.psp, 0u);
        EXPECT_TRUE(loaded) << machine->screen_text();
        for (int i = 0; i < row; i++) machine->press(K_DOWN);
        type_over(*machine, letters);
        sector[static_cast<size_t>(row * 80)] = static_cast<uint8_t>(letters[0]);
        sector[static_cast<size_t>(row * 80 + 1)] = static_cast<uint8_t>(letters[1]);
        machine->press('w');
        // The keys are taken in turn: once the quit question shows, the save
        // is over (its window may come and go between two looks).
        machine->press('q');
        EXPECT_TRUE(machine->wait_for("Are you sure you want to quit")) << machine->screen_text();
        EXPECT_EQ(machine->screen_text().find("Error"), std::string::npos) << machine->screen_text();
        Run done{memory, machine->memory(0, 0xA0000), tv};
        machine->press('y');
        return done;
    };
    // STAYRES keeping the paragraphs that put the buffer `offset` bytes above
    // the next program's PSP 256 bytes before a boundary.
    uint32_t environment = 0;
    const auto stay = [&](const std::string& label, uint32_t offset) {
        ASSERT_TRUE(machine->wait_for(label + ": PARAGRAPHS TO KEEP?"));
        const Resident s = find_program(machine->memory(0, 0xA0000), stayres);
        ASSERT_NE(s.psp, 0u);
        machine->type(std::to_string(paragraphs_to_cross(s.psp, environment, offset)));
        machine->press(K_ENTER);
    };

    // Where DOS put it: the load's buffer as the page shows, the save's
    // after the save, each its offset from the PSP.
    const std::vector<uint8_t> as_loaded = sector;
    const Run first = edit(2, "AB");
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t base = first.tv.psp * 16;
    ASSERT_NE(base, 0u);
    const uint32_t load_offset = sector_copy(first.loaded, first.tv, as_loaded) - base;
    const uint32_t save_offset = sector_copy(first.saved, first.tv, sector) - base;
    // The environment's arena entry, just below the segment at PSP:2Ch.
    const uint32_t environment_segment = word_at(first.loaded, base + 0x2C);
    ASSERT_TRUE(environment_segment > 0 && environment_segment < first.tv.psp);
    environment = word_at(first.loaded, (environment_segment - 1) * 16 + 3);
    ASSERT_LT(load_offset, 0x20000u);
    ASSERT_LT(save_offset, 0x20000u);
    ASSERT_NE(load_offset, save_offset);

    stay("ONE", load_offset);
    ASSERT_FALSE(HasFatalFailure());
    Resident tv = edit(3, "CD").tv;
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(crosses_64k(tv.psp * 16 + load_offset)) << "the load's buffer at " << tv.psp * 16 + load_offset;

    stay("TWO", save_offset);
    ASSERT_FALSE(HasFatalFailure());
    tv = edit(4, "EF").tv;
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(crosses_64k(tv.psp * 16 + save_offset)) << "the save's buffer at " << tv.psp * 16 + save_offset;

    ASSERT_TRUE(machine->wait_for("DONE-MARK"));
    shut_down();
    std::vector<uint8_t> want = image;
    std::memcpy(want.data(), sector.data(), 512);
    EXPECT_TRUE(file_bytes(floppy) == want) << "the floppy holds other bytes than the three edits";
}

} // namespace
