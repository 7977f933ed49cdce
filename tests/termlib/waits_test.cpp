// A waiting door sleeps until its next deadline instead of looking at every
// tick. Each case runs twice on the same script: once with every release
// lasting a tick (a loop that looks at every tick, as the door always did),
// once with releases that go straight to the deadline the library names.
// What the caller and the sysop are shown, and the tick of each, must be the
// same; the second run must need far fewer releases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/callerinput.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/status.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

constexpr int32_t kBiosDay = services::kTicksPerDay;
constexpr int32_t kMinute = 1'092;

// A loop that polls GETKEY, as the add question and the last pause do.
std::string pollGetKey(termlib::Library& lib) {
  for (;;) {
    std::string key = termlib::GETKEY(lib);
    if (!key.empty()) return key;
    termlib::releaseUntilDue(lib);
  }
}

struct WaitCase {
  const char* name;
  int32_t startTick;          // the clock when the library starts
  int32_t minutes;            // the caller's minutes
  int16_t inactivitySeconds;  // idle time before the hang-up
  bool sysopTerminal;         // a sysop's screen shows the status line
  // What comes during the wait, set up once the library has started (ticks
  // from the start), and the wait itself.
  std::function<void(int32_t begin)> script;
  std::function<void()> wait;
};

struct WaitRun {
  int code = -1;
  int32_t endTick = 0;
  std::vector<scripted::Moment> timeline;
  int releases = 0;
};

class Waits : public StartedLibrary {
 protected:
  WaitRun runOnce(const WaitCase& c, bool everyTick) {
    scripted::install(c.startTick);
    scripted::recordTimeline();
    scripted::setSysopTerminal(c.sysopTerminal);
    setup.minutes = c.minutes;
    setup.inactivitySeconds = c.inactivitySeconds;
    start();
    scripted::restEveryTick(everyTick);
    const int32_t begin = scripted::now();
    c.script(begin);
    const int releasesBefore = scripted::releases();
    const size_t shownBefore = scripted::timeline().size();
    WaitRun r;
    r.code = exitCodeOf(c.wait);
    r.endTick = scripted::now() - begin;
    r.timeline.assign(scripted::timeline().begin() + static_cast<long>(shownBefore), scripted::timeline().end());
    for (scripted::Moment& m : r.timeline) m.tick -= begin;
    r.releases = scripted::releases() - releasesBefore;
    return r;
  }
};

