#include "door/dropfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string_view>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/fatal.h"
#include "base/number.h"
#include "base/recordfile.h"
#include "door/callstate.h"
#include "services/services.h"
#include "termlib/text.h"

namespace door {

namespace {

// --- Finding the file ------------------------------------------------------

bool isWildcard(char c) { return c == '*' || c == '?'; }

// Glob-style match of a whole name: * any run of characters, ? any one.
// Iterative, remembering only the last *, so a hostile pattern stays linear-ish.
bool wildMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool isOrdinaryFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The one ordinary file that path names, when there is exactly one. Wildcards
// count only in the last part of the path, as in a DOS directory search.
std::optional<std::string> findOneFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) return std::nullopt;

  bool wild = false;
  for (char c : pattern) wild = wild || isWildcard(c);
  if (!wild) {
    if (isOrdinaryFile(path)) return path;
    return std::nullopt;
  }

  DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    // Hidden (dot) files are found only by a pattern that starts with a dot.
    if (name[0] == '.' && pattern[0] != '.') continue;
    if (!wildMatch(pattern, name)) continue;
    const std::string full = dir + name;
    if (!isOrdinaryFile(full)) continue;
    if (++matches > 1) break;
    found = full;
  }
  ::closedir(listing);
  if (matches != 1) return std::nullopt;
  return found;
}

// --- Reading the file ------------------------------------------------------

// No real drop file comes near this; anything past it is not read.
constexpr size_t kMostBytes = 64 * 1024;
constexpr char kCtrlZ = 26;

// Up to `most` bytes from the start of the file, opened for reading only:
// other programs may go on reading and writing it.
std::string readBytes(const std::string& path, size_t most) {
  const int fd = base::openFile(path.c_str(), O_RDONLY);
  if (fd < 0) base::fileFailure(errno, path);
  base::OpenFile file{fd};
  std::string data = base::readImage(fd, most, path.c_str());
  file.close(path.c_str());
  return data;
}

// The lines of a text drop file. A line ends at CR LF, at a lone CR or at a
// lone LF; the file ends at its end or at its first Ctrl-Z.
struct Lines {
  std::vector<std::string> text;

  bool has(size_t n) const { return n >= 1 && n <= text.size(); }
  // Line n (from 1); a line past the end of a short file is empty.
  std::string operator[](size_t n) const { return has(n) ? text[n - 1] : std::string(); }
};

Lines splitLines(const std::string& data, size_t wanted) {
  Lines lines;
  std::string current;
  bool afterCr = false;
  bool open = false;  // the current line has begun
  for (char c : data) {
    if (lines.text.size() >= wanted) break;
    if (c == kCtrlZ) break;
    if (afterCr) {
      afterCr = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      lines.text.push_back(std::move(current));
      current.clear();
      open = false;
      afterCr = c == '\r';
    } else {
      current += c;
      open = true;
    }
  }
  if (open && lines.text.size() < wanted) lines.text.push_back(std::move(current));
  return lines;
}

// --- Fields ----------------------------------------------------------------

// A field read as a number, after leading blanks and tabs, wrapped to a signed
// integer of `bits` bits.
int64_t leadingNumber(const std::string& text, int bits) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  return base::readNumber(std::string_view(text).substr(start), base::wrappedTo(bits));
}

std::string lastChar(const std::string& s) { return s.empty() ? "" : s.substr(s.size() - 1); }
std::string charAt(const std::string& s, size_t n) { return n <= s.size() ? s.substr(n - 1, 1) : ""; }

