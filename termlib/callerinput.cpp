// The caller's keys. Three steps between the line and the key readers: the
// cursor report taken out while it is looked for, the bytes kept in order,
// and UTF-8 decoded for a terminal that speaks it. A code page 437 caller
// with nothing kept reads the line directly, as the door always has.
#include "termlib/callerinput.h"

#include <algorithm>
#include <cstdint>

#include "base/cp437.h"
#include "services/services.h"
#include "termlib/library.h"
#include "termlib/status.h"

namespace termlib {

namespace {

constexpr uint8_t kEsc = 0x1B;
// A terminal sends its report in one piece: held bytes wait this many tick
// changes (55 to 110 ms) for their rest before they count as keys.
constexpr int32_t kHoldTicks = 2;

using WatchState = ReportWatch::State;

CallerInput& input(Library& lib) { return lib.callerInput; }

int32_t ticksSince(int32_t tick) {
  int32_t elapsed = services::TICKCOUNT() - tick;
  if (elapsed < 0) elapsed += kClockDayTicks;  // the counter passed midnight
  return elapsed;
}

bool direct(Library& lib) {
  const CallerInput& c = input(lib);
  return c.keys.empty() && c.raw.empty() && c.watch.state == WatchState::off && !lib.callerUtf8;
}

// A byte of the caller's (the report taken out) into keys.
void decode(Library& lib, uint8_t byte) {
  CallerInput& c = input(lib);
  if (!lib.callerUtf8) {
    c.keys.push_back(byte);
    return;
  }
  char32_t ch = 0;
  if (!c.utf8.feed(byte, ch)) return;  // more to come, or no character at all
  if (ch < 0x80) {
    c.keys.push_back(static_cast<uint8_t>(ch));
    return;
  }
  // The pictures of control bytes (◘ ♪ ← ⌂ ...) stay pictures: typed or
  // pasted, they must not edit or end a line.
  const int code = base::unicodeToCp437(ch);
  c.keys.push_back(code < 32 || code == 127 ? kRefusedCharacter : static_cast<uint8_t>(code));
}

void decodeKept(Library& lib) {
  CallerInput& c = input(lib);
  while (!c.raw.empty() && c.keys.empty()) {
    decode(lib, c.raw.front());
    c.raw.pop_front();
  }
}

void hold(ReportWatch& w, uint8_t byte) {
  if (w.heldCount == 0) w.heldSince = services::TICKCOUNT();
  w.held[w.heldCount++] = byte;
}

// What was held is no report: it goes on, in order, as the caller's bytes.
void release(Library& lib, ReportWatch& w) {
  for (size_t i = 0; i < w.heldCount; ++i) input(lib).raw.push_back(w.held[i]);
  w.heldCount = 0;
  if (w.state != WatchState::off) w.state = WatchState::ground;
}

bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// One byte from the line: part of a report, or the caller's.
void take(Library& lib, uint8_t byte) {
  ReportWatch& w = input(lib).watch;
  switch (w.state) {
    case WatchState::off:
      input(lib).raw.push_back(byte);
      return;
    case WatchState::ground:
      if (byte != kEsc) {
        input(lib).raw.push_back(byte);
        return;
      }
      hold(w, byte);
      w.state = WatchState::escape;
      return;
    case WatchState::escape:
      if (byte != '[') break;
      hold(w, byte);
      w.state = WatchState::row;
      w.digits = 0;
      w.value = {};
      return;
    case WatchState::row:
      if (isDigit(byte) && w.digits < kReportDigits) {
        hold(w, byte);
        w.value.row = w.value.row * 10 + (byte - '0');
        ++w.digits;
        return;
      }
      if (byte != ';' || w.digits == 0) break;
      hold(w, byte);
      w.state = WatchState::column;
      w.digits = 0;
      return;
    case WatchState::column:
      if (isDigit(byte) && w.digits < kReportDigits) {
        hold(w, byte);
        w.value.column = w.value.column * 10 + (byte - '0');
        ++w.digits;
        return;
      }
      if (byte != 'R' || w.digits == 0) break;
      // The report: taken out, and the watch is over.
      w.heldCount = 0;
      w.reported = true;
      w.state = WatchState::off;
      return;
  }
  // Not a report after all: the held bytes go on, and this one is read afresh.
  release(lib, w);
  take(lib, byte);
}

// Held bytes whose rest did not come are the caller's; past its end the
// watch stops.
void expireWatch(Library& lib) {
  ReportWatch& w = input(lib).watch;
  if (w.state == WatchState::off) return;
  if (w.heldCount > 0 && ticksSince(w.heldSince) >= kHoldTicks) release(lib, w);
  if (ticksSince(w.since) > w.ticks) {
    release(lib, w);
    w.state = WatchState::off;
  }
}


// Keys taken from the line and not yet handed out are the services' to know
// of: a wait must not sleep over them. (What start-up keeps while it waits
// for the answer is not yet in hand: that wait must sleep.)
void tellServices(Library& lib) { services::setKeysInHand(!input(lib).keys.empty()); }

}  // namespace

bool callerKeyWaiting(Library& lib) {
  if (direct(lib)) return services::COMWAITING() != 0;
  CallerInput& c = input(lib);
  // The usual road of a UTF-8 caller: nothing kept, nothing watched; the
  // line's bytes are decoded as they are read.
  if (c.keys.empty() && c.raw.empty() && c.watch.state == WatchState::off) {
    while (c.keys.empty() && services::COMWAITING() != 0) decode(lib, static_cast<uint8_t>(services::COMREAD()));
    tellServices(lib);
    return !c.keys.empty();
  }
  for (;;) {
    decodeKept(lib);
    if (!c.keys.empty()) break;
    if (services::COMWAITING() == 0) {
      expireWatch(lib);
      decodeKept(lib);
      break;
    }
    take(lib, static_cast<uint8_t>(services::COMREAD()));
  }
  tellServices(lib);
  return !c.keys.empty();
}

uint8_t readCallerKey(Library& lib) {
  if (direct(lib)) return static_cast<uint8_t>(services::COMREAD());
  if (!callerKeyWaiting(lib)) return 0;
  CallerInput& c = input(lib);
  const uint8_t key = c.keys.front();
  c.keys.pop_front();
  tellServices(lib);
  return key;
}

void discardCallerKeys(Library& lib) {
  services::COMPURGE();
  CallerInput& c = input(lib);
  c.raw.clear();
  c.keys.clear();
  c.utf8.reset();
  c.watch.heldCount = 0;
  if (c.watch.state != WatchState::off) c.watch.state = WatchState::ground;
  tellServices(lib);
}

void watchForCursorReport(Library& lib, int32_t ticks) {
  ReportWatch& w = input(lib).watch;
  w = ReportWatch{};
  w.state = WatchState::ground;
  w.since = services::TICKCOUNT();
  w.ticks = ticks;
}

bool cursorReported(Library& lib, CursorReport& at) {
  CallerInput& c = input(lib);
  while (!c.watch.reported && c.raw.size() < kTypeAhead && services::COMWAITING() != 0)
    take(lib, static_cast<uint8_t>(services::COMREAD()));
  if (!c.watch.reported) expireWatch(lib);
  if (!c.watch.reported) return false;
  at = c.watch.value;
  return true;
}

bool typeAheadFull(Library& lib) { return input(lib).raw.size() >= kTypeAhead; }

int32_t ticksToWatchChange(Library& lib) {
  const ReportWatch& w = input(lib).watch;
  if (w.state == WatchState::off) return INT32_MAX;
  int32_t left = w.ticks + 1 - ticksSince(w.since);  // expireWatch: past its end
  if (w.heldCount > 0) left = std::min(left, kHoldTicks - ticksSince(w.heldSince));
  return left < 0 ? 0 : left;
}

}  // namespace termlib
