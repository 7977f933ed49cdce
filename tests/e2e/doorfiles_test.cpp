// Door files that are not files, and a drop file that tries to steer the next
// caller's terminal: the real door under a BBS (headless, the caller on a
// socket) and quconf on its terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

namespace fs = std::filesystem;
using testpty::ExitStatus;
using testpty::Options;
using testpty::Process;
using testsupport::bbsCall;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::slotText;
using testsupport::writeFile;

constexpr int kReportMs = 3000;  // a second, and a margin for a loaded machine

enum class Kind { fifo, device, socket, directory };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::fifo: return "fifo";
    case Kind::device: return "device";
    case Kind::socket: return "socket";
    case Kind::directory: return "directory";
  }
  return "?";
}

// Puts a file of the kind at name; a socket stays bound (and its file in
// place) until the descriptor returned is closed.
int make(Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::fifo: EXPECT_EQ(::mkfifo(name.c_str(), 0666), 0); return -1;
    case Kind::device: fs::create_symlink("/dev/zero", name); return -1;
    case Kind::directory: fs::create_directory(name); return -1;
    case Kind::socket: {
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strcpy(a.sun_path, name.c_str());
      EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      EXPECT_EQ(::listen(s, 1), 0);
      return s;
    }
  }
  return -1;
}

struct Case {
  std::string file;
  Kind kind;
  bool hangUp;  // the caller hangs up at once
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file << " as a " << kindName(c.kind) << (c.hangUp ? ", caller gone" : "");
}

class NotARegularFile : public testing::TestWithParam<Case> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(NotARegularFile, EndsTheDoorAtOnceWithTheReportNamingIt) {
  const Case& c = GetParam();
  testsupport::writePicture();
  writeFile("DOOR.SYS", testsupport::doorSys("Plain Caller"));
  if (c.file == "qugrn.ans") fs::remove(c.file);
  const int keep = make(c.kind, c.file);

  const auto start = std::chrono::steady_clock::now();
  Process p(bbsCall());
  if (c.hangUp) p.closeCaller();
  const ExitStatus end = p.waitExit(kWait);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (keep >= 0) ::close(keep);

  ASSERT_TRUE(end.exited) << p.sysopOutput();
  EXPECT_LT(ms, kReportMs);
  const std::string report = "Path/File access error (" + c.file + ")";
  if (c.hangUp && end.code == 0) return;  // the hang-up was seen before the file was reached
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(p.sysopOutput().find("Quillboard: fatal error: " + report), std::string::npos) << p.sysopOutput();
  if (c.file != "quilbord.log") {
    EXPECT_NE(readFile("quilbord.log").find("> Fatal error: " + report + "\r\n"), std::string::npos);
  }
}

