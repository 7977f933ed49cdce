/*
 * Checks the three ways a call is closed down. DOOREXIT and LOSTCARRIER end the program, so they
 * run inside exitCodeOf and must give 0 and leave the line released. HANGUP returns to its code
 * with the line still open, and it alone touches DTR.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/scripted.h"
#include "termlib/shutdown.h"
#include "started_library.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

const std::string kReset = "\x1b[0m";

class Shutdown : public StartedLibrary {};

TEST_F(Shutdown, ExitResetsTheCallersColoursUnlessPlainText) {
  const struct {
    Emulation emulation;
    bool reset;
  } cases[] = {{Emulation::ascii, false}, {Emulation::ansi, true}, {Emulation::avatar, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.emulation));
    scripted::install();
    setup.emulation = c.emulation;
    start();
    EXPECT_EQ(exitCodeOf([&] { termlib::DOOREXIT(lib); }), 0);
    EXPECT_EQ(scripted::sent(), c.reset ? kReset : "");
  }
}

TEST_F(Shutdown, ExitWithACallerShowsTheNoticeAndReleasesTheLine) {
  start();
  EXPECT_EQ(exitCodeOf([&] { termlib::DOOREXIT(lib); }), 0);
  // Comparing the whole row shows that nothing of the former status line is left beside the
  // notice.
  EXPECT_EQ(scripted::row(25),
            std::string(28, ' ') + setup.returningToBbs + std::string(31, ' '));
  EXPECT_FALSE(scripted::lineOpen());
  EXPECT_TRUE(scripted::dtrChanges().empty());
}

TEST_F(Shutdown, HangUpHoldsDtrLowForKitParameterOneTicks) {
  start();
  const int32_t before = scripted::now();
  termlib::HANGUP(lib);
  // DTR goes low and then high again, and the clock shows 55 ticks spent in between.
  EXPECT_EQ(scripted::dtrChanges(), (std::vector<bool>{false, true}));
  EXPECT_EQ(scripted::now() - before, 55);
  EXPECT_TRUE(scripted::lineOpen());
  EXPECT_TRUE(contains(scripted::row(25), setup.hangingUp));
}

TEST_F(Shutdown, LostCarrierShowsItsNoticePausesAndExits) {
  start();
  const int32_t before = scripted::now();
  EXPECT_EQ(exitCodeOf([&] { termlib::LOSTCARRIER(lib); }), 0);
  EXPECT_EQ(scripted::now() - before, 18);
  // With the carrier already gone there is nobody to hang up on, so DTR stays as it was.
  EXPECT_TRUE(scripted::dtrChanges().empty());
  EXPECT_FALSE(scripted::lineOpen());
}

}  // namespace
