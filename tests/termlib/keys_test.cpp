#include <gtest/gtest.h>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/status.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

constexpr int32_t kUnit = 18;  // the idle timer's unit in ticks

class Keys : public StartedLibrary {
 protected:
  // The time left the tick measures: the limit less the ticks used so far.
  int32_t ticksLeft() { return lib.timeLimit - termlib::elapsedTicks(lib); }
};

TEST_F(Keys, LocalKeyComesBeforeTheCallersByte) {
  start();
  scripted::callerBytes("c");
  scripted::keys("s");
  EXPECT_EQ(termlib::GETKEY(lib), "s");
  EXPECT_EQ(termlib::GETKEY(lib), "c");
  EXPECT_EQ(termlib::GETKEY(lib), "");
}

TEST_F(Keys, LocalExtendedKeyIsNulAndScanCode) {
  start();
  scripted::key(-59);  // F1
  EXPECT_EQ(termlib::GETKEY(lib), std::string("\0\x3B", 2));
}

TEST_F(Keys, FirstCodeIsUnsignedAndZeroForNothing) {
  EXPECT_EQ(termlib::FIRSTCODE(""), 0);
  EXPECT_EQ(termlib::FIRSTCODE("Yes"), 'Y');
  EXPECT_EQ(termlib::FIRSTCODE("\xE9"), 0xE9);
  EXPECT_EQ(termlib::FIRSTCODE(std::string("\0\x3B", 2)), 0);
}

TEST_F(Keys, GetKeyEndsTheCallWhenTheCarrierIsGone) {
  start();
  scripted::dropCarrier();
  const int32_t before = scripted::now();
  EXPECT_EQ(exitCodeOf([&] { termlib::GETKEY(lib); }), 0);
  EXPECT_EQ(scripted::now() - before, 18);  // the carrier notice's pause
  EXPECT_TRUE(contains(scripted::row(25), setup.returningToBbs));
  EXPECT_TRUE(scripted::dtrChanges().empty());  // a lost carrier is not hung up on
}

// A caller who presses the key of the last pause and hangs up at once: the
// key and the line's end can be read together, and the key still counts.
TEST_F(Keys, KeysSentBeforeTheHangUpAreAnsweredBeforeTheCarrierLoss) {
  start();
  scripted::callerBytes("xy");
  scripted::dropCarrier();
  EXPECT_EQ(termlib::GETKEY(lib), "x");
  EXPECT_EQ(termlib::GETKEY(lib), "y");
  EXPECT_EQ(exitCodeOf([&] { termlib::GETKEY(lib); }), 0);
  EXPECT_TRUE(contains(scripted::row(25), setup.returningToBbs));
}

TEST_F(Keys, GetKeyIgnoresTheCarrierWhenNotWatching) {
  setup.watchCarrier = 0;
  start();
  scripted::callerBytes("x");
  scripted::dropCarrier();
  EXPECT_EQ(termlib::GETKEY(lib), "x");
  EXPECT_EQ(termlib::GETKEY(lib), "");
}

TEST_F(Keys, LocalModeServesTheKeyboardAloneAndNeverLosesCarrier) {
  startLocal();
  scripted::dropCarrier();
  scripted::keys("k", scripted::now() + 50 * kUnit);
  EXPECT_NE(termlib::IDLEWAIT(lib), 0);
  EXPECT_EQ(termlib::WAITKEY(lib), "k");
  EXPECT_EQ(termlib::GETKEY(lib), "");
}

TEST_F(Keys, WaitKeyWaitsForTheCaller) {
  start();
  const int32_t at = scripted::now() + 40 * kUnit;
  scripted::callerBytes("z", at);
  EXPECT_EQ(termlib::WAITKEY(lib), "z");
  EXPECT_GE(scripted::now(), at);
}

// A caller who stays silent: the bell and the warning once, after more than
// 90 units, and the hang-up after more than 120. The wait starts on a unit's
// first tick, so a byte on the first tick of unit 91 or 121 comes in the pass
// that already counts that unit.
struct SilenceCase {
  const char* name;
  int32_t byteAfterTicks;  // < 0: the caller never types
  bool warned;
  bool hungUp;
};

