// The editor's one reach into the machine: bytes to the sysop's terminal and
// bytes from its keyboard. The real program holds the POSIX terminal; tests
// hold a script.
#pragma once
#include <cstddef>

namespace editor {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Writes every byte (UTF-8 text and escape sequences).
  virtual void write(const char* bytes, size_t n) = 0;
  // The next byte typed, or -1 when none came within timeoutMs
  // (a negative timeout waits for as long as it takes).
  virtual int readByte(int timeoutMs) = 0;
};

}  // namespace editor
