// Saves cut short: the real door and quconf killed or signalled at each write
// of a save, through the fault-injecting wrapper (tests/faults), and the files
// found afterwards. A save must leave the old file or the new one, never a
// mixture, and the log may say "Line Saved." only for a line that is stored.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

using testpty::ExitStatus;
using testpty::Options;
using testpty::Process;
using testsupport::kAddQuestion;
using testsupport::kColourQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::place;
using testsupport::readFile;
using testsupport::record;
using testsupport::slotText;
using testsupport::writeFile;
constexpr char kTrace[] = "faults.trace";

// The wrapper's settings for a run: watch these files, act at write `at`.
std::vector<std::string> faultEnv(const std::string& files, int at = 0, const std::string& what = "") {
  std::vector<std::string> env = {"LD_PRELOAD=" QUILL_FAULTS,
                                  // the sanitizer runtime need not be the first library
                                  "ASAN_OPTIONS=verify_asan_link_order=0",
                                  "QUILL_FAULT_FILES=" + files};
  if (at > 0) {
    env.push_back("QUILL_FAULT_AT=" + std::to_string(at));
    env.push_back("QUILL_FAULT_DO=" + what);
  } else {
    env.push_back("QUILL_FAULT_TRACE=" + (std::filesystem::current_path() / kTrace).string());
  }
  return env;
}

// The watched writes of a counting run, in order: the file of each.
std::vector<std::string> traced() {
  std::vector<std::string> files;
  const std::string trace = readFile(kTrace);
  for (size_t at = 0, end; (end = trace.find('\n', at)) != std::string::npos; at = end + 1)
    files.push_back(trace.substr(at, end - at));
  std::filesystem::remove(kTrace);
  return files;
}

bool logSays(const std::string& entry) {
  return readFile("quilbord.log").find("> " + entry + "\r\n") != std::string::npos;
}

// Six lines of earlier callers, so the save's image differs in every slot.
std::string oldOneliners() {
  std::string image;
  for (int n = 1; n <= 6; ++n)
    place(image, (n - 1) * 128, record("old line " + std::to_string(n) + "\x12" "Old Caller\x14" "7"));
  return image;
}

class Saves : public testing::Test {
 protected:
  testsupport::TempDir dir;

  void SetUp() override {
    testsupport::writePicture();
    writeFile("DOOR.SYS", testsupport::doorSys("Cut Short"));
    writeFile("quilbord.qwb", oldOneliners());
  }

  static Options door(const std::vector<std::string>& env) {
    Options o = testsupport::bbsCall();
    o.env = env;
    return o;
  }

  // The caller adds "cut line" in colour 3 and confirms it; the door is then
  // saving, or has been stopped in the save.
  static void saveALine(Process& p) {
    ASSERT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << p.sysopOutput();
    p.sendCaller("Y\r");
    ASSERT_TRUE(p.waitCallerText(kColourQuestion, kWait));
    p.sendCaller("3\r");
    ASSERT_TRUE(p.waitCallerText("Enter your line: ", kWait));
    p.sendCaller("cut line\r");
    ASSERT_TRUE(p.waitCallerText("Is that what you want to save? ", kWait));
    p.sendCaller("\r");
  }
};

TEST_F(Saves, AKillAtAnyWriteOfTheDoorsSaveLeavesTheOldFileOrTheNewAndTheLogAgrees) {
  const std::string before = readFile("quilbord.qwb");
  std::string after;
  int first = 0, last = 0;  // the save's writes: the oneliner file's, and the log entry after them
  {
    Process p(door(faultEnv("quilbord.qwb quilbord.log")));
    saveALine(p);
    ASSERT_TRUE(p.waitCallerText(kPause, kWait));
    p.sendCaller(" ");
    ASSERT_TRUE(p.waitCallerText("Cut Short Said:", kWait));
    p.sendCaller("\r");
    ASSERT_TRUE(p.waitCallerText("Fine! Be that way!", kWait));
    p.sendCaller("x");
    ASSERT_EQ(p.waitExit(kWait).code, 0);
    after = readFile("quilbord.qwb");
    const std::vector<std::string> writes = traced();
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i] != "quilbord.qwb") continue;
      if (first == 0) first = static_cast<int>(i) + 1;
      last = static_cast<int>(i) + 2;
    }
    ASSERT_GT(first, 0);
    ASSERT_LE(last, static_cast<int>(writes.size()));
    EXPECT_EQ(writes[last - 1], "quilbord.log");
  }
  ASSERT_NE(after, before);

  int leftOld = 0, leftNew = 0;
  for (int at = first; at <= last; ++at) {
    for (const char* when : {"kill-before", "kill-after"}) {
      const std::string what = std::string(when) + " write " + std::to_string(at);
      writeFile("quilbord.qwb", before);
      std::filesystem::remove("quilbord.log");
      Process p(door(faultEnv("quilbord.qwb quilbord.log", at, when)));
      saveALine(p);
      const ExitStatus end = p.waitExit(kWait);
      ASSERT_EQ(end.signal, SIGKILL) << what;
      const std::string file = readFile("quilbord.qwb");
      EXPECT_TRUE(file == before || file == after) << what;
      if (logSays("Line Saved.")) {
        EXPECT_EQ(file, after) << what;
      }
      leftOld += file == before;
      leftNew += file == after;
    }
  }
  // The kills fell before the save was stored and after it.
  EXPECT_GT(leftOld, 0);
  EXPECT_GT(leftNew, 0);
}

