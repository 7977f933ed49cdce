/*
 * Checks how READDROPFILE turns a command line into the fields of a CallState: for nine types of
 * drop file, for local mode, and for paths it refuses. The fixture supplies scripted services, an
 * empty working directory and one CallState; its helpers write a file and run the read, and
 * expectFields compares the result. Tables pair a file's lines or bytes with the values expected
 * from them, so a new case is mostly one more row. One CallState serves several reads within a
 * test, so it has to be reset between them. Type recognition, FEXIST and commandLineOf are also
 * called directly, without a read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/callstate.h"
#include "door/dropfile.h"
#include "support/scripted.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Every test runs in a fresh temporary directory of its own.
class DropFile : public testing::Test {
 protected:
  door::CallState call;  // what the drop file read filled in
  // Must run before any read: a refused drop file writes its error to the console and ends the
  // program, and with the scripted services a test can look at that text and catch the exit as a
  // ProgramExit.
  void SetUp() override {
    services::scripted::install();
  }

  // Binary mode keeps CR LF, a lone CR and Ctrl-Z exactly as given. Missing directories are
  // created only when the name has a slash, since a plain name has no directory part to create. An
  // existing file of that name is replaced.
  static void write(const std::string& name, const std::string& bytes) {
    if (auto slash = name.rfind('/'); slash != std::string::npos) fs::create_directories(name.substr(0, slash));
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // The line end follows the last line too, so a joined file never stops in the middle of a line;
  // tests that need a cut file write its bytes directly. No lines give an empty string.
  static std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
  }

  // READDROPFILE with this command line; true when it returned, false when it
  // ended the program (with exit code 0, checked).
  bool read(const std::string& commandLine) {
    // Only the command line is set here. Fields left by an earlier read stay in place, so a test
    // that reads twice assigns a fresh CallState first; otherwise an old value could pass for a
    // new one.
    call.commandLine = commandLine;
    try {
      door::READDROPFILE(call);
      return true;
    } catch (const services::ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
      return false;
    }
  }

  // Relative names in the tests resolve inside this directory: a file written as local/DOOR.SYS is
  // also found under dir.path(). The member lives as long as the fixture object, so it covers the
  // whole test body.
  testsupport::TempDir dir;
};

// Rows fill this by position, so the order of the members is part of every table below. A member
// left out is an empty string, which means the field must be empty, not that it goes unchecked.
struct Expect {
  std::string USERNAME, BAUDTEXT, COMPORT, EMULCODE, MINUTESTEXT, SECLEVEL, BBSNAME;
};

struct TextCase {
  const char* what;
  std::string file;
  std::vector<std::string> lines;
  int16_t type;
  Expect want;
};

std::vector<std::string> withLine(std::vector<std::string> lines, size_t n, const std::string& text) {
  if (lines.size() < n) lines.resize(n);
  lines[n - 1] = text;
  return lines;
}

const std::vector<std::string> kDorinfo = {"FERN BBS", "JANE", "SYSOP", "COM2", "2400 BAUD,N,8,1", "0",
                                           "JOHN", "SMITH", "SPRINGFIELD", "1", "100", "45"};
const std::vector<std::string> kDoorSys = {
    "COM2:", "19200", "8",   "1",     "19200", "Y",     "Y",   "Y",   "Y",  "JOHN SMITH",
    "CITY",  "555",   "555", "PW",    "110",   "12",    "x",   "3400", "57", "GR"};
const std::vector<std::string> kInfoBbs = {"JOHN SMITH", "2400", "1", "50", "FALSE", "x", "30", "TRUE", "x"};
const std::vector<std::string> kSfdoors = {"1", "JOHN SMITH", "JOHN", "SMITH", "2400", "2",
                                           "60", "x", "x", "TRUE", "x"};
std::vector<std::string> callinfo(const std::string& speed) {
  std::vector<std::string> l(29, "x");
  l[0] = "JOHN SMITH";
  l[1] = speed;
  l[4] = "44";
  l[5] = "COLOR";
  l[27] = "REMOTE";
  l[28] = "COM3";
  return l;
}
std::vector<std::string> chain(const std::string& seconds) {
  std::vector<std::string> l(32, "x");
  l[2] = "JOHN SMITH";
  l[10] = "20";
  l[13] = "1";
  l[15] = seconds;
  l[19] = "14400";
  l[20] = "1";
  return l;
}

// The type column is the expected DROPTYPE. DOBBS.BAT is one command line, whose second and third
// words are the speed and the port: a fourth word is ignored, and a missing third leaves the port
// empty. It names no caller, so the name, minutes and security level are the fixed Unknown, 180
// and 32768.
const TextCase kTextCases[] = {
    {"DORINFO", "DORINFO1.DEF", kDorinfo, 1, {"JOHN SMITH", "2400 BAUD,N,8,1", "2", "1", "45", "100", "FERN BBS"}},
    {"DOOR.SYS GR", "DOOR.SYS", kDoorSys, 2, {"JOHN SMITH", "19200 BAUD", "2", "1", "57", "110", ""}},
    {"DOOR.SYS RIP", "DOOR.SYS", withLine(kDoorSys, 20, "RIP"), 2, {"JOHN SMITH", "19200 BAUD", "2", "1", "57", "110", ""}},
    {"DOOR.SYS NG", "DOOR.SYS", withLine(kDoorSys, 20, "NG"), 2, {"JOHN SMITH", "19200 BAUD", "2", "", "57", "110", ""}},
    {"DOOR.SYS gr", "DOOR.SYS", withLine(kDoorSys, 20, "gr"), 2, {"JOHN SMITH", "19200 BAUD", "2", "", "57", "110", ""}},
    {"INFO.BBS", "INFO.BBS", kInfoBbs, 3, {"JOHN SMITH", "2400", "1", "1", "30", "50", ""}},
    {"INFO.BBS local", "INFO.BBS", withLine(withLine(kInfoBbs, 5, "TRUE"), 8, "FALSE"), 3,
     {"JOHN SMITH", "2400", "0", "", "30", "50", ""}},
    {"CALLINFO 4", "CALLINFO.BBS", callinfo("4"), 4, {"JOHN SMITH", "2400 Baud", "3", "1", "44", "", ""}},
    {"CALLINFO 5", "CALLINFO.BBS", callinfo("5"), 4, {"JOHN SMITH", "5", "3", "1", "44", "", ""}},
    {"CALLINFO 02", "CALLINFO.BBS", callinfo("02"), 4, {"JOHN SMITH", "1200 Baud", "3", "1", "44", "", ""}},
    {"CALLINFO padded 3", "CALLINFO.BBS", callinfo("   3"), 4, {"JOHN SMITH", "9600 Baud", "3", "1", "44", "", ""}},
    {"CALLINFO 0.6 rounds up", "CALLINFO.BBS", callinfo("0.6"), 4, {"JOHN SMITH", "300 Baud", "3", "1", "44", "", ""}},
    {"CALLINFO 2.5 to even", "CALLINFO.BBS", callinfo("2.5"), 4, {"JOHN SMITH", "1200 Baud", "3", "1", "44", "", ""}},
    {"CALLINFO 16-bit wrap", "CALLINFO.BBS", callinfo("65537"), 4, {"JOHN SMITH", "300 Baud", "3", "1", "44", "", ""}},
    {"CALLINFO 32768", "CALLINFO.BBS", callinfo("32768"), 4, {"JOHN SMITH", "-32768", "3", "1", "44", "", ""}},
    {"CALLINFO no digits", "CALLINFO.BBS", callinfo("FAST"), 4, {"JOHN SMITH", "0", "3", "1", "44", "", ""}},
    {"CALLINFO MONO, LOCAL", "CALLINFO.BBS", withLine(withLine(callinfo("1"), 6, "MONO"), 28, "LOCAL"), 4,
     {"JOHN SMITH", "300 Baud", "0", "", "44", "", ""}},
    {"SFDOORS", "SFDOORS.DAT", kSfdoors, 5, {"JOHN SMITH", "2400 Baud", "2", "1", "60", "", ""}},
    {"CHAIN 3599", "CHAIN.TXT", chain("3599"), 6, {"JOHN SMITH", "14400", "1", "1", " 59", "20", ""}},
    {"CHAIN 3600", "CHAIN.TXT", chain("3600"), 6, {"JOHN SMITH", "14400", "1", "1", " 60", "20", ""}},
    {"CHAIN padded", "CHAIN.TXT", chain("    3540.00"), 6, {"JOHN SMITH", "14400", "1", "1", " 59", "20", ""}},
    {"CHAIN negative", "CHAIN.TXT", chain("-61"), 6, {"JOHN SMITH", "14400", "1", "1", "-1", "20", ""}},
    {"CHAIN 32-bit wrap", "CHAIN.TXT", chain("4294967416"), 6, {"JOHN SMITH", "14400", "1", "1", " 2", "20", ""}},
    {"CHAIN huge", "CHAIN.TXT", chain(std::string(400, '9')), 6, {"JOHN SMITH", "14400", "1", "1", " 0", "20", ""}},
    {"DOBBS three words", "DOBBS.BAT", {"DOOR 2400 1"}, 8, {"Unknown", "2400", "1", "1", "180", "32768", ""}},
    {"DOBBS four words", "DOBBS.BAT", {"DOOR 2400 1 X"}, 8, {"Unknown", "2400", "1", "1", "180", "32768", ""}},
    {"DOBBS two words", "DOBBS.BAT", {"DOOR 2400"}, 8, {"Unknown", "2400", "", "1", "180", "32768", ""}},
};

// The checks are EXPECT, so one wrong field does not hide the others of the same case. The label
// has to name the case, because a failure reports a line of this helper whichever row caused it.
// LOCATION is not compared here; tests that care about it check it themselves.
void expectFields(const door::CallState& call, const Expect& want, const std::string& what) {
  EXPECT_EQ(call.USERNAME, want.USERNAME) << what;
  EXPECT_EQ(call.BAUDTEXT, want.BAUDTEXT) << what;
  EXPECT_EQ(call.COMPORT, want.COMPORT) << what;
  EXPECT_EQ(call.EMULCODE, want.EMULCODE) << what;
  EXPECT_EQ(call.MINUTESTEXT, want.MINUTESTEXT) << what;
  EXPECT_EQ(call.SECLEVEL, want.SECLEVEL) << what;
  EXPECT_EQ(call.BBSNAME, want.BBSNAME) << what;
}

TEST_F(DropFile, TextTypesReadTheirFieldsWithEveryLineEnd) {
  for (const auto& c : kTextCases) {
    // The three line ends must give identical fields, a lone CR included. A reader that split at
    // LF alone would see a CR file as one long line.
    for (const std::string end : {"\r\n", "\n", "\r"}) {
      const std::string what = std::string(c.what) + (end == "\r\n" ? " CR LF" : end == "\n" ? " LF" : " CR");
      call = door::CallState{};
      write(c.file, joined(c.lines, end));
      // The two leading blanks belong to the test: the file must still be found, and DROPPATH must
      // come out without them.
      ASSERT_TRUE(read("  " + c.file)) << what;
      EXPECT_EQ(call.DROPTYPE, c.type) << what;
      EXPECT_EQ(call.DROPREAD, 1) << what;
      EXPECT_EQ(call.DROPPATH, c.file) << what;
      expectFields(call, c.want, what);
      EXPECT_EQ(call.LOCATION, "") << what;
      fs::remove(c.file);
    }
  }
}

TEST_F(DropFile, CtrlZEndsATextFileAndShortFilesLeaveFieldsEmpty) {
  std::vector<std::string> head(kDoorSys.begin(), kDoorSys.begin() + 10);
  write("DOOR.SYS", joined(head, "\r\n") + "\x1a" + joined({"CITY", "1", "2", "3", "110"}, "\r\n"));
  ASSERT_TRUE(read("DOOR.SYS"));
  expectFields(call, {"JOHN SMITH", "19200 BAUD", "2", "", "", "", ""}, "cut by Ctrl-Z");

  call = door::CallState{};
  write("DOOR.SYS", "COM1");  // one line, no line end
  ASSERT_TRUE(read("DOOR.SYS"));
  // The port is read from a line without a line end, and an absent speed stays empty instead of
  // becoming a bare " BAUD".
  expectFields(call, {"", "", "1", "", "", "", ""}, "one line");

  call = door::CallState{};
  // An empty file still counts as read: DROPREAD is 1 and every field stays empty, with none of
  // the local mode defaults filled in.
  write("DORINFO1.DEF", "");
  ASSERT_TRUE(read("DORINFO1.DEF"));
  EXPECT_EQ(call.DROPREAD, 1);
  expectFields(call, {}, "empty file");
}

// Builds the 127-byte block with offsets counted from 0: the graphics flag at 11, the speed at 18,
// the name in 25 bytes from 84, the minutes in two bytes at 109 and the port digit at 125. The
// minutes are 44 + 1 * 256 = 300. The final resize cuts the block to a shorter size, to imitate a
// file that ends early.
std::string pcboard(size_t size) {
  std::string b(127, ' ');
  b[11] = 'Y';
  b.replace(18, 5, "2400 ");
  std::string name = "JOHN SMITH";
  name.resize(25, '\0');  // some writers pad with NULs
  b.replace(84, 25, name);
  b[109] = 44;  // 300 minutes, little-endian
  b[110] = 1;
  b[125] = '1';
  b.resize(size);
  return b;
}

TEST_F(DropFile, PcboardIsReadAsBinary) {
  write("PCBOARD.SYS", pcboard(127) + "trailing data the door never reads");
  ASSERT_TRUE(read("PCBOARD.SYS"));
  EXPECT_EQ(call.DROPTYPE, 7);
  expectFields(call, {"JOHN SMITH", "2400", "1", "1", "300", "", ""}, "full");

  call = door::CallState{};
  std::string b = pcboard(127);
  b[11] = 'N';
  b[109] = 26;  // a Ctrl-Z inside the block is data: 26 minutes
  b[110] = 0;
  write("PCBOARD.SYS", b);
  ASSERT_TRUE(read("PCBOARD.SYS"));
  expectFields(call, {"JOHN SMITH", "2400", "1", "", "26", "", ""}, "Ctrl-Z as data");

  call = door::CallState{};
  b = pcboard(127);
  b[109] = '\xff';  // the minutes are unsigned: 65535, not -1
  b[110] = '\xff';
  b.replace(84, 25, std::string(25, ' '));  // a name of blanks only
  write("PCBOARD.SYS", b);
  ASSERT_TRUE(read("PCBOARD.SYS"));
  expectFields(call, {"", "2400", "1", "1", "65535", "", ""}, "largest minutes");

  call = door::CallState{};
  write("PCBOARD.SYS", pcboard(100));  // too short for the name and the rest
  ASSERT_TRUE(read("PCBOARD.SYS"));
  // At 100 bytes the file does contain all of JOHN SMITH, but not the whole 25-byte name field, so
  // the name is expected empty. The flag and the speed lie before the cut and are still read.
  expectFields(call, {"", "2400", "", "1", "", "", ""}, "short");
}

// DOOR32.SYS as BBS packages write it: the fields, and the line handed over.
struct Door32Case {
  const char* what;
  std::string file;
  std::string bytes;
  Expect want;
  int32_t commType, handle;
  // Not fields of the file but what handedLine derives: serial is expected for comm type 1 alone,
  // and telnet for the remaining rows except those whose BBS name begins with Synchronet in any
  // case.
  bool serial, telnet;
  std::string node;
};

const Door32Case kDoor32Cases[] = {
    {"Synchronet, LF",
     "node1/DOOR32.SYS",
     "2\n7\n115200\nSynchronet 3.20a-Linux\n12\nJohn Smith\nJohnny\n50\n45\n1\n3\n",
     {"John Smith", "115200 BAUD", "1", "1", "45", "50", ""}, 2, 7, false, false, "3"},
    {"ENiGMA, stdio, CR LF",
     "node1/door32.sys",
     "2\r\n-1\r\n115200\r\nFern Gate\r\n4\r\nJane Doe\r\njane\r\n30\r\n546\r\n1\r\n1\r\n",
     {"Jane Doe", "115200 BAUD", "1", "1", "546", "30", ""}, 2, -1, false, true, "1"},
    {"Magicka, CR LF",
     "node2/door32.sys",
     "2\r\n5\r\n38400\r\nMagickaBBS v0.12alpha\r\n3\r\nAnn Caller\r\nann\r\n10\r\n60\r\n1\r\n2\r\n",
     {"Ann Caller", "38400 BAUD", "1", "1", "60", "10", ""}, 2, 5, false, true, "2"},
    {"comm type 0 (WWIV on Linux), CR",
     "DOOR32.SYS",
     "0\r6\r38400\rWWIV 5.9\r1\rSys Op\rsysop\r255\r3600\r1\r1\r",
     {"Sys Op", "38400 BAUD", "0", "1", "60", "255", ""}, 0, 6, false, true, "1"},
    // WWIV's line 9 is seconds: 2940 is 49 minutes, a part minute not counted.
    {"WWIV 5.9.0 as it writes it, LF",
     "temp1/door32.sys",
     "0\n4\n38400\nWWIV 5.9.0\n1\nAnn Caller\nann\n100\n2999\n1\n1\n",
     {"Ann Caller", "38400 BAUD", "0", "1", "49", "100", ""}, 0, 4, false, true, "1"},
    {"another BBS whose name starts with WWIV keeps minutes",
     "DOOR32.SYS",
     "2\n5\n38400\nWWIVnet Hub\n1\nAnn Caller\nann\n100\n45\n1\n1\n",
     {"Ann Caller", "38400 BAUD", "1", "1", "45", "100", ""}, 2, 5, false, true, "1"},
    {"serial line",
     "DOOR32.SYS",
     "1\n4\n9600\nSome BBS\n1\nJohn Smith\nJS\n20\n15\n0\n1\n",
     {"John Smith", "9600 BAUD", "1", "0", "15", "20", ""}, 1, 4, true, false, "1"},
    {"alias only, AVATAR",
     "DOOR32.SYS",
     "2\r\n9\r\n57600\r\nTalisman\r\n1\r\n\r\nNightOwl\r\n5\r\n20\r\n2\r\n1\r\n",
     {"NightOwl", "57600 BAUD", "1", "2", "20", "5", ""}, 2, 9, false, true, "1"},
    {"RIP shown as ANSI, a missing last line",
     "DOOR32.SYS",
     "2\n8\n19200\nMystic\n1\nJo\nj\n5\n20\n3\n",
     {"Jo", "19200 BAUD", "1", "1", "20", "5", ""}, 2, 8, false, true, ""},
    {"Max Graphics shown as ANSI",
     "DOOR32.SYS",
     "2\n8\n19200\nMystic\n1\nJo\nj\n5\n20\n4\n1\n",
     {"Jo", "19200 BAUD", "1", "1", "20", "5", ""}, 2, 8, false, true, "1"},
    {"an unknown emulation code",
     "DOOR32.SYS",
     "2\n8\n19200\nMystic\n1\nJo\nj\n5\n20\n7\n1\n",
     {"Jo", "19200 BAUD", "1", "0", "20", "5", ""}, 2, 8, false, true, "1"},
    {"cut after the name",
     "DOOR32.SYS",
     "2\r\n5\r\n2400\r\nsynchronet\r\n1\r\nJo Bloggs",
     {"Jo Bloggs", "2400 BAUD", "1", "0", "", "", ""}, 2, 5, false, false, ""},
    {"empty",
     "DOOR32.SYS",
     "",
     {"", "", "0", "0", "", "", ""}, 0, -1, false, true, ""},
};

TEST_F(DropFile, Door32ReadsItsFieldsAndTheLineItHandsOver) {
  for (const auto& c : kDoor32Cases) {
    call = door::CallState{};
    write(c.file, c.bytes);
    ASSERT_TRUE(read(c.file)) << c.what;
    EXPECT_EQ(call.DROPTYPE, door::kDoor32Type) << c.what;
    EXPECT_EQ(call.DROPREAD, 1) << c.what;
    expectFields(call, c.want, c.what);
    EXPECT_EQ(call.commType, c.commType) << c.what;
    EXPECT_EQ(call.lineHandle, c.handle) << c.what;
    EXPECT_EQ(call.node, c.node) << c.what;
    // The line is derived from the CallState alone, after the read, so this also shows that the
    // read stored everything handedLine needs.
    const services::HandedLine line = door::handedLine(call);
    EXPECT_EQ(line.handle, c.handle) << c.what;
    EXPECT_EQ(line.serial, c.serial) << c.what;
    EXPECT_EQ(line.telnet, c.telnet) << c.what;
    EXPECT_EQ(line.socketOnly, c.commType == 0) << c.what << ": comm type 0 takes only a socket";
    fs::remove(c.file);
  }
}

// A name is stored in the record and shown to the next callers: its control
// bytes come out as '?', whichever file it came from.
TEST_F(DropFile, ControlBytesInANameBecomeQuestionMarks) {
  const std::string evil = "\x1b[6n\x1b]0;owned\x07\x1b[2JEvil\x7f";
  // One question mark stands for one control byte, and the printable rest of each sequence stays,
  // so the text keeps its length.
  const std::string shown = "?[6n?]0;owned??[2JEvil?";
  struct Case {
    const char* file;
    std::string bytes;
  };
  std::string pcb = pcboard(127);
  pcb.replace(84, 25, evil.substr(0, 25));
  const Case cases[] = {
      {"DOOR.SYS", joined(withLine(kDoorSys, 10, evil), "\r\n")},
      {"DORINFO1.DEF", joined(withLine(withLine(kDorinfo, 7, evil), 1, "BBS\x1b[2J"), "\r\n")},
      {"CHAIN.TXT", joined(withLine(chain("60"), 3, evil), "\r\n")},
      {"INFO.BBS", joined(withLine(kInfoBbs, 1, evil), "\r\n")},
      {"CALLINFO.BBS", joined(withLine(callinfo("4"), 1, evil), "\r\n")},
      {"SFDOORS.DAT", joined(withLine(kSfdoors, 2, evil), "\r\n")},
      {"PCBOARD.SYS", pcb},
      {"DOOR32.SYS", "2\n-1\n115200\nSome BBS\n12\n" + evil + "\nalias\n50\n45\n1\n3\n"},
  };
  for (const Case& c : cases) {
    call = door::CallState{};
    write(c.file, c.bytes);
    ASSERT_TRUE(read(c.file)) << c.file;
    const std::string& name = call.USERNAME;
    // The length 4 is needed because the set starts with a NUL: taken as a plain C string it would
    // be empty, and the search would pass for every name.
    EXPECT_EQ(name.find_first_of(std::string("\x00\x07\x1b\x7f", 4)), std::string::npos) << c.file << ": " << name;
    // Ten characters, "?[6n?]0;ow", are enough to show two replaced bytes with the text between
    // them untouched.
    EXPECT_EQ(name.substr(0, 10), shown.substr(0, 10)) << c.file;
    // The DORINFO1.DEF row is the one that puts an escape byte into the BBS name.
    EXPECT_EQ(call.BBSNAME.find('\x1b'), std::string::npos) << c.file;
    fs::remove(c.file);
  }
}

TEST_F(DropFile, TypeIsRecognisedInOrderWithLaterTestsWinning) {
  const struct {
    const char* path;
    int16_t type;
  } cases[] = {
      {"C:\\BBS\\DORINFO1.DEF", 1},   {"DORINFO3.DEF", 1},         {"C:\\BBS\\DOOR.SYS", 2},
      {"/BBS/INFO.BBS", 3},           {"INFO.BBS.OLD", -1},        {"C:\\CALLINFO.BBS", 4},
      {"CALLINFO.TXT", 4},            {"C:\\BBS\\SFDOORS.DAT", 5}, {"SFDOORS.DAT", 5},
      {"SF.DAT", 5},                  {"SFDOORS.TXT", -1},         {"CHAIN.TXT", 6},
      {"PCBOARD.SYS", 7},             {"DOBBS.BAT", 8},            {"C:\\DORINFO\\DOOR.SYS", 2},
      {"C:\\CHAIN.TXT\\DOBBS.BAT", 8}, {"NOTES.TXT", -1},          {"DOOR.SYS ", 2},
      {"INFO.BBS ", -1},              {"/SBBS/NODE1/DOOR32.SYS", 9}, {"C:\\DOOR.SYS\\DOOR32.SYS", 9},
      {"/BBS/DOBBS.BAT/DOOR32.SYS", 9}, {"DOOR32.SYS.BAK", 9},     {"DOOR32.TXT", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(door::dropTypeOf(c.path), c.type) << c.path;
}

TEST_F(DropFile, LowerCasePathIsRecognisedUpperCasedButOpenedAsGiven) {
  write("bbs/node1/door.sys", joined(kDoorSys, "\n"));
  ASSERT_TRUE(read("bbs/node1/door.sys"));
  EXPECT_EQ(call.DROPTYPE, 2);
  // DROPPATH is the upper-cased copy used for recognition. The file exists only in lower case, so
  // on a case-sensitive file system opening DROPPATH would fail.
  EXPECT_EQ(call.DROPPATH, "BBS/NODE1/DOOR.SYS");
  EXPECT_EQ(call.USERNAME, "JOHN SMITH");
}

TEST_F(DropFile, LocalModeForAnEmptyCommandLineOrOneWithSlashLocal) {
  // The file is there and readable, so the rows that name it together with /LOCAL show that the
  // switch wins over a good drop file.
  write("DOOR.SYS", joined(kDoorSys, "\r\n"));
  for (const char* line : {"", "   ", "/LOCAL", "/local", "DOOR.SYS /Local", "/LOCAL DOOR.SYS", "DOOR.SYS  /LOCAL "}) {
    call = door::CallState{};
    ASSERT_TRUE(read(line)) << line;
    EXPECT_EQ(call.DROPTYPE, 0) << line;
    EXPECT_EQ(call.DROPREAD, 0) << line;
    EXPECT_EQ(call.DROPPATH, "No file Name") << line;
    EXPECT_EQ(call.LOCATION, "Nowhere") << line;
    // Local mode fills in fixed defaults instead of leaving fields empty: 30 minutes, security
    // level 32768 and emulation code 1.
    expectFields(call, {"Unknown", "0 BAUD,N,8,1", "0", "1", "30", "32768", ""}, line);
  }
}

TEST_F(DropFile, APathThroughALocalDirectoryIsStillADropFile) {
  write("usr/local/bbs/DOOR.SYS", joined(kDoorSys, "\r\n"));
  write("local/DOOR.SYS", joined(kDoorSys, "\r\n"));
  // Both paths contain "/local" inside a longer word. The switch counts only when it stands alone
  // between blanks, so these must be opened as files.
  for (const std::string& line : std::vector<std::string>{"usr/local/bbs/DOOR.SYS", (dir.path() / "local" / "DOOR.SYS").string()}) {
    call = door::CallState{};
    ASSERT_TRUE(read(line)) << line;
    EXPECT_EQ(call.DROPTYPE, 2) << line;
    EXPECT_EQ(call.USERNAME, "JOHN SMITH") << line;
  }
  for (const char* line : {"/LOCALX", "x/LOCAL", "DOOR.SYS/LOCAL"}) {
    call = door::CallState{};
    EXPECT_FALSE(read(line)) << line << ": not the switch, and no such file";
  }
}

TEST_F(DropFile, MissingOrUnknownFileEndsTheProgramWithTheErrorAndCodeZero) {
  write("notes.txt", "hello\r\n");
  // Two files match DOOR?.SYS, and a pattern is accepted only when it names exactly one, so that
  // row fails although both files exist. The row for notes.txt fails for the other reason: the
  // file exists but its type is unknown.
  write("DOOR1.SYS", "COM1\r\n");
  write("DOOR2.SYS", "COM2\r\n");
  // The path shows as given, without the leading blanks: the file was looked
  // up by it, and on Linux its case matters.
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"c:\\bbs\\door.sys", "c:\\bbs\\door.sys"},
      {"notes.txt", "notes.txt"},
      {"DOOR?.SYS", "DOOR?.SYS"},
      {"node\x1b[2J/door.sys", "node?[2J/door.sys"},  // no terminal codes from a path
      {"  missing/ DOOR.SYS", "missing/ DOOR.SYS"},  // the last: DROPPATH is looked at below
  };
  for (const auto& c : cases) {
    for (const bool terminal : {true, false}) {
      // Installed again for each run so that the console output compared below holds one message
      // and not those of earlier rows.
      services::scripted::install();
      services::scripted::setSysopTerminal(terminal);
      call = door::CallState{};
      EXPECT_FALSE(read(c.line)) << c.line;
      const std::string text = std::string("\r\nERROR: ") + c.shown + " not found or BBS type not recognized.\r\n";
      // The sysop's terminal is cleared first (the form feed); standard error never is.
      EXPECT_EQ(services::scripted::consoleOutput(), (terminal ? "\f" : "") + text) << c.line;
    }
  }
  EXPECT_EQ(call.DROPPATH, "MISSING/ DOOR.SYS");  // leading blanks go, the rest stays
  EXPECT_FALSE(fs::exists("quilbord.log"));
}

TEST_F(DropFile, AWildcardPathNamingOneFileIsRead) {
  write("nodes/DORINFO1.DEF", joined(kDorinfo, "\r\n"));
  // Shares the name but not the extension, so the pattern must match the full name to be left with
  // a single file.
  write("nodes/DORINFO1.TXT", "unrelated");
  ASSERT_TRUE(read("nodes/DORINFO?.DEF"));
  EXPECT_EQ(call.DROPTYPE, 1);
  EXPECT_EQ(call.USERNAME, "JOHN SMITH");
}

// The result is 1 for exactly one match and 0 for none or several, so a/DORINFO?.DEF gives 0. A
// question mark stands for exactly one character. Directories do not count, names starting with a
// dot match only a pattern that starts with one, and wildcards work in the last part of the path
// but not in a directory name. Case matters.
TEST_F(DropFile, FexistFindsExactlyOneOrdinaryFile) {
  write("DOOR.SYS", "x");
  write("a/DORINFO1.DEF", "x");
  write("a/DORINFO2.DEF", "x");
  write("a/.hidden", "x");
  write("b/ONE.TXT", "x");
  fs::create_directories("dir.sys");
  const struct {
    const char* path;
    int16_t found;
  } cases[] = {
      {"DOOR.SYS", 1},         {"door.sys", 0},          {"NOPE.SYS", 0},        {"dir.sys", 0},
      {"*.SYS", 1},            {"D??R.SYS", 1},          {"D?R.SYS", 0},         {"a/DORINFO1.DEF", 1},
      {"a/DORINFO?.DEF", 0},   {"a/*1.*", 1},            {"a/*", 0},             {"b/*", 1},
      {"a/.h*", 1},            {"a/*hidden", 0},         {"?/ONE.TXT", 0},       {"b/", 0},
      {"", 0},                 {"b/**O*N*E**", 1},       {"nosuchdir/*", 0},     {"b/ONE.TXT?", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(door::FEXIST(c.path), c.found) << c.path;
  EXPECT_EQ(door::FEXIST((dir.path() / "b" / "*").string()), 1) << "absolute path";
}

TEST(CommandLine, ArgumentsAreJoinedWithSingleBlanks) {
  EXPECT_EQ(door::commandLineOf({}), "");
  EXPECT_EQ(door::commandLineOf({"/bbs/DOOR.SYS"}), "/bbs/DOOR.SYS");
  EXPECT_EQ(door::commandLineOf({"DOOR.SYS", "/LOCAL"}), "DOOR.SYS /LOCAL");
  // An empty argument still gets its separating blank, which leaves two blanks in a row; blanks
  // inside an argument are kept without quotes.
  EXPECT_EQ(door::commandLineOf({"a b", "", "c"}), "a b  c");
}

}  // namespace
