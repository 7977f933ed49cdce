// The status rows and the caller's clock, on the scripted machine's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/codes.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/status.h"

namespace {

namespace scripted = services::scripted;
using testlib::exitCodeOf;

// At 18.2 ticks a second, 60 * 18.2 = 1092. A 30-minute call has 30 * 1092 - 18 = 32742 ticks at
// its start, one second short of the full time.
constexpr int32_t kMinute = 1'092;
constexpr uint8_t kStatusColour = 28;
const std::string kWarning = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
const std::string kTimeUp = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";

// Tests here start inside a 30-minute call, move either the scripted clock or the limit, and then
// run tick() to see what the library shows, sends or ends.
class Status : public testlib::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    start();
    // A low-time warning is held back until the first key read. Without this read the warning
    // tests below would find nothing sent.
    termlib::GETKEY(lib);  // the call is under way: the door has asked for its first key
  }
  // Columns 72 to 79 of the bottom row. The full field is nine wide, so " 30 min. " is read here
  // without its last blank, while " 1 min. " fits whole.
  static std::string timeField() { return scripted::row(25).substr(71, 8); }
  // The limit moved so that this many ticks are left from now.
  void leaveTicks(int32_t ticks) { lib.timeLimit = termlib::elapsedTicks(lib) + ticks; }
  // Negative once the limit has passed.
  int32_t ticksLeft() { return lib.timeLimit - termlib::elapsedTicks(lib); }
  // Gives -1 while the call goes on and 0 when the time is up, because the update then ends the
  // program. The argument 0 asks for the timed update; 1 redraws the rows.
  int tick() {
    return exitCodeOf([&] { termlib::STATUSUPDATE(lib, 0); });
  }
};

TEST_F(Status, TimeFieldIsMinutesPlusOneAndTheCallEndsBelowMinusOneSecond) {
  struct Case {
    int seconds;
    std::string field;
  } cases[] = {{90, " 2 min. "}, {59, " 1 min. "}, {0, " 1 min. "}, {-1, " 1 min. "},
               {1799, " 30 min."}};
  // Marked as already warned, so that the cases under 120 seconds exercise the time field alone.
  lib.timeWarned = true;
  for (const Case& c : cases) {
    // The field shows whole minutes left plus one. 90 seconds are 1638 ticks, 1638 / 1092 gives 1,
    // shown as 2; 1799 seconds are 32742 ticks, 29 whole minutes, shown as 30.
    leaveTicks(static_cast<int32_t>(std::lround(c.seconds * 18.2)));
    EXPECT_EQ(tick(), -1) << c.seconds << " seconds left: the call goes on";
    EXPECT_EQ(timeField(), c.field) << c.seconds << " seconds left";
    EXPECT_EQ(scripted::attr(25, 72), kStatusColour);
  }
  scripted::clearSent();
  leaveTicks(-36);  // -2 seconds
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(scripted::row(24).substr(69, 10), "Exceeded  ");
  EXPECT_EQ(scripted::attr(24, 70), kStatusColour);
  // The bell comes first and counts as one character, hence the 1 added to the length.
  EXPECT_EQ(scripted::sent().substr(0, 1 + kTimeUp.size()), "\x07" + kTimeUp);
  EXPECT_FALSE(scripted::dtrChanges().empty()) << "the line was dropped";
}

TEST_F(Status, WarningComesOnceBelowTheThreshold) {
  // 2184 / 18.2 is exactly 120, and the test is "below". Ten ticks later 2174 / 18.2 is 119.45,
  // counted as 119, and the warning is due.
  leaveTicks(2184);  // 120 seconds: not below 120
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(scripted::sent(), "");
  scripted::advance(10);  // 119 seconds
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(scripted::sent(), "\x07\r\n" + kWarning + "\r\n");
  EXPECT_EQ(testlib::countOf(scripted::row(1) + scripted::row(2) + scripted::row(3), "**** Warning"), 1)
      << "the sysop sees it too";
  scripted::clearSent();
  scripted::advance(100);
  EXPECT_EQ(tick(), -1);
  // Time is given back and then cut to 100 ticks, about 5 seconds, so the threshold is crossed a
  // second time. The warning still belongs to the call, not to each crossing.
  termlib::SETTIMELEFT(lib, 30);
  leaveTicks(100);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(scripted::sent(), "") << "never a second warning, even after time was given back";
}

