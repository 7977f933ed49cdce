// The sysop's real terminal: raw keys, and the terminal put back as it was on
// every way out, a signal included.
#pragma once
#include "editor/terminal.h"

namespace editor {

// Takes the terminal on standard input and output (or /dev/tty when they are
// not one), sets raw input and installs the restoring signal handlers.
// Without any terminal, keys are read from standard input as they come.
// Returns the seam to hand to useTerminal.
Terminal openPosixTerminal();

// The terminal's size in character cells; 0 and 0 when it cannot tell.
struct TerminalSize {
  int rows = 0;
  int cols = 0;
};
TerminalSize posixTerminalSize();

// Puts the terminal back: colours, scroll region, cursor and input modes.
// Safe to call more than once.
void restorePosixTerminal();

}  // namespace editor