TEST_F(Keys, InactivityWarnsOnceThenHangsUp) {
  const SilenceCase cases[] = {
      {"a key after 89 units", 89 * kUnit, false, false},
      {"a key on the last tick of unit 90", 91 * kUnit - 1, false, false},
      {"a key on the first tick of unit 91", 91 * kUnit, true, false},
      {"a key after 95 units", 95 * kUnit, true, false},
      {"a key on the last tick of unit 120", 121 * kUnit - 1, true, false},
      {"a key on the first tick of unit 121", 121 * kUnit, true, true},
      {"no key at all", -1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::install();
    start();
    scripted::advance((kUnit - scripted::now() % kUnit) % kUnit);
    const int32_t begin = scripted::now();
    if (c.byteAfterTicks >= 0) scripted::callerBytes("k", begin + c.byteAfterTicks);
    const int code = exitCodeOf([&] { termlib::IDLEWAIT(lib); });
    const std::string& sent = scripted::sent();
    EXPECT_EQ(countOf(sent, "\a" + setup.inactivityWarning + kCrLf),
              c.warned ? 1 : 0);
    EXPECT_EQ(contains(sent, setup.inactivityHangUp), c.hungUp);
    EXPECT_EQ(code, c.hungUp ? 0 : -1);
    if (c.hungUp) {
      // Past 121 units, then the 54-tick pause and DTR low for the hang-up ticks.
      EXPECT_GE(scripted::now(), begin + 121 * kUnit + 54 + 55);
      EXPECT_LT(scripted::now(), begin + 122 * kUnit + 54 + 55);
      EXPECT_EQ(scripted::dtrChanges(), (std::vector<bool>{false, true}));
      EXPECT_TRUE(contains(scripted::row(25), setup.returningToBbs));
      EXPECT_LT(sent.find(setup.inactivityWarning),
                sent.find(setup.inactivityHangUp));
    }
  }
}

TEST_F(Keys, EveryWaitStartsItsOwnInactivityCount) {
  start();
  const int32_t begin = scripted::now();
  scripted::callerBytes("a", begin + 80 * kUnit);
  scripted::callerBytes("b", begin + 160 * kUnit);
  EXPECT_EQ(termlib::WAITKEY(lib), "a");
  EXPECT_EQ(termlib::WAITKEY(lib), "b");
  EXPECT_FALSE(contains(scripted::sent(), setup.inactivityWarning));
}

// The BIOS counter restarts at midnight; the wait must measure the real time.
TEST_F(Keys, IdleWaitAcrossMidnightMeasuresTheRealTime) {
  // A day is 87,391 units (rounded): a truncated 87,390 would read the
  // wait a unit short and miss the warning after 91 and a half units.
  const struct {
    int32_t keyAfterTicks;
    bool warned;
  } cases[] = {{80 * kUnit, false}, {91 * kUnit + 9, true}, {100 * kUnit, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyAfterTicks);
    scripted::install(services::kTicksPerDay - 40 * kUnit);
    start();
    const int32_t begin = scripted::now();
    scripted::callerBytes("k", begin + c.keyAfterTicks);
    EXPECT_EQ(exitCodeOf([&] { termlib::IDLEWAIT(lib); }), -1);
    EXPECT_LT(scripted::now() % services::kTicksPerDay, 70 * kUnit);  // the key came after midnight
    EXPECT_EQ(contains(scripted::sent(), setup.inactivityWarning), c.warned);
  }
}

TEST_F(Keys, CarrierLossDuringAWaitEndsTheCall) {
  start();
  const int32_t drop = scripted::now() + 10 * kUnit;
  scripted::dropCarrier(drop);
  EXPECT_EQ(exitCodeOf([&] { termlib::IDLEWAIT(lib); }), 0);
  EXPECT_TRUE(contains(scripted::row(25), setup.returningToBbs));
  // The notice stood for the carrier-loss ticks before the exit replaced it.
  EXPECT_GE(scripted::now(), drop + 18);
  EXPECT_LT(scripted::now(), drop + 18 + kUnit);
  EXPECT_FALSE(contains(scripted::sent(), setup.inactivityHangUp));
}

TEST_F(Keys, WithoutTheCarrierWatchADeadLineWaitsForTheTimeout) {
  setup.watchCarrier = 0;
  start();
  const int32_t begin = scripted::now();
  scripted::dropCarrier(begin + 10 * kUnit);
  EXPECT_EQ(exitCodeOf([&] { termlib::IDLEWAIT(lib); }), 0);
  EXPECT_GT(scripted::now(), begin + 121 * kUnit);
  EXPECT_EQ(scripted::dtrChanges(), (std::vector<bool>{false, true}));  // the inactivity hang-up
}

// --- Hot keys ---------------------------------------------------------------

struct ExitKeyCase {
  const char* name;
  int16_t scan;
  bool termlib::CallSetup::*allowed;  // the switch that allows the key (none: always)
  bool value;                         // its value in this case
  bool ends;
  bool hangsUp;
};

TEST_F(Keys, ExitHotKeysEndTheCallOnlyWhenAllowed) {
  const ExitKeyCase cases[] = {
      {"Alt-X allowed", 45, &termlib::CallSetup::exitKeys, true, true, false},
      {"Alt-X not allowed", 45, &termlib::CallSetup::exitKeys, false, false, false},
      {"Alt-R allowed", 19, &termlib::CallSetup::exitKeys, true, true, false},
      {"Alt-R not allowed", 19, &termlib::CallSetup::exitKeys, false, false, false},
      {"Alt-H", 35, nullptr, false, true, true},
      {"Alt-H with the exit keys off", 35, &termlib::CallSetup::exitKeys, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::install();
    setup = testSetup();
    if (c.allowed) setup.*c.allowed = c.value;
    start();
    scripted::altKey(c.scan);
    const int code = exitCodeOf([&] { termlib::HOTKEYPOLL(lib); });
    EXPECT_EQ(code, c.ends ? 0 : -1);
    EXPECT_EQ(scripted::dtrChanges().size(), c.hangsUp ? 2u : 0u);
    EXPECT_EQ(termlib::GETKEY(lib), "");  // the key was taken either way
    if (c.ends) {
      EXPECT_TRUE(contains(scripted::row(25), setup.returningToBbs));
    }
  }
}

TEST_F(Keys, TimeKeysMoveTheTimeLeftByASysopMinute) {
  struct {
    const char* name;
    int16_t scan;
    bool termlib::CallSetup::*allowed;
    bool value;
    int32_t intoTheCall;  // ticks since the start when the key comes
    int32_t moved;
  } cases[] = {
      {"Alt-minus", 130, nullptr, false, 10 * 1092, -1080},
      {"Alt-=", 131, nullptr, false, 10 * 1092, 1080},
      {"Alt-minus at once", 130, nullptr, false, 0, -1080},
      {"Alt-= at once", 131, nullptr, false, 0, 1080},
      {"Alt-= in the first minute", 131, nullptr, false, 500, 1080},
      {"Alt-minus, time keys off", 130, &termlib::CallSetup::timeKeys, false, 0, 0},
      {"Alt-=, time keys off", 131, &termlib::CallSetup::timeKeys, false, 0, 0},
      {"Alt-minus, time field not in minutes", 130, &termlib::CallSetup::minutesShown, false, 0, 0},
      {"Alt-=, time field not in minutes", 131, &termlib::CallSetup::minutesShown, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::install();
    start();
    if (c.allowed) lib.setup.*c.allowed = c.value;
    scripted::advance(c.intoTheCall);
    const int32_t before = ticksLeft();
    scripted::altKey(c.scan);
    termlib::HOTKEYPOLL(lib);
    EXPECT_EQ(ticksLeft() - before, c.moved);
    int16_t waiting = 0;
    services::KBDWAITING(waiting);
    EXPECT_EQ(waiting, 0);
  }
}

// Minutes given beyond the time used so far must not put the call start ahead
// of the clock: that would read as a call begun before midnight, a day used up.
TEST_F(Keys, AMinuteGivenEarlyInTheCallDoesNotEndIt) {
  const struct {
    const char* name;
    int32_t intoTheCall;  // ticks
    int presses;
  } cases[] = {
      {"one minute at once", 0, 1},
      {"three minutes two minutes into the call", 2 * 1092, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::install();
    start();
    scripted::advance(c.intoTheCall);
    for (int i = 0; i < c.presses; ++i) {
      scripted::altKey(131);
      termlib::HOTKEYPOLL(lib);
    }
    EXPECT_EQ(exitCodeOf([&] { termlib::GETKEY(lib); }), -1);
    // 30 minutes less the time used, and the minutes given.
    EXPECT_EQ(scripted::row(25).substr(71, 9), " 31 min. ");
    EXPECT_FALSE(contains(scripted::sent(), setup.timeUpNotice));
  }
}

// A call begun just before midnight: the start may move past the day's last tick.
TEST_F(Keys, AMinuteGivenAcrossMidnightKeepsTheRealTimeUsed) {
  scripted::install(services::kTicksPerDay - 100);
  start();
  scripted::advance(400);  // 300 ticks after midnight, in the call's first minute
  const int32_t before = ticksLeft();
  scripted::altKey(131);
  termlib::HOTKEYPOLL(lib);
  EXPECT_EQ(ticksLeft() - before, 1080);
  scripted::advance(5000);
  EXPECT_EQ(ticksLeft() - before, 1080 - 5000);
  EXPECT_EQ(exitCodeOf([&] { termlib::GETKEY(lib); }), -1);
}

TEST_F(Keys, TimeKeysRestartTheIdleTimer) {
  for (const int16_t scan : {130, 131}) {  // Alt-minus, Alt-=
    SCOPED_TRACE(scan);
    scripted::install();
    start();
    const int32_t begin = scripted::now();
    // The key after 80 units: the warning then needs 91 more.
    scripted::altKey(scan, begin + 80 * kUnit);
    scripted::callerBytes("k", begin + 160 * kUnit);
    EXPECT_EQ(exitCodeOf([&] { termlib::IDLEWAIT(lib); }), -1);
    EXPECT_FALSE(contains(scripted::sent(), setup.inactivityWarning));
  }
}

TEST_F(Keys, OtherAltKeysAreDiscarded) {
  start();
  scripted::altKey(30);  // Alt-A
  scripted::key('q', true);
  termlib::HOTKEYPOLL(lib);
  termlib::HOTKEYPOLL(lib);
  EXPECT_EQ(termlib::GETKEY(lib), "");
  EXPECT_EQ(scripted::sent(), "");
}

TEST_F(Keys, AHotKeyReleasedBeforeThePollIsAnOrdinaryExtendedKey) {
  start();
  scripted::key(-45, false);  // Alt-X, but Alt no longer held
  termlib::HOTKEYPOLL(lib);
  EXPECT_EQ(termlib::GETKEY(lib), std::string("\0\x2D", 2));
}

TEST_F(Keys, AltCStartsAChatUnlessOneRuns) {
  start();
  scripted::altKey(46);
  scripted::key(27, false, scripted::now() + 5);  // the sysop ends the chat
  termlib::HOTKEYPOLL(lib);
  EXPECT_TRUE(contains(scripted::sent(), setup.chatEntered));
  EXPECT_TRUE(contains(scripted::sent(), setup.chatEnded));
  EXPECT_FALSE(lib.chatRunning);

  scripted::clearSent();
  lib.chatRunning = true;
  scripted::altKey(46);
  termlib::HOTKEYPOLL(lib);
  EXPECT_EQ(scripted::sent(), "");
}

TEST_F(Keys, HotKeysAreIgnoredWhileTheShellRuns) {
  start();
  lib.shellActive = true;
  scripted::altKey(45);
  EXPECT_EQ(exitCodeOf([&] { termlib::HOTKEYPOLL(lib); }), -1);
  lib.shellActive = false;
  EXPECT_EQ(exitCodeOf([&] { termlib::HOTKEYPOLL(lib); }), 0);
}

TEST_F(Keys, ALongShellInsideAWaitEndsTheCallRightAfterIt) {
  start();
  int32_t back = 0;
  scripted::onShell([&back] {
    scripted::advance(5 * 60 * 18);
    back = scripted::now();
  });
  scripted::altKey(36, scripted::now() + 5 * kUnit);
  EXPECT_EQ(exitCodeOf([&] { termlib::IDLEWAIT(lib); }), 0);
  EXPECT_EQ(scripted::shellRuns(), 1);
  EXPECT_LT(scripted::now(), back + 54 + 55 + 2 * kUnit);
  const std::string& sent = scripted::sent();
  EXPECT_LT(sent.find(setup.shellReturned),
            sent.find(setup.inactivityWarning));
  EXPECT_LT(sent.find(setup.inactivityWarning),
            sent.find(setup.inactivityHangUp));
}

}  // namespace