// Start-up and the first screens end in a clear, which would wipe a warning
// given there before the caller could read it.
TEST_F(Status, AWarningDueAtStartUpWaitsForTheFirstKeyReadAndComesOnce) {
  setup.minutes = 1;  // a one-minute call
  // A fresh library is needed, as the fixture's first key read has already let warnings through.
  // It is started without start(), which would clear the sent text that must be shown to hold no
  // warning.
  lib = termlib::Library{};
  termlib::DOORSTART(lib, setup);
  termlib::CLEARSCREEN(lib);
  termlib::SENDTEXT(lib, "the wall");
  EXPECT_EQ(testlib::countOf(scripted::sent(), kWarning), 0) << "held while the screens are drawn";
  EXPECT_TRUE(scripted::sent().find('\x07') == std::string::npos) << "and so is its bell";
  EXPECT_EQ(termlib::GETKEY(lib), "");
  const std::string sent = scripted::sent();
  // The 5 is the bell and the two line ends around the warning: 1 + 2 + 2. Checking the size first
  // keeps the subtraction below from wrapping.
  ASSERT_GE(sent.size(), kWarning.size() + 5);
  EXPECT_EQ(sent.substr(sent.size() - kWarning.size() - 5), "\x07\r\n" + kWarning + "\r\n")
      << "after the wall";
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(termlib::GETKEY(lib), "");
  EXPECT_EQ(testlib::countOf(scripted::sent(), kWarning), 1);
}

TEST_F(Status, NoWarningWhenTheThresholdIsZero) {
  lib.setup.lowTimeSeconds = 0;
  // About one second left, which would bring the warning under the usual threshold of 120.
  leaveTicks(18);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(scripted::sent(), "");
}

TEST_F(Status, WithTheStatusLineOffTheTimeIsStillKept) {
  lib.statusLineOn = false;
  // Nine characters over the whole time field, so that a write to it would show.
  services::VIDEOWRITE("untouched", 25, 72, 0x07);
  leaveTicks(1000);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(scripted::row(25).substr(71, 9), "untouched");
  EXPECT_NE(scripted::sent().find(kWarning), std::string::npos) << "the warning still reaches the caller";
  leaveTicks(-40);
  EXPECT_EQ(tick(), 0);
}

TEST_F(Status, ACallAcrossMidnightKeepsItsMinutes) {
  // 1430 minutes * 1092 = 1561560. The machine is set up anew at that tick, so the library must be
  // started again to take its start from it.
  scripted::install(1'561'560);  // 23:50
  start();
  scripted::advance(20 * kMinute);  // past midnight: the BIOS count starts again
  ASSERT_LT(scripted::now() % services::kTicksPerDay, 1'561'560);
  EXPECT_EQ(tick(), -1);
  // After 20 minutes 32742 - 21840 = 10902 ticks are left: 9 whole minutes, shown as 10. Nine
  // minutes more leave 1074, shown as 1, and the last two go past the limit.
  EXPECT_EQ(timeField(), " 10 min.");
  scripted::advance(9 * kMinute);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(timeField(), " 1 min. ");
  scripted::advance(2 * kMinute);
  EXPECT_EQ(tick(), 0) << "and ends at its limit";
}

// The door counts its time on a clock of its own: setting the wall clock (by
// hand, by NTP, or a change to or from daylight-saving time) moves the dates
// of the log, never the caller's minutes.
TEST_F(Status, AStepOfTheWallClockLeavesTheTimeLeftUnchanged) {
  scripted::advance(5 * kMinute);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(timeField(), " 25 min.");
  for (int hour : {11, 9, 23}) {  // an hour ahead, two back, then late in the day
    scripted::setLocalTime(services::DateTime{2026, 12, 23, hour, 5, 0, 0});
    EXPECT_EQ(tick(), -1);
    EXPECT_EQ(timeField(), " 25 min.") << "wall clock at " << hour;
    EXPECT_EQ(termlib::MINUTESLEFT(lib), 25);
  }
  scripted::advance(kMinute);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(timeField(), " 24 min.");
}

TEST_F(Status, ElapsedTicksCountADayOf1573032Ticks) {
  scripted::setTicks(100);
  // The start lies later in the count than now, which means midnight has passed: 100 - 1573000 +
  // 1573032 = 132.
  lib.callStartTick = 1'573'000;
  EXPECT_EQ(termlib::elapsedTicks(lib), 132);
}

TEST_F(Status, PauseChatResumeLeavesTheMinutes) {
  scripted::advance(10 * kMinute);
  EXPECT_EQ(exitCodeOf([&] { termlib::PAUSECLOCK(lib); }), -1);
  // Ten of the 30 minutes are used, so 20 are put by. Resuming makes the limit a full 20 * 1092
  // ticks from now, without the second taken off at the start, so the field then reads 21.
  EXPECT_EQ(lib.savedMinutes, 20);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(timeField(), " Paused ");
  scripted::advance(5 * kMinute);  // the chat
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(timeField(), " Paused ");
  termlib::RESUMECLOCK(lib);
  EXPECT_EQ(ticksLeft(), 20 * kMinute);
  EXPECT_FALSE(lib.clockPaused);
  EXPECT_EQ(tick(), -1);
  EXPECT_EQ(timeField(), " 21 min.");
}

