#include <gtest/gtest.h>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/shell.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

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
  termlib::HOTKEYPOLL(lib);

  EXPECT_EQ(scripted::shellRuns(), 1);
  EXPECT_TRUE(flagged);
  EXPECT_EQ(cursorRow, 5);
  EXPECT_EQ(heading.substr(0, 25), "Sysop DOS Shell Function:");
  EXPECT_EQ(hint.substr(0, 27), "Type EXIT to return to door");
  EXPECT_EQ(scripted::sent(), kCrLf + setup.shellNotice + kCrLf + kCrLf +
                                  setup.shellReturned + kCrLf + kCrLf);
  EXPECT_FALSE(lib.shellActive);
  EXPECT_TRUE(contains(scripted::row(25), "Jane Doe"));
  EXPECT_EQ(termlib::GETKEY(lib), "x");
}

// The shell is told when the call must end (a lent terminal's shell is then
// left running), and the call ends as soon as it returns, without the notice
// of the sysop's return.
TEST_F(Shell, AHangUpOrTheTimeUsedUpDuringTheShellEndsTheCall) {
  struct Case {
    const char* what;
    std::function<void()> happen;
    std::string notice;  // to the caller, when the end sends one
  };
  const Case cases[] = {
      {"hang-up", [] { scripted::dropCarrier(); }, ""},
      // 30 minutes and a little more than the second of grace.
      {"time", [] { scripted::advance(30 * 1'092 + 40); }, setup.timeUpNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripted::install();
    start();
    bool before = true, after = false;
    scripted::onShell([&] {
      before = scripted::shellCallEnds();
      c.happen();
      after = scripted::shellCallEnds();
    });
    scripted::altKey(36);
    EXPECT_EQ(exitCodeOf([&] { termlib::HOTKEYPOLL(lib); }), 0);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_FALSE(contains(scripted::sent(), setup.shellReturned));
    if (!c.notice.empty()) {
      EXPECT_TRUE(contains(scripted::sent(), c.notice)) << scripted::sent();
    }
  }
}

TEST_F(Shell, NoShellWithoutASysopTerminal) {
  scripted::setSysopTerminal(false);
  termlib::sysopShell(lib);
  EXPECT_EQ(scripted::shellRuns(), 0);
  EXPECT_EQ(scripted::sent(), "");
}

}  // namespace