// The first SIGTERM asks for a clean end, a second one for an immediate exit:
// both arriving during the save wait until it is stored.
TEST_F(Saves, TwoSigtermsDuringTheSaveEndTheDoorWithTheLineStored) {
  const std::string before = readFile("quilbord.qwb");
  Process p(door(faultEnv("quilbord.qwb", 1, "term-twice")));
  saveALine(p);
  const ExitStatus end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 143);
  const std::string file = readFile("quilbord.qwb");
  EXPECT_EQ(file.substr(0, 128), before.substr(128, 128)) << "slot 2 moved up";
  EXPECT_EQ(slotText(file, 6), "cut line\x12" "Cut Short\x14" "3");
  EXPECT_TRUE(logSays("Line Saved."));
}

// quconf's save: the menu's A set anew, then Q.
class QuconfSaves : public testing::Test {
 protected:
  testsupport::TempDir dir;

  void SetUp() override {
    std::string image;
    for (int n = 1; n <= 25; ++n) place(image, (n - 1) * 128, record("old setting " + std::to_string(n)));
    writeFile("quilbord.cfg", image);
  }

  // Runs quconf with the wrapper's settings up to its end.
  ExitStatus editAndQuit(const std::vector<std::string>& env) {
    Options o;
    o.program = testsupport::kQuconf;
    o.env = env;
    Process p(o);
    EXPECT_TRUE(p.waitSysopText("Make a choice: ", kWait)) << p.sysopOutput();
    p.typeSysop("a");
    EXPECT_TRUE(p.waitSysopText("Enter new string:", kWait));
    p.typeSysop("a new opening line\r");
    EXPECT_TRUE(p.waitSysop(
        [](const std::string& out) {
          return out.find("Make a choice: ") != out.rfind("Make a choice: ");
        },
        kWait));
    p.typeSysop("q");
    return p.waitExit(kWait);
  }
};

TEST_F(QuconfSaves, AKillAtAnyWriteOfTheSaveLeavesTheOldFileOrTheNew) {
  const std::string before = readFile("quilbord.cfg");
  ASSERT_EQ(editAndQuit(faultEnv("quilbord.cfg")).code, 0);
  const std::string after = readFile("quilbord.cfg");
  const int writes = static_cast<int>(traced().size());
  ASSERT_GT(writes, 0);
  ASSERT_EQ(slotText(after, 1), "a new opening line");

  int leftOld = 0, leftNew = 0;
  for (int at = 1; at <= writes; ++at) {
    for (const char* when : {"kill-before", "kill-after"}) {
      const std::string what = std::string(when) + " write " + std::to_string(at);
      writeFile("quilbord.cfg", before);
      ASSERT_EQ(editAndQuit(faultEnv("quilbord.cfg", at, when)).signal, SIGKILL) << what;
      const std::string file = readFile("quilbord.cfg");
      EXPECT_TRUE(file == before || file == after) << what;
      leftOld += file == before;
      leftNew += file == after;
    }
  }
  EXPECT_GT(leftOld, 0);
  EXPECT_GT(leftNew, 0);
}

// A signal ends quconf without saving, but one that arrives while the save is
// being written waits until it is stored.
TEST_F(QuconfSaves, SigtermsDuringTheSaveEndItWithTheSettingsStored) {
  const ExitStatus end = editAndQuit(faultEnv("quilbord.cfg", 1, "term-twice"));
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(slotText(readFile("quilbord.cfg"), 1), "a new opening line");
}

// Without POSIX locks the oneliner file cannot be shared safely between
// nodes: the report says so and names the file, on standard error and in the log.
TEST_F(Saves, AFileSystemWithoutLocksIsReportedAsSuch) {
  std::vector<std::string> env = faultEnv("none");
  env.push_back("QUILL_FAULT_LOCKS=ENOLCK");
  Process p(door(env));
  const ExitStatus end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  const std::string report = "File system does not support locking (quilbord.qwb)";
  EXPECT_NE(p.sysopOutput().find("Quillboard: fatal error: " + report), std::string::npos) << p.sysopOutput();
  EXPECT_TRUE(logSays("Fatal error: " + report));
}

}  // namespace