std::vector<Case> doorCases() {
  std::vector<Case> cases;
  for (const char* file : {"quilbord.log", "quilbord.ports", "quilbord.qwb", "quilbord.cfg", "qugrn.ans"})
    for (Kind kind : {Kind::fifo, Kind::device, Kind::socket, Kind::directory})
      cases.push_back({file, kind, false});
  // A FIFO used to block the open, deaf to the caller's hang-up.
  for (const char* file : {"quilbord.log", "qugrn.ans"}) cases.push_back({file, Kind::fifo, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DoorFiles, NotARegularFile, testing::ValuesIn(doorCases()));

TEST(NotARegularDropFile, IsADropFileThatIsNotThere) {
  testsupport::TempDir dir;
  for (Kind kind : {Kind::fifo, Kind::device, Kind::socket, Kind::directory}) {
    fs::remove_all("DOOR.SYS");
    const int keep = make(kind, "DOOR.SYS");
    Process p(bbsCall());
    const ExitStatus end = p.waitExit(kWait);
    if (keep >= 0) ::close(keep);
    EXPECT_TRUE(end.exited && end.code == 0) << kindName(kind);
    EXPECT_NE(p.sysopOutput().find("not found or BBS type not recognized."), std::string::npos)
        << kindName(kind) << ": " << p.sysopOutput();
  }
}

TEST(NotARegularSettingsFile, EndsQuconfWithTheReportNamingIt) {
  testsupport::TempDir dir;
  for (Kind kind : {Kind::fifo, Kind::device, Kind::socket, Kind::directory}) {
    fs::remove_all("quilbord.cfg");
    const int keep = make(kind, "quilbord.cfg");
    Options o;
    o.program = testsupport::kQuconf;
    o.cwd = dir.path().string();
    Process p(o);
    const ExitStatus end = p.waitExit(kReportMs);
    if (keep >= 0) ::close(keep);
    EXPECT_TRUE(end.exited && end.code == 1) << kindName(kind);
    EXPECT_TRUE(p.terminalRestored()) << kindName(kind);
    EXPECT_NE(p.sysopOutput().find("quconf: Path/File access error (quilbord.cfg)"), std::string::npos)
        << kindName(kind) << ": " << p.sysopOutput();
  }
}

// A name full of escape codes: a cursor-position query (the next caller's
// terminal would answer it into the door), a window title and a clear.
TEST(EscapesInAName, ReachNeitherTheRecordNorTheNextCallersScreen) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  const std::string evil = "\x1b[6n\x1b]0;owned\x07\x1b[2JEvil";
  // A call that answers at each prompt in turn, then ends at the final screen.
  using Steps = std::vector<std::pair<const char*, const char*>>;  // wait for, then send
  auto call = [&](const std::string& name, const Steps& steps) {
    writeFile("DOOR.SYS", testsupport::doorSys(name));
    auto p = std::make_unique<Process>(bbsCall());
    size_t from = 0;
    for (const auto& [prompt, keys] : steps) {
      EXPECT_TRUE(p->waitCaller([&](const std::string& out) { return out.find(prompt, from) != std::string::npos; },
                                kWait))
          << prompt << "\n" << p->sysopOutput();
      from = p->callerOutput().find(prompt, from) + 1;
      p->sendCaller(keys);
    }
    EXPECT_EQ(p->waitExit(kWait).code, 0);
    return p;
  };

  const auto first = call(evil, {{"add a line? ", "Y\r"},
                                 {"(1-F): ", "2\r"},
                                 {"Enter your line: ", "hello from evil\r"},
                                 {"want to save? ", "\r"},
                                 {"[Slap A Key]", " "},
                                 {"add a line? ", "\r"},
                                 {"[Slap A Key]", "x"}});
  const std::string file = readFile("quilbord.qwb");
  const std::string slot6 = slotText(file, 6);
  const std::string author = slot6.substr(slot6.find('\x12') + 1, slot6.find('\x14') - slot6.find('\x12') - 1);
  for (unsigned char b : author) EXPECT_TRUE(b >= 32 && b != 127) << "byte " << int(b) << " in " << author;
  EXPECT_EQ(author, "?[6n?]0;owned??[2jevil");

  const auto next = call("Next Caller", {{"add a line? ", "\r"}, {"[Slap A Key]", "x"}});
  const std::string seen = next->callerOutput();
  // The one cursor-position query is the door's own, asked before the first screen.
  EXPECT_EQ(seen.find("\x1b[6n"), seen.rfind("\x1b[6n"));
  EXPECT_LT(seen.find("\x1b[6n"), seen.find("\x1b[2J"));
  EXPECT_EQ(seen.find("\x1b]"), std::string::npos);
  EXPECT_EQ(seen.find('\x07'), std::string::npos);
  testpty::VtScreen screen;
  screen.feedCp437(seen);
  EXPECT_NE(screen.row(15).find("?[6n?]0;owned??[2jevil Said:"), std::string::npos) << screen.dump();
  EXPECT_NE(screen.row(16).find("hello from evil"), std::string::npos);
}


// A settings file whose ANSi File Name is empty names no picture: the call
// and --show say so and name the settings file, not an empty file name.
TEST(DoorFiles, AnEmptyPictureNameIsReportedAsSuchNamingTheSettingsFile) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  writeFile("DOOR.SYS", testsupport::doorSys("Plain Caller"));
  {
    Process first(bbsCall());  // writes the default settings
    ASSERT_TRUE(first.waitCallerText(testsupport::kAddQuestion, kWait));
    first.sendSignal(SIGTERM);
    first.waitExit(kWait);
  }
  std::string settings = readFile("quilbord.cfg");
  settings[6 * 128] = '\0';  // record 7, the picture's name: now empty
  settings[6 * 128 + 1] = '\0';
  writeFile("quilbord.cfg", settings);

  Process call(bbsCall());
  const ExitStatus end = call.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  const std::string report = "ANSi File Name is empty (quilbord.cfg)";
  EXPECT_NE(call.sysopOutput().find("Quillboard: fatal error: " + report), std::string::npos) << call.sysopOutput();
  EXPECT_NE(readFile("quilbord.log").find("> Fatal error: " + report + "\r\n"), std::string::npos);

  Options o;
  o.program = testsupport::kDoor;
  o.args = {"--show", "ansi"};
  o.sysopTerminal = false;
  Process show(o);
  const ExitStatus shown = show.waitExit(kWait);
  EXPECT_EQ(shown.code, 1);
  EXPECT_EQ(show.sysopOutput(), "quilbord: " + report + "\n");
}

}  // namespace