TEST_F(Status, ResumeGivesBackExactlyTheSavedMinutes) {
  // Set by hand to more than the call's own 30 minutes, to show that resuming goes by the saved
  // figure and not by the first limit.
  lib.savedMinutes = 45;
  lib.clockPaused = true;
  termlib::RESUMECLOCK(lib);
  EXPECT_EQ(ticksLeft(), 45 * kMinute);
}

TEST_F(Status, TheLimitIsTestedWhilePaused) {
  termlib::PAUSECLOCK(lib);
  // Pausing holds the field, not the limit: 31 * 1092 = 33852 ticks have run against 32742, so the
  // call ends even without a resume.
  scripted::advance(31 * kMinute);
  EXPECT_EQ(tick(), 0);
}

TEST_F(Status, MinutesLeftCountsFromTheDropFileLimit) {
  scripted::advance(3 * kMinute + 500);
  // Three whole minutes are taken off 30; the 500 ticks of the fourth do not count yet.
  EXPECT_EQ(termlib::MINUTESLEFT(lib), 27);
  termlib::SETTIMELEFT(lib, 5);  // the current limit does not matter to it
  EXPECT_EQ(termlib::MINUTESLEFT(lib), 27);
}

TEST_F(Status, RedrawLaysOutTheStatusRows) {
  // Rows are filled with x first, so that a column the redraw fails to cover shows up.
  services::VIDEOWRITE(std::string(80, 'x'), 24, 1, 0x07);
  services::VIDEOWRITE(std::string(80, 'x'), 23, 1, 0x07);
  termlib::STATUSUPDATE(lib, 1);
  EXPECT_EQ(scripted::row(24), std::string(32, ' ') + "Quillboard v1.0" + std::string(33, ' '));
  const std::string bottom = scripted::row(25);
  EXPECT_EQ(bottom.substr(0, 10), " Jane Doe ");
  EXPECT_EQ(bottom.substr(41, 6), "38400 ");
  EXPECT_EQ(bottom.substr(71, 9), " 30 min. ");
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(scripted::attr(24, c), kStatusColour) << c;
    EXPECT_EQ(scripted::attr(25, c), kStatusColour) << c;
  }
  EXPECT_EQ(scripted::row(23), std::string(80, 'x')) << "the window is not touched";
}

TEST_F(Status, WithATwentyFourRowWindowThereIsNoBanner) {
  // Row 24 now belongs to the door's text, so the title has no row of its own and only the bottom
  // row is drawn.
  setup.windowRows = 24;
  start();
  services::VIDEOWRITE(std::string(80, 'x'), 24, 1, 0x07);
  termlib::STATUSUPDATE(lib, 1);
  EXPECT_EQ(scripted::row(24), std::string(80, 'x'));
  EXPECT_EQ(scripted::row(25).substr(1, 8), "Jane Doe");
}

TEST_F(Status, RedrawDrawsNothingWithTheStatusLineOff) {
  lib.statusLineOn = false;
  services::VIDEOWRITE(std::string(80, 'x'), 25, 1, 0x07);
  termlib::STATUSUPDATE(lib, 1);
  termlib::CLEARSTATUS(lib);
  EXPECT_EQ(scripted::row(25), std::string(80, 'x'));
}

class LocalStatus : public Status {
 protected:
  // Goes past Status::SetUp to the base on purpose, since that one would start a call with a
  // caller on the line.
  void SetUp() override {
    StartedLibrary::SetUp();
    startLocal();
  }
};

TEST_F(LocalStatus, ConnectionFieldSaysLocalMode) {
  termlib::STATUSUPDATE(lib, 1);
  EXPECT_EQ(scripted::row(25).substr(1, 10), "Local User");
  EXPECT_EQ(scripted::row(25).substr(41, 10), "Local Mode");
}

TEST_F(Status, NoticesAreCentredOnTheLastRow) {
  services::VIDEOWRITE(std::string(80, 'x'), 24, 1, 0x07);
  struct Case {
    size_t length;
    // The column is (80 - length) / 2, but at least 1: 14 gives 33, 79 gives 0 and is held at 1. A
    // notice over 80 is cut at the row's end. Lengths only grow, so what an earlier notice left is
    // covered by the next.
    int column;
  } cases[] = {{14, 33}, {78, 1}, {79, 1}, {80, 1}, {120, 1}};
  for (const Case& c : cases) {
    const std::string notice(c.length, 'n');
    termlib::STATUSNOTICE(lib, notice);
    const std::string row = scripted::row(25);
    EXPECT_EQ(row.find('n'), static_cast<size_t>(c.column - 1)) << c.length;
    EXPECT_EQ(static_cast<size_t>(std::count(row.begin(), row.end(), 'n')), std::min<size_t>(c.length, 80))
        << c.length;
    EXPECT_EQ(scripted::row(24), std::string(80, 'x')) << "a long notice stays on its row: " << c.length;
  }
}

}  // namespace
