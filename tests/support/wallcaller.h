// What the end-to-end tests of the wall share: a caller of the door
// directory driven through saves (one of several nodes at once), a write
// stopped halfway, and the look at other processes a test cannot be told
// of: whether one is stopped, whether one waits for a record lock.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace testsupport {

// The caller of DOOR.SYS in the current directory, driven through saves.
class SavingCaller {
 public:
  explicit SavingCaller(const std::string& dropFile = "DOOR.SYS", const std::vector<std::string>& env = {})
      : p_([&] {
          testpty::Options o = bbsCall();
          o.args = {dropFile};
          o.env = env;
          return o;
        }()) {}

  testpty::Process& process() { return p_; }

  // At the add question of the next wall pass.
  void reachQuestion() { ASSERT_TRUE(callerSaw(p_, kAddQuestion, ++walls_)) << p_.callerOutput(); }

  // From the add question: the line saved in the colour of key, then on to
  // the add question of the wall that shows it.
  void save(char key, const std::string& line) {
    typeLine(key, line);
    confirm();
    afterSave();
  }
  // The steps of save(), for callers driven side by side.
  void typeLine(char key, const std::string& line) {
    p_.sendCaller("Y\r");
    ASSERT_TRUE(callerSaw(p_, kColourQuestion, ++saves_));
    p_.sendCaller(std::string(1, key) + "\r");
    ASSERT_TRUE(callerSaw(p_, "Enter your line: ", saves_));
    p_.sendCaller(line + "\r");
    ASSERT_TRUE(callerSaw(p_, "Is that what you want to save? ", saves_));
  }
  void confirm() { p_.sendCaller("\r"); }
  void afterSave() {
    ASSERT_TRUE(callerSaw(p_, kPause, saves_));
    p_.sendCaller(" ");
    reachQuestion();
  }

  void leave() {
    p_.sendCaller("\r");
    ASSERT_TRUE(callerSaw(p_, kPause, saves_ + 1));
    p_.sendCaller(" ");
    const testpty::ExitStatus end = p_.waitExit(kWait);
    EXPECT_TRUE(end.exited && end.code == 0) << "signal " << end.signal;
  }

  // The caller's screen as it stands.
  void screen(testpty::VtScreen& s) const { s.feedCp437(p_.callerOutput()); }

 private:
  testpty::Process p_;
  int walls_ = 0;
  int saves_ = 0;
};

// A caller on each of count nodes below the current directory: node1 to
// nodeN, each with a DOOR.SYS of the caller "name N".
inline std::vector<std::unique_ptr<SavingCaller>> nodeCallers(int count, const std::string& name) {
  for (int i = 1; i <= count; ++i) {
    const std::string node = "node" + std::to_string(i);
    std::filesystem::create_directories(node);
    writeFile(node + "/DOOR.SYS", doorSys(name + " " + std::to_string(i)));
  }
  std::vector<std::unique_ptr<SavingCaller>> callers;
  for (int i = 1; i <= count; ++i)
    callers.push_back(std::make_unique<SavingCaller>("node" + std::to_string(i) + "/DOOR.SYS"));
  return callers;
}

// The environment under which a program's first write to quilbord.qwb puts
// half its bytes on the disk and then stops the program (SIGSTOP), its lock
// still held.
inline std::vector<std::string> faultsAtFirstWrite() {
  return {"LD_PRELOAD=" QUILL_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0", "QUILL_FAULT_FILES=quilbord.qwb",
          "QUILL_FAULT_AT=1", "QUILL_FAULT_DO=half-then-stop"};
}

// The state letter of a process ('T' when stopped), from /proc.
inline char processState(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Whether pid waits for a record lock, as /proc/locks lists the waiters ("->").
inline bool waitsForLock(pid_t pid) {
  const std::string locks = readFile("/proc/locks");
  for (size_t at = 0, end; (end = locks.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = locks.substr(at, end - at);
    if (line.find("->") != std::string::npos && line.find(" " + std::to_string(pid) + " ") != std::string::npos)
      return true;
  }
  return false;
}

// Polls a condition on the system the test cannot be told of, up to kWait.
template <typename Condition>
bool becomes(Condition condition) {
  for (int waited = 0; waited < kWait; ++waited) {
    if (condition()) return true;
    usleep(1000);
  }
  return condition();
}

}  // namespace testsupport
