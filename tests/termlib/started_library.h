// A terminal library started on the scripted machine, for the tests of keys,
// line input, chat and start-up: set up for a caller as a door sets one up,
// without the door.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/services.h"
#include "support/scripted.h"
#include "support/search.h"
#include "termlib/callsetup.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/startup.h"

namespace testlib {

using termlib::Emulation;

inline const std::string kCrLf = "\r\n";

// Jane Doe on port 1 at 38400 with ANSI and 30 minutes, with the texts and
// timings this door gives the library, so that the screens read as in a call.
inline termlib::CallSetup testSetup() {
  return termlib::CallSetup{
      .caller = true,
      .port = 1,
      .emulation = Emulation::ansi,
      .minutes = 30,
      .callerName = "Jane Doe",
      .connection = "38400",
      .localConnection = "Local Mode",
      .flowControl = 2,
      .chatEntered = "\f\r\n\r\nSysop Chat Mode Entered...",
      .chatHint = "\xFE ESC to End Chat Mode\r\n",
      .chatGreeting = "\r\nHello Jane Doe, this is the Sysop.\r\n",
      .sysopChatColour = "",
      .callerChatColour = "",
      .chatEnded = "\r\n\r\nSysop Chat Mode Ended.\r\n",
      .inactivityWarning = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.",
      .inactivityHangUp = "\r\n**** User inactivity timeout, Hanging Up...",
      .hangingUp = " Hanging Up...",
      .carrierLost = "No Carrier, Communication Lost.",
      .returningToBbs = "  Returning to BBS...",
      .timeUpMarker = "Exceeded  ",
      .timeUpNotice = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n",
      .statusTitle = std::string(32, ' ') + "Quillboard v1.0",
      .pausedField = " Paused   ",
      .shellNotice = "\r\nThe Sysop has shelled to DOS...",
      .shellHeading = "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door",
      .shellReturned = "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!",
      .lowTimeWarning = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n",
      .minutesSuffix = " min. ",
      .hangUpTicks = 55,
      .inactivitySeconds = 120,
      .carrierLostTicks = 18,
      .lowTimeSeconds = 120,
      .windowRows = 23,
      .statusColour = 28,  // light red on blue
      .shellRow = 5,
      .connectionColumn = 42,
      .watchCarrier = true,
      .minutesShown = true,
      .exitKeys = true,
      .timeKeys = true,
      .statusLine = true,
      .localAvatar = true,
      .releaseTimeSlices = true,
  };
}

// Runs what may end the program; gives the exit code, or -1 when it returned.
inline int exitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const services::ProgramExit& end) {
    return end.code;
  }
  return -1;
}

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

using testsupport::countOf;

class StartedLibrary : public testing::Test {
 protected:
  termlib::CallSetup setup = testSetup();
  termlib::Library lib;  // the test's own library

  termlib::Emulator& emu() { return lib.emulator; }

  void SetUp() override { services::scripted::install(); }

  // Starts the library with the set-up as the test left it; what start-up
  // sent to the caller is cleared.
  void start() {
    lib = termlib::Library{};
    termlib::DOORSTART(lib, setup);
    services::scripted::clearSent();
  }
  void startLocal() {
    setup.caller = false;
    setup.port = 0;
    setup.callerName = "Local User";
    start();
  }
};

}  // namespace testlib
