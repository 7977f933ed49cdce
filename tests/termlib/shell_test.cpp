#include <gtest/gtest.h>

#include "services/services.h"
#include "support/scripted.h"
#include "termlib/keys.h"
#include "termlib/shell.h"
#include "termlib/state.h"
#include "started_library.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;
using termlib::lib;

class Shell : public StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    start();
  }
};

TEST_F(Shell, ShellTellsTheCallerAndRedrawsTheStatusLineAfter) {
  bool flagged = false;
  int16_t cursorRow = 0;
  std::string heading, hint;
  scripted::onShell([&] {
    flagged = lib.shellActive;
    cursorRow = services::cursorRow();
    heading = scripted::row(2);
    hint = scripted::row(4);
    scripted::callerBytes("x");  // the caller types while the sysop is away
  });
  scripted::altKey(36);
  termlib::HOTKEYPOLL();

  EXPECT_EQ(scripted::shellRuns(), 1);
  EXPECT_TRUE(flagged);
  EXPECT_EQ(cursorRow, 5);
  EXPECT_EQ(heading.substr(0, 25), "Sysop DOS Shell Function:");
  EXPECT_EQ(hint.substr(0, 27), "Type EXIT to return to door");
  EXPECT_EQ(scripted::sent(), kCrLf + messages[kitmessage::shellNotice] + kCrLf + kCrLf +
                                  messages[kitmessage::shellReturned] + kCrLf + kCrLf);
  EXPECT_FALSE(lib.shellActive);
  EXPECT_TRUE(contains(scripted::row(25), "Jane Doe"));
  EXPECT_EQ(termlib::GETKEY(), "x");
}

TEST_F(Shell, NoShellWithoutASysopTerminal) {
  scripted::setSysopTerminal(false);
  termlib::sysopShell();
  EXPECT_EQ(scripted::shellRuns(), 0);
  EXPECT_EQ(scripted::sent(), "");
}

}  // namespace