TEST_F(Waits, SleepingUntilTheDeadlineShowsEverythingAtTheSameTick) {
  auto nothing = [](int32_t) {};
  auto idleWait = [this] { termlib::IDLEWAIT(lib); };
  auto waitKey = [this] { termlib::WAITKEY(lib); };
  auto getKeyLoop = [this] { pollGetKey(lib); };
  const WaitCase cases[] = {
      // The idle timer's warning and hang-up, the pause before it, DTR.
      {"idle wait, headless, no key", 655'200, 30, 120, false, nothing, idleWait},
      {"idle wait, sysop's screen, no key", 655'200, 30, 120, true, nothing, idleWait},
      {"idle wait, a key after the warning", 655'203, 30, 120, true,
       [](int32_t begin) { scripted::callerBytes("k", begin + 95 * 18 + 7); }, waitKey},
      // The low-time warning and the end of the time inside the idle wait.
      {"idle wait, time runs out", 655'211, 3, 600, true, nothing, idleWait},
      {"idle wait, time runs out, headless", 655'211, 3, 600, false, nothing, idleWait},
      // Where only the status tick runs.
      {"GETKEY loop, time runs out", 655'200, 4, 120, true, nothing, getKeyLoop},
      {"GETKEY loop, headless, a key at the end", 655'201, 30, 120, false,
       [](int32_t begin) { scripted::callerBytes("x", begin + 17 * kMinute + 5); }, getKeyLoop},
      {"GETKEY loop, the carrier drops", 655'200, 30, 120, false,
       [](int32_t begin) { scripted::dropCarrier(begin + 4 * kMinute + 3); }, getKeyLoop},
      {"idle wait, the carrier drops", 655'200, 30, 120, true,
       [](int32_t begin) { scripted::dropCarrier(begin + 50 * 18 + 1); }, idleWait},
      // Midnight: the counter starts again under both clocks.
      {"idle wait across midnight", kBiosDay - 40 * 18 - 5, 30, 120, true, nothing, idleWait},
      {"GETKEY loop across midnight, time runs out", kBiosDay - 2 * kMinute - 9, 5, 120, true, nothing,
       getKeyLoop},
      // The sysop's keys: a minute given, then the wait goes on.
      {"idle wait, Alt-= then silence", 655'200, 3, 600, true,
       [](int32_t begin) { scripted::altKey(131, begin + 40); }, idleWait},
      // A caller's lone Esc held by the watch for the terminal's answer goes
      // on as a key two ticks later.
      {"the report watch lets a held Esc go", 655'200, 30, 120, false,
       [this](int32_t begin) {
         termlib::watchForCursorReport(lib, 182);
         scripted::callerBytes("\x1b", begin + 30);
       },
       waitKey},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WaitRun everyTick = runOnce(c, true);
    const WaitRun sleeping = runOnce(c, false);
    EXPECT_EQ(sleeping.code, everyTick.code);
    EXPECT_EQ(sleeping.endTick, everyTick.endTick);
    ASSERT_EQ(sleeping.timeline.size(), everyTick.timeline.size());
    for (size_t i = 0; i < everyTick.timeline.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sleeping.timeline[i].tick, everyTick.timeline[i].tick);
      EXPECT_EQ(sleeping.timeline[i].what, everyTick.timeline[i].what);
    }
    // A wake-up for each thing that happens, not one for each tick.
    EXPECT_LT(sleeping.releases * 10, everyTick.releases);
  }
}

// How often a headless door wakes at the add question: the inactivity steps
// only; with a sysop's screen also each minute of the status line.
TEST_F(Waits, AHeadlessWaitWakesOnlyForItsDeadlines) {
  const struct {
    bool sysopTerminal;
    int mostReleases;
  } cases[] = {{false, 4}, {true, 4 + 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sysopTerminal);
    scripted::install();
    scripted::setSysopTerminal(c.sysopTerminal);
    setup.inactivitySeconds = 120;
    start();
    const int before = scripted::releases();
    EXPECT_EQ(exitCodeOf([this] { termlib::IDLEWAIT(lib); }), 0);  // hung up after 121 units of silence
    EXPECT_LE(scripted::releases() - before, c.mostReleases);
  }
}

// The deadline the status tick names: the first tick at which it does
// anything new, never later.
TEST_F(Waits, TheStatusTickNamesTheTickOfItsNextChange) {
  const struct {
    const char* name;
    bool sysopTerminal;
    int32_t secondsIn;  // how far into a 30-minute call
  } cases[] = {
      {"headless: only the low-time warning", false, 0},
      {"sysop's screen: the next minute", true, 0},
      {"sysop's screen, a minute's last second", true, 59},
      {"headless past the warning: the end", false, 29 * 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::install();
    scripted::setSysopTerminal(c.sysopTerminal);
    start();
    scripted::advance(c.secondsIn * 182 / 10);
    lib.timeWarningHeld = false;
    termlib::STATUSUPDATE(lib, 0);
    const int32_t ticks = termlib::ticksToStatusChange(lib);
    ASSERT_GE(ticks, 1);
    const std::string sent = scripted::sent();
    const std::string field = scripted::row(25).substr(71);
    // Nothing changes on the ticks before it ...
    for (int32_t i = 1; i < ticks; ++i) {
      scripted::advance(1);
      termlib::STATUSUPDATE(lib, 0);
    }
    EXPECT_EQ(scripted::sent(), sent);
    if (c.sysopTerminal) {
      EXPECT_EQ(scripted::row(25).substr(71), field);
    }
    // ... and something does on it.
    scripted::advance(1);
    const int code = exitCodeOf([this] { termlib::STATUSUPDATE(lib, 0); });
    EXPECT_TRUE(code >= 0 || scripted::sent() != sent || scripted::row(25).substr(71) != field);
  }
}

}  // namespace
