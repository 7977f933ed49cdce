// Drop files of every type the door reads, as BBS software writes them for a
// caller with ANSI and 30 minutes left on a given port, for the end-to-end
// tests that run a call with each.
#pragma once
#include <string>
#include <vector>

#include "support/doorsys.h"

namespace testsupport {

struct DropFile {
  const char* type;   // the type's name, for test listings
  std::string name;   // the file's name, which tells the door its type
  std::string bytes;
};

// Lines joined with CR LF, the line ends of a DOS BBS.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines the door reads set, the others empty; n lines in all.
inline std::vector<std::string> linesWith(size_t n, const std::vector<std::pair<size_t, std::string>>& set) {
  std::vector<std::string> lines(n);
  for (const auto& [number, text] : set) lines.at(number - 1) = text;
  return lines;
}

// The eight types and DOOR32.SYS, in the door's order of types (1 to 9).
// port 0 is what some BBS software writes for a remote caller; for a
// DOOR32.SYS it is comm type 0, any other port comm type 2, and handle the
// descriptor on its line 2.
inline std::vector<DropFile> everyDropFile(const std::string& name, int port, int handle = -1) {
  const std::string p = std::to_string(port);
  const size_t blank = name.find(' ');
  const std::string first = name.substr(0, blank), last = blank == std::string::npos ? "" : name.substr(blank + 1);
  std::string pcboard(127, ' ');
  pcboard[11] = 'Y';
  pcboard.replace(18, 5, "38400");
  pcboard.replace(84, name.size() < 25 ? name.size() : 25, name.substr(0, 25));
  pcboard[109] = 30;
  pcboard[110] = 0;
  pcboard[125] = static_cast<char>('0' + port % 10);
  return {
      {"dorinfo", "DORINFO1.DEF",
       crlfLines(linesWith(12, {{1, "Fern Gate BBS"}, {4, "COM" + p}, {5, "38400 BAUD,N,8,1"}, {7, first},
                                {8, last}, {10, "1"}, {11, "100"}, {12, "30"}}))},
      {"door_sys", "DOOR.SYS", doorSys(name, "COM" + p)},
      {"info_bbs", "INFO.BBS",
       crlfLines(linesWith(9, {{1, name}, {2, "38400"}, {3, p}, {4, "100"}, {5, "FALSE"}, {7, "30"}, {8, "TRUE"}}))},
      {"callinfo", "CALLINFO.BBS",
       crlfLines(linesWith(29, {{1, name}, {2, "4"}, {5, "30"}, {6, "COLOR"}, {28, "REMOTE"}, {29, "COM" + p}}))},
      {"sfdoors", "SFDOORS.DAT",
       crlfLines(linesWith(11, {{2, name}, {5, "38400"}, {6, p}, {7, "30"}, {10, "TRUE"}}))},
      {"chain_txt", "CHAIN.TXT",
       crlfLines(linesWith(32, {{3, name}, {11, "100"}, {14, "1"}, {16, "1800"}, {20, "38400"}, {21, p}}))},
      {"pcboard", "PCBOARD.SYS", pcboard},
      {"dobbs_bat", "DOBBS.BAT", "DOOR 38400 " + p + "\r\n"},
      {"door32", "door32.sys",
       crlfLines({port == 0 ? "0" : "2", std::to_string(handle), "38400", "Fern Gate", "1", name,
                  first, "100", "30", "1", "1"})},
  };
}

}  // namespace testsupport
