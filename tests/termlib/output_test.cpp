// The output core on a started library: what reaches the caller, what the
// local screen shows, and that the status tick follows each text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/emulator.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/status.h"

namespace {

namespace scripted = services::scripted;

const std::string E = "\x1b";

// Starts every test with a caller on the line and junk in the time field, so a test can tell a
// call that ran the status tick (" 30 min.") from one that did not ("########").
class Output : public testlib::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    start();
    spoilTimeField();
  }
  // The tick rewrites the time field; junk there shows whether it ran.
  static void spoilTimeField() { services::VIDEOWRITE("########", 25, 72, 0x07); }
  // Screen columns count from 1 and string positions from 0, so column 72 is position 71.
  static std::string timeField() { return scripted::row(25).substr(71, 8); }
  static std::string rowText(int r) {
    std::string s = scripted::row(r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

TEST_F(Output, SendTextReachesCallerAndScreenThenTicks) {
  termlib::SENDTEXT(lib, E + "[1;33mHi\x07");
  EXPECT_EQ(scripted::sent(), E + "[1;33mHi\x07");
  EXPECT_EQ(rowText(1), "Hi\x07") << "the bell byte shows as its glyph locally";
  // Bold adds 8 and ANSI colour 33 is 6 in the screen attribute, which makes 14.
  EXPECT_EQ(scripted::attr(1, 1), 14);
  EXPECT_EQ(timeField(), " 30 min.");
  EXPECT_EQ(services::cursorRow(), 1);
  // H, i and the bell's glyph fill columns 1 to 3, so the bell counts as a place on the local
  // screen.
  EXPECT_EQ(services::cursorColumn(), 4);
}

TEST_F(Output, EmptyTextStillPlacesTheCursorAndTicks) {
  // Moves only the hardware cursor away from the emulator's position; the empty text must bring it
  // back there.
  services::placeCursor(10, 10);
  termlib::SENDTEXT(lib, "");
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(services::cursorRow(), emu().row());
  EXPECT_EQ(services::cursorColumn(), emu().column());
  EXPECT_EQ(timeField(), " 30 min.");
}

// Placing the hardware cursor only moves it; the library has the screen
// drawn when it places the cursor for the sysop or waits.
TEST_F(Output, TheScreenIsShownWhenTheLibraryAsks) {
  const int before = scripted::presents();
  services::placeCursor(3, 4);
  EXPECT_EQ(services::cursorRow(), 3);
  EXPECT_EQ(services::cursorColumn(), 4);
  EXPECT_EQ(scripted::presents(), before) << "no drawing as a side effect of moving the cursor";
  termlib::LOCALTEXT(lib, "ab");
  EXPECT_EQ(scripted::presents(), before + 1);
  termlib::placeLocalCursor(lib, 5, 6);
  EXPECT_EQ(scripted::presents(), before + 2);
  EXPECT_EQ(services::cursorRow(), 5);
  // Unlike services::placeCursor, placeLocalCursor moves the emulator along with the hardware
  // cursor.
  EXPECT_EQ(emu().row(), 5);
  services::TICKDELAY(1);
  EXPECT_EQ(scripted::presents(), before + 3);
}

TEST_F(Output, SendLineIsOneText) {
  termlib::SENDLINE(lib, "abc");
  EXPECT_EQ(scripted::sent(), "abc\r\n");
  EXPECT_EQ(emu().row(), 2);
  EXPECT_EQ(emu().column(), 1);
  EXPECT_EQ(timeField(), " 30 min.");
}

TEST_F(Output, SendDirectDoesNotTick) {
  termlib::SENDDIRECT(lib, "direct");
  EXPECT_EQ(scripted::sent(), "direct");
  EXPECT_EQ(rowText(1), "direct");
  // The junk is still there, which is the difference from SENDTEXT: same bytes and same drawing,
  // but no status tick.
  EXPECT_EQ(timeField(), "########");
}

TEST_F(Output, RemoteAndBellLeaveTheLocalScreenAlone) {
  termlib::SENDREMOTE("far away");
  termlib::SENDBELL(lib);
  EXPECT_EQ(scripted::sent(), "far away\x07");
  EXPECT_EQ(rowText(1), "");
  // The emulator must not move either, or the next local text would start in the wrong column.
  EXPECT_EQ(emu().column(), 1);
  EXPECT_EQ(timeField(), "########");
}

TEST_F(Output, LocalTextOnlyDraws) {
  termlib::LOCALTEXT(lib, "sysop only");
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(rowText(1), "sysop only");
  EXPECT_EQ(services::cursorColumn(), 11);
}

// Three line ends take the cursor from row 1 to row 4, where two backspaces wipe out ab again.
// Zero and negative counts send nothing and leave the row alone.
TEST_F(Output, NewLinesAndBackspacesRepeatTheirText) {
  termlib::NEWLINES(lib, 3);
  EXPECT_EQ(scripted::sent(), "\r\n\r\n\r\n");
  EXPECT_EQ(emu().row(), 4);
  scripted::clearSent();
  termlib::SENDTEXT(lib, "ab");
  termlib::BACKSPACES(lib, 2);
  EXPECT_EQ(scripted::sent(), "ab\b \b\b \b");
  EXPECT_EQ(rowText(4), "");
  EXPECT_EQ(emu().column(), 1);
  scripted::clearSent();
  for (int16_t n : {int16_t{0}, int16_t{-4}}) {
    termlib::NEWLINES(lib, n);
    termlib::BACKSPACES(lib, n);
  }
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(emu().row(), 4);
}

// No key is read here, so SENDTEXT itself has to notice the lost carrier and end the call, after
// drawing the text locally.
TEST_F(Output, ACallerGoneWhileTheDoorOnlySendsEndsTheCallThere) {
  scripted::dropCarrier();
  EXPECT_EQ(testlib::exitCodeOf([&] { termlib::SENDTEXT(lib, "nobody hears"); }), 0);
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(rowText(1), "nobody hears") << "the sysop still sees the text";
  EXPECT_TRUE(testlib::contains(scripted::row(25), setup.returningToBbs));
  EXPECT_FALSE(scripted::lineOpen());
}

// The time limit runs out while the line takes nothing: the call ends as any
// other, and the bytes the line never took are given up.
TEST_F(Output, ALineThatTakesNothingStillEndsAtTheTimeLimit) {
  scripted::lineTakesNothing();
  const int32_t begin = scripted::now();
  EXPECT_EQ(testlib::exitCodeOf([&] { termlib::SENDTEXT(lib, "held back"); }), 0);
  // The limit is 30 minutes of 1092 ticks, 32,760 in all. The end may come up to 18 ticks early,
  // and the 200 above leave room for the closing steps, among them the hang-up's 55 ticks with DTR
  // low.
  EXPECT_GE(scripted::now() - begin, 30 * 1092 - 18);
  EXPECT_LE(scripted::now() - begin, 30 * 1092 + 200);
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_TRUE(testlib::contains(scripted::row(24), setup.timeUpMarker)) << "the time-up marker";
  EXPECT_EQ(scripted::dtrChanges(), (std::vector<bool>{false, true}));
  EXPECT_FALSE(scripted::lineOpen());
}

TEST_F(Output, WhileTheLineTakesNothingTheStatusTickAndTheCarrierWatchRun) {
  termlib::GETKEY(lib);  // the call is under way: the low-time warning is no longer held
  // The carrier drops after two of these three minutes: late enough for the warning to have come,
  // and a minute before the time limit could end the call instead.
  lib.timeLimit = termlib::elapsedTicks(lib) + 3 * 1092;  // the low-time warning after a minute
  scripted::lineTakesNothing();
  const int32_t begin = scripted::now();
  scripted::dropCarrier(begin + 2 * 1092);
  EXPECT_EQ(testlib::exitCodeOf([&] { termlib::SENDTEXT(lib, "held back"); }), 0);
  EXPECT_TRUE(lib.timeWarned) << "the status tick ran while waiting";
  EXPECT_TRUE(scripted::dtrChanges().empty()) << "a lost carrier, not a time-up";
  // The 36 ticks cover the 18-tick pause of the carrier notice and up to 18 more for noticing the
  // loss.
  EXPECT_LE(scripted::now() - begin, 2 * 1092 + 36);
}

class LocalOutput : public Output {
 protected:
  void SetUp() override {
    // Calls the base SetUp directly, because Output::SetUp would start the library with a caller.
    StartedLibrary::SetUp();
    startLocal();
  }
};

TEST_F(LocalOutput, NothingGoesToALine) {
  termlib::SENDTEXT(lib, "local");
  termlib::SENDBELL(lib);
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(rowText(1), "local");
}

}  // namespace
