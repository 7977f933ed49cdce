// The library's set-up as the door builds it from the command line and the
// drop file: who calls, on which port, with which terminal and time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/mainflow.h"
#include "door/product.h"
#include "support/scripted.h"
#include "support/tempdir.h"
#include "termlib/callsetup.h"
#include "termlib/library.h"
#include "termlib/startup.h"

namespace {

using termlib::Emulation;

class CallSetup : public testing::Test {
 protected:
  door::CallState call;
  testsupport::TempDir dir;

  void SetUp() override {
    services::scripted::install();
    call = door::CallState{};
  }

  // A DORINFO1.DEF: its port, speed text, first and last name, emulation and
  // minutes as given.
  static std::string dorinfo(const std::string& port, const std::string& first, const std::string& last,
                             const std::string& emulation, const std::string& minutes) {
    return "GREEN BBS\r\nSYS\r\nOP\r\n" + port + "\r\n19200 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" +
           last + "\r\nNowhere\r\n" + emulation + "\r\n100\r\n" + minutes + "\r\n";
  }
};

TEST_F(CallSetup, StatusTitleIsCentredByThirtyTwoBlanks) {
  const std::string title = door::statusTitleText();
  EXPECT_EQ(title.size(), 47u);
  EXPECT_EQ(title, std::string(32, ' ') + "Quillboard v1.0");
}

// What the status line and the chat show of the caller, and whether there is
// one at all, for each way the door can be started.
TEST_F(CallSetup, TheCallerAsTheCommandLineAndTheDropFileName) {
  testsupport::writeFile("DORINFO1.DEF", dorinfo("COM2", "JOHN", "SMITH", "1", "57"));
  testsupport::writeFile("DORINFO2.DEF", dorinfo("COM0", "ann", "o'neil", "0", "20"));
  const struct {
    std::vector<std::string> arguments;
    bool caller;
    int16_t port;
    std::string name, greeted, connection;
  } cases[] = {
      {{"DORINFO1.DEF"}, true, 2, "John Smith", "John Smith", "19200 BAUD,N,8,1"},
      // Port 0 from a drop file is a caller on standard input and output.
      {{"DORINFO2.DEF"}, true, 1, "Ann O'Neil", "Ann O'Neil", "19200 BAUD,N,8,1"},
      {{}, false, 0, "Local User", "Unknown", "0 BAUD,N,8,1"},
      {{"/LOCAL"}, false, 0, "Unknown", "Unknown", "0 BAUD,N,8,1"},
      {{"DORINFO1.DEF", "/local"}, false, 0, "Unknown", "Unknown", "0 BAUD,N,8,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.front());
    call = door::CallState{};
    const termlib::CallSetup setup = door::prepareCall(call, c.arguments);
    EXPECT_EQ(setup.caller, c.caller);
    EXPECT_EQ(setup.port, c.port);
    EXPECT_EQ(setup.callerName, c.name);
    EXPECT_EQ(setup.chatGreeting, "\r\nHello " + c.greeted + ", this is the Sysop.\r\n");
    EXPECT_EQ(setup.connection, c.connection);
    EXPECT_EQ(setup.localConnection, "Local Mode");
    EXPECT_EQ(setup.statusTitle, std::string(32, ' ') + "Quillboard v1.0");
  }
}

// The emulation and the minutes are numbers in the drop file's text, read
// once: the emulation as a 16-bit number (1 ANSI, 2 and above AVATAR, any
// other plain text), the minutes as the drop file gives them.
TEST_F(CallSetup, EmulationAndMinutesAreReadFromTheDropFilesText) {
  const struct {
    const char* emulation;
    Emulation want;
    const char* minutes;
    int32_t wantMinutes;
  } cases[] = {
      {"0", Emulation::ascii, "30", 30},
      {"1", Emulation::ansi, "57 left", 57},
      {"2", Emulation::avatar, "0", 0},
      {"5", Emulation::avatar, "-3", -3},
      {"-1", Emulation::ascii, "99999999", 99'999'999},
      {"", Emulation::ascii, "", 0},
      {"65537", Emulation::ansi, "1", 1},  // 65537 is 1 in 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emulation);
    testsupport::writeFile("DORINFO1.DEF", dorinfo("COM1", "JANE", "DOE", c.emulation, c.minutes));
    call = door::CallState{};
    const termlib::CallSetup setup = door::prepareCall(call, {"DORINFO1.DEF"});
    EXPECT_EQ(setup.emulation, c.want);
    EXPECT_EQ(setup.minutes, c.wantMinutes);
  }
}

// The library started from the set-up shows on the status line what the
// drop file said, and opens the caller's line only for a caller.
TEST_F(CallSetup, TheStatusLineShowsTheCallerTheDropFileNames) {
  testsupport::writeFile("DORINFO1.DEF", dorinfo("COM2", "JOHN", "SMITH", "0", "57"));
  const struct {
    std::vector<std::string> arguments;
    std::string name, connection, minutes;
    bool lineOpen;
  } cases[] = {
      {{"DORINFO1.DEF"}, "John Smith", "19200 BAUD,N,8,1", " 57 min. ", true},
      {{}, "Local User", "Local Mode", " 30 min. ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services::scripted::install();
    call = door::CallState{};
    termlib::Library lib;
    termlib::DOORSTART(lib, door::prepareCall(call, c.arguments));
    const std::string bottom = services::scripted::row(25);
    EXPECT_EQ(bottom.substr(1, c.name.size()), c.name);
    EXPECT_EQ(bottom.substr(41, c.connection.size()), c.connection);
    EXPECT_EQ(bottom.substr(71, 9), c.minutes);
    EXPECT_EQ(services::scripted::row(24).substr(32, 15), "Quillboard v1.0");
    EXPECT_EQ(services::scripted::attr(25, 1), 28);
    EXPECT_EQ(services::scripted::lineOpen(), c.lineOpen);
  }
}

}  // namespace
