/*
 * Checks what the library has set up when a call begins, and what it does to the screen and the
 * line when a local session ends. A test changes the fixture's set-up first and then starts the
 * library, because start-up works from the set-up it is handed at that moment. Results are read
 * from the library's own fields and from the scripted machine: its line, its screen rows and the
 * text sent.
 */
#include <gtest/gtest.h>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/library.h"
#include "termlib/shutdown.h"
#include "termlib/startup.h"
#include "termlib/status.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

class Startup : public StartedLibrary {};

TEST_F(Startup, ACallerOnAPortHasTheLineOpened) {
  start();
  EXPECT_TRUE(scripted::lineOpen());
  EXPECT_TRUE(lib.setup.caller);
  EXPECT_EQ(lib.setup.port, 1);
  EXPECT_EQ(lib.setup.emulation, Emulation::ansi);
  EXPECT_EQ(lib.setup.connection, "38400") << "the connection text as the drop file gave it";
  EXPECT_EQ(lib.lastRow, 23);
  EXPECT_TRUE(lib.statusLineOn);
}

TEST_F(Startup, FirstScreenIsClearedForTheCallerAndTheStatusLineDrawn) {
  // Started by hand, since start() throws away what start-up sent, and the clearing codes looked
  // for here are part of that.
  lib = termlib::Library{};
  termlib::DOORSTART(lib, setup);
  EXPECT_TRUE(contains(scripted::sent(), "\x1b[0m\x1b[2J"));
  EXPECT_EQ(scripted::row(25).substr(1, 8), "Jane Doe");
  EXPECT_EQ(scripted::row(25).substr(41, 5), "38400");
  EXPECT_EQ(scripted::row(24).substr(32, 15), "Quillboard v1.0");
}

TEST_F(Startup, PortZeroIsLocalMode) {
  startLocal();
  EXPECT_FALSE(lib.setup.caller);
  EXPECT_FALSE(scripted::lineOpen());
  EXPECT_EQ(scripted::row(25).substr(41, 10), "Local Mode");

  termlib::HANGUP(lib);  // only the notice
  EXPECT_TRUE(scripted::dtrChanges().empty());
  EXPECT_TRUE(contains(scripted::row(25), setup.hangingUp));

  EXPECT_EQ(exitCodeOf([&] { termlib::DOOREXIT(lib); }), 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(scripted::row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(services::cursorRow(), 1);
  EXPECT_EQ(services::cursorColumn(), 1);
}

TEST_F(Startup, TwentyFiveTextRowsSwitchTheStatusLineOff) {
  // Text on all 25 rows leaves none for the status line, where the usual 23 leave two.
  setup.windowRows = 25;
  start();
  EXPECT_EQ(lib.lastRow, 25);
  EXPECT_FALSE(lib.statusLineOn);
  EXPECT_EQ(scripted::row(25), std::string(80, ' '));
}

TEST_F(Startup, TheLibraryKeepsItsOwnCopiesOfTheTables) {
  start();
  setup.carrierLost = "changed";
  setup.inactivitySeconds = 5;
  EXPECT_EQ(lib.setup.carrierLost, "No Carrier, Communication Lost.");
  EXPECT_EQ(lib.setup.inactivitySeconds, 120);
}

TEST_F(Startup, TimeLimitIsTheMinutesInTicksLessOneSecond) {
  const struct {
    int32_t minutes;
    int32_t ticks;
  } cases[] = {
      {10, 10'902},
      {0, -18},
      {99'999'999, INT32_MAX},  // more than 32 bits of ticks: held at the most
  };
  // Ten minutes are 10 * 60 * 18.2 = 10920 ticks, less 18 for the second: 10902. STARTCLOCK runs
  // without DOORSTART here, so lib.setup must be filled before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    scripted::install();
    setup.minutes = c.minutes;
    lib = termlib::Library{};
    lib.setup = setup;
    termlib::STARTCLOCK(lib);
    EXPECT_EQ(lib.timeLimit, c.ticks);
    EXPECT_EQ(lib.callStartTick, scripted::now());
  }
}

}  // namespace
