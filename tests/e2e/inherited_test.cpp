// Descriptors the door inherits and does not use (WWIV leaves its listening
// socket, a node lock file and a pipe open for its doors) never reach a
// program the door starts: the sysop's Alt-J shell has only its terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::Process;
using testsupport::kWait;

TEST(InheritedDescriptors, NeverReachTheSysopsShell) {
  testsupport::TempDir dir;
  testsupport::writePicture();
  testpty::Options o = testsupport::doorOnTerminal();
  o.strayDescriptors = true;
  Process p(o);
  ASSERT_TRUE(p.waitSysopText("Ya wanna add a line?", kWait)) << p.sysopOutput();
  p.typeSysop("Y\r");
  ASSERT_TRUE(p.waitSysopText("Choose a color (1-F):", kWait)) << p.sysopOutput();
  p.typeSysop("\x1bj");  // Alt-J
  ASSERT_TRUE(p.waitSysopText("Sysop DOS Shell Function:", kWait)) << p.sysopOutput();
  // The shell's own descriptors, listed by a command it starts with its
  // output to a file (so that no pipe of the shell's is among them).
  p.typeSysop("ls /proc/$$/fd > shells-fds.txt; echo LISTED-$((6*7))\r");
  ASSERT_TRUE(p.waitSysopText("LISTED-42", kWait)) << p.sysopOutput();
  p.typeSysop("exit\r");
  ASSERT_TRUE(p.waitSysopText("The Sysop has Returned from DOS", kWait)) << p.sysopOutput();
  p.typeSysop("\x1bx");  // Alt-X
  const auto end = p.waitExit(kWait);
  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0);

  std::istringstream listed(testsupport::readFile("shells-fds.txt"));
  std::vector<int> fds;
  for (int fd; listed >> fd;) fds.push_back(fd);
  ASSERT_FALSE(fds.empty());
  for (int stray : testpty::kStrayDescriptors)
    EXPECT_EQ(std::count(fds.begin(), fds.end(), stray), 0) << "descriptor " << stray << " reached the shell";
  // Nor any of the door's own: only the terminal, and the copy of it a shell
  // keeps high up (bash at 255, zsh from 10).
  for (int fd : fds) EXPECT_TRUE(fd <= 2 || fd >= 10) << "descriptor " << fd << " in the shell";
}

}  // namespace
