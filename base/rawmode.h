// A terminal's raw mode, as both programs take the terminal they read keys
// from: every byte as it comes, none echoed or changed, eight bits.
#pragma once
#include <termios.h>

#include <cstdint>

namespace base {

// What the terminal's signal keys do in raw mode.
enum class SignalKeys : uint8_t {
  asBytes,  // Ctrl-C, Ctrl-\ and Ctrl-Z are bytes like any other (the door's line and terminal)
  // Ctrl-C and Ctrl-\ keep their signals (quconf ends on them without saving);
  // Ctrl-Z becomes a byte, as a stop would leave the terminal raw.
  interruptOnly,
};

// Changes the settings t into raw mode; the caller applies them with tcsetattr.
void makeRaw(termios& t, SignalKeys keys);

}  // namespace base
