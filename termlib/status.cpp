// The status rows below the text window and the caller's clock. The tick runs
// after every text, so it stays small: one clock read, one division, one
// direct write.
#include "termlib/status.h"

#include <algorithm>
#include <cstdint>

#include "services/services.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/shutdown.h"

namespace termlib {

namespace {

constexpr int16_t kTimeRow = 25, kTimeColumn = 72;
constexpr int16_t kNameRow = 25, kNameColumn = 2;
constexpr int16_t kBannerRow = 24;
constexpr int16_t kMarkerColumn = 70;

// The text window's rows as start-up settled them (the set-up's, capped).
int16_t windowRows(Library& lib) { return lib.lastRow; }

bool statusOn(Library& lib) { return lib.statusLineOn; }
uint8_t statusColor(Library& lib) { return lib.setup.statusColour; }

// (seconds left div 60) + 1, a blank before non-negative numbers, then the suffix.
std::string minutesField(Library& lib, int32_t secondsLeft) {
  const int32_t minutes = secondsLeft / 60 + 1;
  std::string field = minutes < 0 ? "" : " ";
  field += std::to_string(minutes);
  field += lib.setup.minutesSuffix;
  return field;
}

// Ticks to seconds at 18.2 ticks a second, rounded half away from zero; in
// whole numbers, so the door needs no maths library (one less to load at start).
int32_t secondsLeftAt(const Library& lib, int32_t elapsed) {
  const int64_t tenths = (static_cast<int64_t>(lib.timeLimit) - elapsed) * 10;
  return static_cast<int32_t>(tenths >= 0 ? (tenths + 91) / 182 : -((-tenths + 91) / 182));
}

int32_t secondsLeftNow(Library& lib) { return secondsLeftAt(lib, elapsedTicks(lib)); }

bool minutesShown(Library& lib) { return statusOn(lib) && lib.setup.minutesShown && !lib.clockPaused; }

void tick(Library& lib) {
  const int32_t secondsLeft = secondsLeftNow(lib);

  if (statusOn(lib)) {
    if (minutesShown(lib)) {
      services::VIDEOWRITE(minutesField(lib, secondsLeft), kTimeRow, kTimeColumn, statusColor(lib));
    } else {
      services::VIDEOWRITE(lib.setup.pausedField, kTimeRow, kTimeColumn, statusColor(lib));
    }
  }

  if (secondsLeft < -1) TIMEUP(lib);  // as timeUsedUp() tells

  const int16_t warnBelow = lib.setup.lowTimeSeconds;
  if (warnBelow > 0 && secondsLeft < warnBelow && !lib.timeWarned && !lib.timeWarningHeld) {
    SENDBELL(lib);
    SENDDIRECT(lib, lib.lineEnd + lib.setup.lowTimeWarning + lib.lineEnd);
    lib.timeWarned = true;
  }
}

void redraw(Library& lib) {
  if (!statusOn(lib)) return;
  CLEARSTATUS(lib);
  services::VIDEOWRITE(lib.setup.callerName, kNameRow, kNameColumn, statusColor(lib));
  const std::string& connection = lib.setup.caller ? lib.setup.connection : lib.setup.localConnection;
  services::VIDEOWRITE(connection, kNameRow, lib.setup.connectionColumn, statusColor(lib));
  if (windowRows(lib) < 24)
    services::VIDEOWRITE(lib.setup.statusTitle, kBannerRow, 1, statusColor(lib));
  tick(lib);
}

}  // namespace

int32_t elapsedTicks(Library& lib) {
  int32_t now = services::TICKCOUNT();
  if (now < lib.callStartTick) now += kClockDayTicks;  // the counter passed midnight
  return now - lib.callStartTick;
}

void STATUSUPDATE(Library& lib, int16_t mode) {
  if (mode == 1) {
    redraw(lib);
  } else if (mode == 0) {
    tick(lib);
  }
}

void CLEARSTATUS(Library& lib) {
  if (!statusOn(lib)) return;
  const std::string blanks(80, ' ');
  const int first = windowRows(lib) < 0 ? 1 : windowRows(lib) + 1;
  for (int row = first; row <= 25; ++row)
    services::VIDEOWRITE(blanks, static_cast<int16_t>(row), 1, statusColor(lib));
}

// Notices are centred on row 25; one of 79 or 80 characters would centre on
// column 0 (the end of row 24), so the column is at least 1 and the text stops
// at the row's end.
void STATUSNOTICE(Library& lib, const std::string& text) {
  services::VIDEOWRITE(std::string(80, ' '), 25, 1, statusColor(lib));
  const int length = text.size() > 80 ? 80 : static_cast<int>(text.size());
  int column = (80 - length) / 2;
  if (column < 1) column = 1;
  services::VIDEOWRITE(text.substr(0, static_cast<size_t>(81 - column)), 25,
                       static_cast<int16_t>(column), statusColor(lib));
}

void TIMEUP(Library& lib) {
  services::VIDEOWRITE(lib.setup.timeUpMarker, static_cast<int16_t>(windowRows(lib) + 1),
                       kMarkerColumn, statusColor(lib));
  SENDBELL(lib);
  SENDDIRECT(lib, lib.setup.timeUpNotice);
  HANGUP(lib);
  DOOREXIT(lib);
}

bool timeUsedUp(Library& lib) { return secondsLeftNow(lib) < -1; }

int32_t ticksToStatusChange(Library& lib) {
  const int32_t now = elapsedTicks(lib);
  const int32_t seconds = secondsLeftAt(lib, now);
  // The seconds left only fall: the next change is the first tick at which
  // they drop below the nearest of these. A held warning comes at the next
  // key read, which no time brings.
  const int16_t warnBelow = lib.setup.lowTimeSeconds;
  int32_t below = -1;  // the time is up
  if (warnBelow > 0 && !lib.timeWarned && !lib.timeWarningHeld) below = std::max<int32_t>(below, warnBelow);
  if (minutesShown(lib) && services::hasSysopTerminal() && seconds >= 0) below = std::max(below, seconds / 60 * 60);
  if (seconds < below) return 0;
  if (secondsLeftAt(lib, now + kLongestRest) >= below) return kLongestRest;
  int32_t before = now, at = now + kLongestRest;  // secondsLeftAt: >= below at before, < below at at
  while (at - before > 1) {
    const int32_t middle = before + (at - before) / 2;
    (secondsLeftAt(lib, middle) < below ? at : before) = middle;
  }
  return at - now;
}

int minutesOnStatusLine(Library& lib) { return lib.clockPaused ? lib.savedMinutes : secondsLeftNow(lib) / 60 + 1; }

int16_t MINUTESLEFT(Library& lib) {
  tick(lib);
  const int32_t limit = lib.setup.minutes;
  return static_cast<int16_t>(limit - elapsedTicks(lib) / kTicksPerMinute);
}

void PAUSECLOCK(Library& lib) {
  lib.savedMinutes = MINUTESLEFT(lib);
  lib.clockPaused = true;
}

void RESUMECLOCK(Library& lib) {
  SETTIMELEFT(lib, lib.savedMinutes);
  lib.clockPaused = false;
}

void SETTIMELEFT(Library& lib, int16_t minutes) {
  lib.timeLimit = static_cast<int32_t>(minutes) * kTicksPerMinute + elapsedTicks(lib);
  tick(lib);
}

}  // namespace termlib
