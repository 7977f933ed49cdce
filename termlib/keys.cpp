// Keys from both sides, the idle wait with its inactivity timer, and the
// sysop's hot keys. Nothing here waits on its own: every wait is a loop of
// polls through the services, so the scripted machine can drive it.
#include "termlib/keys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/keydecoder.h"
#include "services/services.h"
#include "termlib/callerinput.h"
#include "termlib/chat.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/shell.h"
#include "termlib/shutdown.h"
#include "termlib/status.h"

namespace termlib {

namespace {

constexpr int32_t kTicksPerUnit = 18;          // the idle timer counts 18 ticks as a second
// A day in idle units, rounded (87,390.67 to 87,391): truncated, a wait
// across midnight would come out 20 ticks short of the clock's real day
// instead of within the 8 by which the day length differs from it.
constexpr int32_t kUnitsPerDay = (kClockDayTicks + kTicksPerUnit / 2) / kTicksPerUnit;
constexpr int32_t kTicksPerAdjustment = 1'080; // what Alt-minus and Alt-= move the clock by
constexpr int32_t kWarningLead = 30;           // the warning comes this many units before the end
constexpr int16_t kHangupPause = 54;           // ticks between the notice and the hang-up

int32_t unitsNow() { return services::TICKCOUNT() / kTicksPerUnit; }

// Ticks from now until the idle timer's next step (0: due now): the
// warning, unless given, then the hang-up. Counted as IDLEWAIT counts, across midnight.
int32_t ticksToIdleStep(Library& lib, bool warned) {
  int32_t now = services::TICKCOUNT();
  if (now / kTicksPerUnit < lib.idleStart) now += kUnitsPerDay * kTicksPerUnit;
  const int32_t limit = warned ? lib.setup.inactivitySeconds : lib.setup.inactivitySeconds - kWarningLead;
  // The step comes in the first unit past the limit.
  const int64_t at = (static_cast<int64_t>(lib.idleStart) + limit + 1) * kTicksPerUnit;
  const int64_t left = at - now;
  return left < 0 ? 0 : left > kLongestRest ? kLongestRest : static_cast<int32_t>(left);
}

// The time slice given back until input comes or the soonest of the
// deadlines falls; the tick count is read before they are worked out, so
// the wait can only end early, never late.
void releaseFrom(Library& lib, int32_t from, int32_t ticks) {
  services::releaseUntil(from, std::min(ticks, ticksToWatchChange(lib)));
}

bool timeKeysAllowed(Library& lib) {
  return lib.setup.timeKeys && lib.setup.minutesShown && !lib.clockPaused;
}

// The caller gains a minute by the call start moving forward, but never past
// the clock: a start ahead of the clock reads as a call begun before midnight
// with a whole day used up. The part the clock does not allow (in the call's
// first minute) goes on the time limit instead; either way the time left
// grows by the same ticks. Past midnight the start may stand above a day's
// ticks; the elapsed time still reads right, as the clock stays below it.
void giveMinute(Library& lib) {
  const int32_t moved = std::clamp(elapsedTicks(lib), int32_t{0}, kTicksPerAdjustment);
  lib.callStartTick += moved;
  const int32_t rest = kTicksPerAdjustment - moved;
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  lib.timeLimit = lib.timeLimit > kMost - rest ? kMost : lib.timeLimit + rest;
}

// ---- the sysop's hot keys; each action checks whether it is allowed now ----

void backToBbs(Library& lib) {  // Alt-R and Alt-X
  if (lib.setup.exitKeys) DOOREXIT(lib);
}

[[noreturn]] void hangUpAndExit(Library& lib) {
  HANGUP(lib);
  DOOREXIT(lib);
}

void loseMinute(Library& lib) {  // the caller loses a minute
  if (timeKeysAllowed(lib)) {
    lib.idleStart = unitsNow();
    lib.callStartTick -= kTicksPerAdjustment;
  }
}

void gainMinute(Library& lib) {  // the caller gains one
  if (timeKeysAllowed(lib)) {
    RESETIDLE(lib);
    giveMinute(lib);
  }
}

void chatUnlessRunning(Library& lib) {
  RESETIDLE(lib);
  if (!lib.chatRunning) SYSOPCHAT(lib);
}

struct HotKey {
  int16_t code;  // as the keyboard reads it: minus the Alt combination's scan code
  void (*run)(Library& lib);
};

constexpr HotKey hotKey(char key, void (*run)(Library& lib)) {
  return {static_cast<int16_t>(-base::altScanCode(static_cast<uint8_t>(key))), run};
}

constexpr HotKey kHotKeys[] = {
    hotKey('r', backToBbs),
    hotKey('x', backToBbs),
    hotKey('h', hangUpAndExit),
    hotKey('j', sysopShell),  // the idle timer keeps running
    hotKey('-', loseMinute),
    hotKey('=', gainMinute),
    hotKey('c', chatUnlessRunning),
};

// Any other key read while Alt is held is dropped.
void runHotKey(Library& lib, int16_t code) {
  for (const HotKey& key : kHotKeys)
    if (key.code == code) {
      key.run(lib);
      return;
    }
}

}  // namespace

bool carrierGone(Library& lib) {
  return lib.setup.watchCarrier && services::COMNOCARRIER() != 0;
}

std::string readLocalKey() { return base::keyText(services::KBDREAD()); }

std::string GETKEY(Library& lib) {
  lib.timeWarningHeld = false;
  STATUSUPDATE(lib, 0);
  std::string key = readLocalKey();
  if (!key.empty()) return key;
  // The keys a caller sent before hanging up are answered first, whether the
  // line's end was read with them or later: the received buffer bounds them.
  if (lib.setup.caller && callerKeyWaiting(lib))
    return std::string(1, static_cast<char>(readCallerKey(lib)));
  // A caller who drops at a question that polls here must not hold the node.
  if (carrierGone(lib)) LOSTCARRIER(lib);
  return {};
}

std::string WAITKEY(Library& lib) {
  lib.timeWarningHeld = false;
  STATUSUPDATE(lib, 0);
  for (;;) {
    IDLEWAIT(lib);
    std::string key = GETKEY(lib);
    if (!key.empty()) return key;
  }
}

int16_t KEYREADY(Library& lib) {
  lib.timeWarningHeld = false;
  HOTKEYPOLL(lib);
  const int16_t remote = callerKeyWaiting(lib) ? 1 : 0;
  int16_t local = 0;
  services::KBDWAITING(local);
  return local != 0 ? 1 : remote;
}

int16_t IDLEWAIT(Library& lib) {
  lib.idleStart = unitsNow();
  bool warned = false;
  for (;;) {
    if (const int16_t ready = KEYREADY(lib); ready != 0) return ready;
    if (lib.setup.releaseTimeSlices) {
      const int32_t from = services::TICKCOUNT();
      releaseFrom(lib, from, std::min(ticksToStatusChange(lib), ticksToIdleStep(lib, warned)));
    }
    HOTKEYPOLL(lib);
    lib.idleNow = unitsNow();
    STATUSUPDATE(lib, 0);
    // The tick counter restarts at midnight.
    if (lib.idleNow < lib.idleStart) lib.idleNow += kUnitsPerDay;
    const int32_t idle = lib.idleNow - lib.idleStart;
    if (idle > lib.setup.inactivitySeconds - kWarningLead && !warned) {
      SENDBELL(lib);
      SENDLINE(lib, lib.setup.inactivityWarning);
      warned = true;
    }
    if (idle > lib.setup.inactivitySeconds) {
      SENDLINE(lib, lib.setup.inactivityHangUp);
      services::TICKDELAY(kHangupPause);
      HANGUP(lib);
      DOOREXIT(lib);
    }
  }
}

void HOTKEYPOLL(Library& lib) {
  const bool noCarrier = carrierGone(lib);
  // Hot keys are read only while Alt is held, so the key left in the buffer
  // otherwise reaches the next key reader as an ordinary extended key.
  if (services::KBDNOALT() == 0 && !lib.shellActive) runHotKey(lib, services::KBDREAD());
  if (noCarrier) LOSTCARRIER(lib);
}

void releaseUntilDue(Library& lib) {
  const int32_t from = services::TICKCOUNT();
  releaseFrom(lib, from, ticksToStatusChange(lib));
}

void RESETIDLE(Library& lib) { lib.idleNow = lib.idleStart = unitsNow(); }

int16_t FIRSTCODE(const std::string& text) {
  return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

}  // namespace termlib
