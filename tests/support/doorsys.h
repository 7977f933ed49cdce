// Door-directory fixtures for the end-to-end tests: a DOOR.SYS as BBS
// software writes it for a caller with ANSI, and the shipped wall picture.
#pragma once
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace testsupport {

// The fields the door reads (port, speed, node, name, security level,
// minutes left, ANSI), the others empty, CR LF line ends.
inline std::string doorSys(const std::string& name, const std::string& port = "COM1",
                           const std::string& node = "") {
  std::vector<std::string> lines(20, "");
  lines[0] = port + ":";
  lines[1] = "38400";
  lines[3] = node;
  lines[9] = name;
  lines[14] = "100";
  lines[18] = "30";
  lines[19] = "GR";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Copies the shipped picture into the current directory.
inline void writePicture() { writeFile("qugrn.ans", readFile(QUILL_SOURCE_DIR "/share/qugrn.ans")); }

}  // namespace testsupport
