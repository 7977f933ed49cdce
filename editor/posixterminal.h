// The sysop's real terminal: raw keys, and the terminal put back as it was on
// every way out, a signal included.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include "editor/terminal.h"

namespace editor {

// The terminal's size in character cells; 0 and 0 when it cannot tell.
struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

class PosixTerminal final : public Terminal {
 public:
  // Takes the terminal on standard input and output (or /dev/tty when they
  // are not one), sets raw input and installs the restoring signal handlers.
  // Without any terminal, keys are read from standard input as they come.
  // One at a time: the handlers put back the one that was opened last.
  PosixTerminal();
  ~PosixTerminal() override;  // puts the terminal back
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(const char* bytes, size_t n) override;
  // A terminal that was closed ends the program: nothing is saved.
  int readByte(int timeoutMs) override;

  TerminalSize size() const;

  // Puts the terminal back: colours, scroll region, cursor and input modes.
  // Safe to call more than once, and from a signal handler.
  void restore();

 private:
  void writeAll(const char* bytes, size_t n);
  void setRaw();
  [[noreturn]] void gone();

  int inFd_ = 0;
  int outFd_ = 1;
  bool raw_ = false;  // saved_ holds the modes to go back to
  termios saved_{};
  volatile sig_atomic_t drawn_ = 0;  // something was written: colours and region to undo
  volatile sig_atomic_t restored_ = 0;
  // Bytes read from the terminal but not yet handed out.
  unsigned char input_[256];
  ssize_t have_ = 0, next_ = 0;
};

}  // namespace editor
