// The sysop's after-save command with the real door: AFTER-SAVE= in
// quilbord.ports names a program that the door starts once a caller's line
// is stored. It gets the line exactly as typed, whatever shell syntax it
// holds, in its environment and never on a command line; it runs detached
// (its own session, nothing of the door's open but /dev/null), so its output
// never reaches the caller and a command that sleeps a minute delays nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/search.h"
#include "support/tempdir.h"
#include "support/wallcaller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::becomes;
using testsupport::doorSys;
using testsupport::kWait;
using testsupport::readFile;
using testsupport::SavingCaller;
using testsupport::writeFile;

// A line that a shell would run a command from, were it ever put on one.
const std::string kTyped = "$(touch pwned) `touch pwned2` \"dq\" 'sq' ; & | > < ${HOME} \\n end";

void writeProgram(const std::string& name, const std::string& body) {
  writeFile(name, "#!/bin/sh\n" + body);
  fs::permissions(name, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Field n (from 1) of /proc/PID/stat as saved in text.
std::string statField(const std::string& stat, int n) {
  size_t at = stat.rfind(')') + 2;  // after the command's name, which may hold blanks
  for (int field = 3; field < n; ++field) at = stat.find(' ', at) + 1;
  return stat.substr(at, stat.find(' ', at) - at);
}

std::vector<std::string> logEntries() {
  std::vector<std::string> entries;
  const std::string log = readFile("quilbord.log");
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const size_t text = log.find("> ", at) + 2;
    entries.push_back(log.substr(text, end - text));
  }
  return entries;
}

class AfterSave : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override {
    testsupport::writePicture();
    writeFile("DOOR.SYS", doorSys("Shell Tester", "COM1", "3"));
  }
  void command(const std::string& path) { writeFile("quilbord.ports", "AFTER-SAVE=" + path + "\n"); }
};

TEST_F(AfterSave, TheCommandGetsTheTypedLineExactlyInItsEnvironmentAndNothingOfTheCall) {
  command(QUILL_AFTERSAVE_PROBE);
  SavingCaller caller;
  caller.reachQuestion();
  const std::string doorStat = readFile("/proc/" + std::to_string(caller.process().pid()) + "/stat");
  caller.save('C', kTyped);
  ASSERT_TRUE(becomes([] { return fs::exists("probe.out"); })) << "the command did not run";
  const std::string got = readFile("probe.out");
  const std::string session = "session " + statField(doorStat, 6) + "\n";
  EXPECT_EQ(got, "argc 1\nargv0 " QUILL_AFTERSAVE_PROBE "\n"  // no argument but its path
                 "fd 0 /dev/null\nfd 1 /dev/null\nfd 2 /dev/null\n"  // and nothing else of the door's
                 "QUILL_LINE=" + kTyped + "\n"
                 "QUILL_AUTHOR=Shell Tester\nQUILL_COLOR=12\nQUILL_COLOR_NAME=light red\nQUILL_NODE=3\n"
                 + got.substr(got.rfind("session ")));
  // A session of its own: the call's hang-up is not its business.
  EXPECT_NE(got.substr(got.rfind("session ")), session);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));

  caller.leave();
  EXPECT_EQ(caller.process().callerOutput().find("LEAK"), std::string::npos);
  EXPECT_EQ(caller.process().sysopOutput().find("LEAK"), std::string::npos);
  for (const std::string& entry : logEntries()) EXPECT_EQ(entry.find("After-save"), std::string::npos) << entry;
}

// The caller goes on at once and the door returns to the BBS while the
// command still sleeps: it belongs to neither.
TEST_F(AfterSave, ACommandThatSleepsAMinuteDelaysNeitherTheCallNorItsEnd) {
  writeProgram("slow", "echo $$ > slow.pid\nexec sleep 60\n");
  command((fs::current_path() / "slow").string());
  SavingCaller caller;
  caller.reachQuestion();
  caller.save('2', "a line for a slow command");
  caller.leave();
  ASSERT_TRUE(becomes([] { return fs::exists("slow.pid") && fs::file_size("slow.pid") > 0; }));
  const pid_t slow = std::stoi(readFile("slow.pid"));
  EXPECT_EQ(::kill(slow, 0), 0) << "the command ended with the call";
  EXPECT_NE(statField(readFile("/proc/" + std::to_string(slow) + "/stat"), 4),
            std::to_string(caller.process().pid()));
  ::kill(slow, SIGKILL);
}

// A command that cannot start leaves an entry in the log, and one that fails
// is its own business: the call goes on as always.
TEST_F(AfterSave, ACommandThatCannotStartIsLoggedAndTheCallGoesOn) {
  writeFile("not-executable", "#!/bin/sh\n: > ran\n");
  writeProgram("fails", ": > ran\nexit 3\n");
  const struct {
    std::string path;
    std::string entry;  // "" for none
  } cases[] = {
      {"/nonexistent/tell", "After-save command not started: Path not found (/nonexistent/tell)"},
      {(fs::current_path() / "not-executable").string(),
       "After-save command not started: Permission denied (" + (fs::current_path() / "not-executable").string() + ")"},
      {(fs::current_path() / "fails").string(), ""},
  };
  for (const auto& c : cases) {
    fs::remove("quilbord.log");
    command(c.path);
    SavingCaller caller;
    caller.reachQuestion();
    caller.save('4', "still saved");
    caller.leave();
    const std::vector<std::string> log = logEntries();
    const auto saved = std::find(log.begin(), log.end(), "Line Saved.");
    ASSERT_NE(saved, log.end()) << c.path;
    if (c.entry.empty()) {
      EXPECT_TRUE(becomes([] { return fs::exists("ran"); })) << c.path;
      EXPECT_EQ(saved[1], "Debug: Opened Quillboard Data File") << c.path;
    } else {
      EXPECT_EQ(saved[1], c.entry);
    }
  }
  EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
