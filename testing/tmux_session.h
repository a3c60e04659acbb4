// A real binary in an 80 x 25 tmux pane: keys in with send-keys, the screen
// out with capture-pane, the way tmux's own tests read a pane. As a screen
// driver it presses the program's keys as the terminal's keys that give them;
// a terminal gives no PC attributes back, so golden screens and pages are
// compared by their characters.
#pragma once
#include "testing/screen_driver.h"

#include <string>
#include <vector>

class TmuxSession : public ScreenDriver {
  public:
    // command runs through /bin/sh in the pane; env is "NAME=value ..." put before it.
    TmuxSession(const std::string& command, const std::string& env = "");
    ~TmuxSession();

    bool started() const { return ok_; }
    // Bytes at once, as a terminal sends them, whatever key they stand for or
    // none: an escape sequence, Esc and a character together.
    void send_bytes(const std::string& bytes) { send(bytes, true); }
    // The pane's 25 rows as text (UTF-8).
    std::vector<std::string> capture() const;
    std::string capture_text() const;
    // Colour escapes of the pane's rows (capture-pane -e).
    std::string capture_escapes() const;

    // A code from 1 to 26 other than Backspace, Tab and Enter is Ctrl with its
    // letter (3 is Ctrl+C).
    void press(int key) override;
    void type(const std::string& text) override { send(text, true); }
    std::vector<std::string> rows() override;
    std::vector<uint8_t> cells() override { return {}; }
    int patience_ms() const override { return 5000; }

    // Whether the command in the pane has ended.
    bool exited() const;
    bool wait_exit(int timeout_ms = 5000) const;
    // The exit status of the command, once it has ended (-1 if unknown).
    int exit_status() const;
    // Closes the terminal, as a terminal window is closed: the program's
    // terminal hangs up. The pane is gone then.
    void close_terminal();
    // A tmux format expanded for the pane ("#{alternate_on}", "#{pane_pid}").
    std::string format(const std::string& fmt) const;

  private:
    // tmux key names ("Home", "Down", "F2", "C-c") or literal text with literal set.
    void send(const std::string& keys, bool literal = false);
    std::string tmux(const std::string& args) const;
    std::string socket_;
    std::string status_file_;
    bool ok_ = false;
};

// The screen column at which text starts in a captured UTF-8 row, or -1.
int column_of(const std::string& row, const std::string& text);

// Whether tmux can be run here.
bool tmux_available();

// trelvox's own way out: q, the question, y; the program ends with status 0.
void quit_trelvox(TmuxSession& pane);
