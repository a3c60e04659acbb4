// The keyboard as a terminal reports it, turned into the (character code,
// scan code) pairs a PC keyboard gives.
#pragma once
#include "pc/console_device.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// How long the next character of an escape sequence is waited on, in ms. An
// Esc with nothing behind it by then is the Esc key.
constexpr int terminal_esc_delay_ms = 25;

// One character (Unicode) the terminal sent outside an escape sequence.
// Returns false when the PC keyboard has no such key.
bool decode_terminal_char(int code, KeyStroke* out);

// The US-layout scan code of a printable ASCII character, 0 for others.
uint8_t ascii_scan_code(int ch);

// A key whose string a terminal description (terminfo) may give, by the
// capability's name.
struct KeyCapability {
    const char* name;
    KeyStroke key;
};
extern const KeyCapability key_capabilities[];
extern const size_t key_capability_count;

// The terminal's input, a character at a time, turned into keys. An Esc
// starts a sequence: the common forms of every grey key are known whatever
// the terminal calls itself, with any modifier parameter ignored (Ctrl+Home
// is Home), and a sequence of no key is dropped whole. An Esc followed by
// anything that does not start a sequence is the Esc key, and what follows is
// read as keys of its own: no key of the PC keyboard is an Alt key here.
class TerminalKeyDecoder {
  public:
    // A string (without its leading Esc) that the terminal's own description
    // gives for a key; it is known besides the common ones and goes first.
    void add_sequence(const std::string& after_esc, KeyStroke key);
    // One character as the terminal sent it.
    void put(int code);
    // Nothing came within the Esc delay: a sequence under way ends here.
    void time_out();
    // A sequence is under way; its next character is waited on only for the
    // Esc delay before time_out() is due.
    bool waiting() const { return in_sequence_; }
    // The next key decoded, if any.
    bool take(KeyStroke* out);

  private:
    enum class Match { more, key, dropped, lone_esc };
    struct Result {
        Match kind;
        size_t used; // characters of the sequence consumed; the rest are read again
        KeyStroke key;
    };
    Result match(bool timed_out) const;
    Result match_common() const;
    void settle(bool timed_out);

    std::vector<std::pair<std::string, KeyStroke>> described_;
    std::vector<int> sequence_; // what followed the Esc so far
    bool in_sequence_ = false;
    bool overlong_ = false; // parameters past the longest key were left out
    std::deque<KeyStroke> keys_;
};
