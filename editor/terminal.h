// The editor's one reach into the machine: bytes to the sysop's terminal and
// bytes from its keyboard. The real program plugs in the POSIX terminal;
// tests plug in a script.
#pragma once
#include <cstddef>

namespace editor {

struct Terminal {
  // Writes every byte (UTF-8 text and escape sequences).
  void (*write)(const char* bytes, size_t n);
  // The next byte typed, or -1 when none came within timeoutMs
  // (a negative timeout waits for as long as it takes).
  int (*readByte)(int timeoutMs);
};

void useTerminal(const Terminal& terminal);
const Terminal& currentTerminal();

}  // namespace editor