// Text fields of binary files are padded with blanks or NULs.
std::string trimPadding(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// --- The types' readers -----------------------------------------------------

void readDorinfo(CallState& call, const Lines& l) {
  if (l.has(1)) call.BBSNAME = l[1];
  if (l.has(4)) call.COMPORT = lastChar(l[4]);
  if (l.has(5)) call.BAUDTEXT = l[5];
  if (l.has(7)) call.USERNAME = l[7] + " " + l[8];
  if (l.has(10)) call.EMULCODE = l[10];
  if (l.has(11)) call.SECLEVEL = l[11];
  if (l.has(12)) call.MINUTESTEXT = l[12];
}

void readDoorSys(CallState& call, const Lines& l) {
  if (l.has(1)) call.COMPORT = charAt(l[1], 4);
  if (l.has(2)) call.BAUDTEXT = l[2] + " BAUD";
  if (l.has(4)) call.node = l[4];
  if (l.has(10)) call.USERNAME = l[10];
  if (l.has(15)) call.SECLEVEL = l[15];
  if (l.has(19)) call.MINUTESTEXT = l[19];
  call.EMULCODE = (l[20] == "GR" || l[20] == "RIP") ? "1" : "";
}

void readInfoBbs(CallState& call, const Lines& l) {
  if (l.has(1)) call.USERNAME = l[1];
  if (l.has(2)) call.BAUDTEXT = l[2];
  if (l.has(3)) call.COMPORT = l[3];
  if (l.has(4)) call.SECLEVEL = l[4];
  if (l[5] == "TRUE") call.COMPORT = "0";
  if (l.has(7)) call.MINUTESTEXT = l[7];
  call.EMULCODE = l[8] == "TRUE" ? "1" : "";
}

void readCallinfo(CallState& call, const Lines& l) {
  if (l.has(1)) call.USERNAME = l[1];
  if (l.has(2)) {
    const std::string code = termlib::NUMTEXT(static_cast<int16_t>(leadingNumber(l[2], 16)));
    // Not in order of speed: these are the codes the BBS writes.
    if (code == "1") call.BAUDTEXT = "300 Baud";
    else if (code == "2") call.BAUDTEXT = "1200 Baud";
    else if (code == "3") call.BAUDTEXT = "9600 Baud";
    else if (code == "4") call.BAUDTEXT = "2400 Baud";
    else call.BAUDTEXT = code;
  }
  if (l.has(5)) call.MINUTESTEXT = l[5];
  if (l.has(6)) call.EMULCODE = l[6] == "MONO" ? "" : "1";
  if (l.has(29)) call.COMPORT = lastChar(l[29]);
  if (l[28] == "LOCAL") call.COMPORT = "0";
}

void readSfdoors(CallState& call, const Lines& l) {
  if (l.has(2)) call.USERNAME = l[2];
  if (l.has(5)) call.BAUDTEXT = l[5] + " Baud";
  if (l.has(6)) call.COMPORT = l[6];
  if (l.has(7)) call.MINUTESTEXT = l[7];
  call.EMULCODE = l[10] == "TRUE" ? "1" : "";
}

void readChainTxt(CallState& call, const Lines& l) {
  if (l.has(3)) call.USERNAME = l[3];
  if (l.has(11)) call.SECLEVEL = l[11];
  if (l.has(14)) call.EMULCODE = l[14];
  if (l.has(16)) {
    const int32_t seconds = static_cast<int32_t>(leadingNumber(l[16], 32));
    const int32_t minutes = seconds / 60;
    call.MINUTESTEXT = (minutes >= 0 ? " " : "") + std::to_string(minutes);
  }
  if (l.has(20)) call.BAUDTEXT = l[20];
  if (l.has(21)) call.COMPORT = l[21];
}

void readDobbsBat(CallState& call, const Lines& l) {
  std::vector<std::string> words;
  int16_t count = 3;
  termlib::SPLITTEXT(l[1], words, count, " ");
  if (count >= 2) call.BAUDTEXT = words[2];
  if (count >= 3) call.COMPORT = words[3];
  call.USERNAME = "Unknown";
  call.LOCATION = "";
  call.EMULCODE = "1";
  call.MINUTESTEXT = "180";
  call.SECLEVEL = "32768";
}

// DOOR32.SYS emulation codes 3 (RIP) and 4 (Max Graphics) are shown as ANSI;
// a code outside 0..4 as plain text.
std::string door32Emulation(int64_t code) {
  switch (code) {
    case 1: case 3: case 4: return "1";
    case 2: return "2";
    default: return "0";
  }
}

// WWIV writes the time left on line 9 in seconds, not minutes; its line 4
// is "WWIV" and the version.
bool writtenByWwiv(const std::string& software) {
  const std::string upper = base::upperCased(software);
  return upper.compare(0, 4, "WWIV") == 0 && (upper.size() == 4 || upper[4] == ' ');
}

void readDoor32(CallState& call, const Lines& l) {
  call.commType = static_cast<int32_t>(leadingNumber(l[1], 32));
  call.lineHandle = l.has(2) ? static_cast<int32_t>(leadingNumber(l[2], 32)) : -1;
  // Any line but a local one opens a port; which one the handle tells.
  call.COMPORT = call.commType == 0 ? "0" : "1";
  if (l.has(3)) call.BAUDTEXT = l[3] + " BAUD";
  if (l.has(4)) call.bbsSoftware = l[4];
  call.USERNAME = l[6].empty() ? l[7] : l[6];
  if (l.has(8)) call.SECLEVEL = l[8];
  if (l.has(9))
    call.MINUTESTEXT = writtenByWwiv(call.bbsSoftware)
                           ? std::to_string(static_cast<int32_t>(leadingNumber(l[9], 32)) / 60)
                           : l[9];
  call.EMULCODE = door32Emulation(leadingNumber(l[10], 16));
  if (l.has(11)) call.node = l[11];
}

// PCBOARD.SYS: binary, the first 127 bytes. A field the file is too short for
// stays empty.
constexpr size_t kPcboardBytes = 127;

void readPcboard(CallState& call, const std::string& block) {
  auto field = [&](size_t offset, size_t size) -> std::optional<std::string> {
    if (block.size() < offset + size) return std::nullopt;
    return block.substr(offset, size);
  };
  if (auto f = field(11, 1)) call.EMULCODE = *f == "Y" ? "1" : "";
  if (auto f = field(18, 5)) call.BAUDTEXT = trimPadding(*f);
  if (auto f = field(84, 25)) call.USERNAME = trimPadding(*f);
  if (auto f = field(109, 2)) {
    const unsigned minutes = static_cast<uint8_t>((*f)[0]) | static_cast<uint8_t>((*f)[1]) << 8;
    call.MINUTESTEXT = std::to_string(minutes);
  }
  if (auto f = field(125, 1)) call.COMPORT = *f;
}

void cleanNames(CallState& call) {
  // The name is stored in the record and shown to later callers; a control
  // byte in it would reach their terminals as the start of an escape code.
  call.USERNAME = base::visibleText(call.USERNAME);
  call.LOCATION = base::visibleText(call.LOCATION);
  call.BBSNAME = base::visibleText(call.BBSNAME);
}

// --- The types ---------------------------------------------------------------

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool endsWith(const std::string& s, const char* part) {
  const size_t n = std::char_traits<char>::length(part);
  return s.size() >= n && s.compare(s.size() - n, n, part) == 0;
}

// A text type: its first `kLines` lines to its reader.
template <size_t kLines, void (*readLines)(CallState&, const Lines&)>
void readText(CallState& call, const std::string& data) {
  readLines(call, splitLines(data, kLines));
}

// In the order their names are tested: where more than one fits, the last counts.
constexpr DropFileType kTypes[] = {
    {1, "DORINFO1.DEF", [](const std::string& p) { return contains(p, "DORINFO"); }, kMostBytes,
     readText<12, readDorinfo>},
    {2, "DOOR.SYS", [](const std::string& p) { return contains(p, "DOOR.SYS"); }, kMostBytes,
     readText<20, readDoorSys>},
    {3, "INFO.BBS", [](const std::string& p) { return endsWith(p, "INFO.BBS"); }, kMostBytes,
     readText<9, readInfoBbs>},
    {4, "CALLINFO.BBS", [](const std::string& p) { return contains(p, "CALLINF"); }, kMostBytes,
     readText<29, readCallinfo>},
    {5, "SFDOORS.DAT", [](const std::string& p) { return contains(p, "SF") && contains(p, ".DAT"); },
     kMostBytes, readText<11, readSfdoors>},
    {6, "CHAIN.TXT", [](const std::string& p) { return contains(p, "CHAIN.TXT"); }, kMostBytes,
     readText<32, readChainTxt>},
    {7, "PCBOARD.SYS", [](const std::string& p) { return contains(p, "PCBOARD"); }, kPcboardBytes,
     readPcboard},
    {8, "DOBBS.BAT", [](const std::string& p) { return contains(p, "DOBBS.BAT"); }, kMostBytes,
     readText<1, readDobbsBat>},
    {kDoor32Type, "DOOR32.SYS", [](const std::string& p) { return contains(p, "DOOR32.SYS"); },
     kMostBytes, readText<11, readDoor32>},
};

const DropFileType* typeNamed(const std::string& upperPath) {
  const DropFileType* found = nullptr;
  for (const DropFileType& type : kTypes)
    if (type.named(upperPath)) found = &type;
  return found;
}

// The sysop's switch: "/LOCAL" as a word of its own. Linux paths are written
// with forward slashes, so a path through a directory such as /usr/local must
// stay a drop-file path and never turn the call into local mode.
bool hasLocalSwitch(const std::string& upper) {
  size_t at = 0;
  while (at < upper.size()) {
    const size_t end = std::min(upper.find(' ', at), upper.size());
    if (upper.compare(at, end - at, "/LOCAL") == 0) return true;
    at = end + 1;
  }
  return false;
}

void setLocalMode(CallState& call) {
  call.DROPPATH = "No file Name";
  call.USERNAME = "Unknown";
  call.LOCATION = "Nowhere";
  call.BAUDTEXT = "0 BAUD,N,8,1";
  call.COMPORT = "0";
  call.EMULCODE = "1";
  call.MINUTESTEXT = "30";
  call.SECLEVEL = "32768";
  call.DROPTYPE = 0;
}

}  // namespace

