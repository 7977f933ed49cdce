// The caller's keys. Three steps between the line and the key readers: the
// cursor report taken out while it is looked for, the bytes kept in order,
// and UTF-8 decoded for a terminal that speaks it. A code page 437 caller
// with nothing kept reads the line directly, as the door always has.
#include "termlib/callerinput.h"

#include "base/cp437.h"
#include "services/services.h"
#include "termlib/state.h"
#include "termlib/status.h"

namespace termlib {

namespace {

constexpr uint8_t kEsc = 0x1B;
// A terminal sends its report in one piece: held bytes wait this many tick
// changes (55 to 110 ms) for their rest before they count as keys.
constexpr int32_t kHoldTicks = 2;

using WatchState = ReportWatch::State;

CallerInput& input() { return lib.callerInput; }

int32_t ticksSince(int32_t tick) {
  int32_t elapsed = services::TICKCOUNT() - tick;
  if (elapsed < 0) elapsed += kClockDayTicks;  // the counter passed midnight
  return elapsed;
}

bool direct() {
  const CallerInput& c = input();
  return c.keys.empty() && c.raw.empty() && c.watch.state == WatchState::off && !lib.callerUtf8;
}

// A byte of the caller's (the report taken out) into keys.
void decode(uint8_t byte) {
  CallerInput& c = input();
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

void decodeKept() {
  CallerInput& c = input();
  while (!c.raw.empty() && c.keys.empty()) {
    decode(c.raw.front());
    c.raw.pop_front();
  }
}

void hold(ReportWatch& w, uint8_t byte) {
  if (w.heldCount == 0) w.heldSince = services::TICKCOUNT();
  w.held[w.heldCount++] = byte;
}

// What was held is no report: it goes on, in order, as the caller's bytes.
void release(ReportWatch& w) {
  for (size_t i = 0; i < w.heldCount; ++i) input().raw.push_back(w.held[i]);
  w.heldCount = 0;
  if (w.state != WatchState::off) w.state = WatchState::ground;
}

bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// One byte from the line: part of a report, or the caller's.
void take(uint8_t byte) {
  ReportWatch& w = input().watch;
  switch (w.state) {
    case WatchState::off:
      input().raw.push_back(byte);
      return;
    case WatchState::ground:
      if (byte != kEsc) {
        input().raw.push_back(byte);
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
  release(w);
  take(byte);
}

// Held bytes whose rest did not come are the caller's; past its end the
// watch stops.
void expireWatch() {
  ReportWatch& w = input().watch;
  if (w.state == WatchState::off) return;
  if (w.heldCount > 0 && ticksSince(w.heldSince) >= kHoldTicks) release(w);
  if (ticksSince(w.since) > w.ticks) {
    release(w);
    w.state = WatchState::off;
  }
}


// Keys taken from the line and not yet handed out are the services' to know
// of: a wait must not sleep over them. (What start-up keeps while it waits
// for the answer is not yet in hand: that wait must sleep.)
void tellServices() { services::setKeysInHand(!input().keys.empty()); }

}  // namespace

bool callerKeyWaiting() {
  if (direct()) return services::COMWAITING() != 0;
  CallerInput& c = input();
  // The usual road of a UTF-8 caller: nothing kept, nothing watched; the
  // line's bytes are decoded as they are read.
  if (c.keys.empty() && c.raw.empty() && c.watch.state == WatchState::off) {
    while (c.keys.empty() && services::COMWAITING() != 0) decode(static_cast<uint8_t>(services::COMREAD()));
    tellServices();
    return !c.keys.empty();
  }
  for (;;) {
    decodeKept();
    if (!c.keys.empty()) break;
    if (services::COMWAITING() == 0) {
      expireWatch();
      decodeKept();
      break;
    }
    take(static_cast<uint8_t>(services::COMREAD()));
  }
  tellServices();
  return !c.keys.empty();
}

uint8_t readCallerKey() {
  if (direct()) return static_cast<uint8_t>(services::COMREAD());
  if (!callerKeyWaiting()) return 0;
  CallerInput& c = input();
  const uint8_t key = c.keys.front();
  c.keys.pop_front();
  tellServices();
  return key;
}

void discardCallerKeys() {
  services::COMPURGE();
  CallerInput& c = input();
  c.raw.clear();
  c.keys.clear();
  c.utf8.reset();
  c.watch.heldCount = 0;
  if (c.watch.state != WatchState::off) c.watch.state = WatchState::ground;
  tellServices();
}

void watchForCursorReport(int32_t ticks) {
  ReportWatch& w = input().watch;
  w = ReportWatch{};
  w.state = WatchState::ground;
  w.since = services::TICKCOUNT();
  w.ticks = ticks;
}

bool cursorReported(CursorReport& at) {
  CallerInput& c = input();
  while (!c.watch.reported && c.raw.size() < kTypeAhead && services::COMWAITING() != 0)
    take(static_cast<uint8_t>(services::COMREAD()));
  if (!c.watch.reported) expireWatch();
  if (!c.watch.reported) return false;
  at = c.watch.value;
  return true;
}

bool typeAheadFull() { return input().raw.size() >= kTypeAhead; }

}  // namespace termlib