std::string commandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  return line;
}

int16_t FEXIST(const std::string& path) { return findOneFile(path) ? 1 : 0; }

std::span<const DropFileType> dropFileTypes() { return kTypes; }

int16_t dropTypeOf(const std::string& path) {
  const DropFileType* type = typeNamed(path);
  return type ? type->number : -1;
}

services::HandedLine handedLine(const CallState& call) {
  services::HandedLine line;
  line.handle = call.lineHandle;
  line.serial = call.commType == 1;
  // Comm type 0 is no local call (a drop file always means a caller): WWIV
  // writes it for every caller, with the caller's raw telnet socket on line 2.
  line.socketOnly = call.commType == 0;
  line.telnet = (call.commType == 2 || call.commType == 0) &&
                !contains(base::upperCased(call.bbsSoftware), "SYNCHRONET");
  return line;
}

void READDROPFILE(CallState& call) {
  // The type is told from the upper-cased text, but the file is looked up by
  // the path as given: Linux file names are case-sensitive.
  const size_t first = call.commandLine.find_first_not_of(' ');
  const std::string given = first == std::string::npos ? "" : call.commandLine.substr(first);
  call.DROPPATH = base::upperCased(given);
  call.DROPTYPE = -1;
  call.DROPREAD = false;

  if (call.DROPPATH.empty() || hasLocalSwitch(call.DROPPATH)) {
    setLocalMode(call);
    return;
  }

  if (const auto file = findOneFile(given)) {
    const DropFileType* type = typeNamed(call.DROPPATH);
    if (type) {
      call.DROPTYPE = type->number;
      type->read(call, readBytes(*file, type->bytes));
      cleanNames(call);
      call.DROPREAD = true;
    }
  }
  if (call.DROPTYPE != 0 && call.DROPREAD) return;

  services::consoleClear();
  // The path as given: on a case-sensitive system the sysop must see which
  // file the door looked for. A control byte in it shows as '?', so that it
  // cannot steer the terminal or split the line in a BBS's log.
  services::consoleText("\r\nERROR: " + base::visibleText(given) + " not found or BBS type not recognized.\r\n");
  services::exitProgram(0);
}

}  // namespace door
