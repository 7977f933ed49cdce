// The caller's keys as the key readers take them: the bytes of the caller's
// line, with those that came while start-up asked the terminal where its
// cursor is kept in order before them, the terminal's answer taken out of
// them, and for a terminal that speaks UTF-8 each character as its code
// page 437 byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/utf8.h"

namespace termlib {

struct Library;

// Bytes start-up keeps for the key readers while it waits for the answer; a
// caller who types or pastes more holds the rest back on the line.
constexpr size_t kTypeAhead = 4096;
// Digits of a row or column in a cursor report; more make it no report.
constexpr int kReportDigits = 5;
// A character code page 437 lacks, or one whose byte there is a control,
// reaches the key readers as the ASCII substitute byte: every reader
// refuses it as it refuses any control byte typed (the line editor takes
// it as no text).
constexpr uint8_t kRefusedCharacter = 0x1A;

// Where a terminal said its cursor is, from 1.
struct CursorReport {
  int row = 0;
  int column = 0;
};

// A cursor report (ESC [ row ; column R) looked for among the caller's bytes.
// The bytes that could still begin one are held; as soon as a byte shows
// they are none, or when the rest does not follow within a tick or two,
// they go on as keys.
struct ReportWatch {
  enum class State : uint8_t { off, ground, escape, row, column };
  State state = State::off;
  int32_t since = 0;  // the tick the watch began
  int32_t ticks = 0;  // how long it lasts
  uint8_t held[2 + 2 * kReportDigits + 1] = {};
  size_t heldCount = 0;
  int32_t heldSince = 0;  // tick of the first held byte
  int digits = 0;
  CursorReport value;
  bool reported = false;
};

struct CallerInput {
  ReportWatch watch;
  std::deque<uint8_t> raw;   // the line's bytes, the report taken out, not yet decoded
  base::Utf8Reader utf8;
  std::deque<uint8_t> keys;  // decoded, not yet taken
};

// Whether a key from the caller waits; reads the line when none does.
bool callerKeyWaiting(Library& lib);
// The next key from the caller; 0 when none waits.
uint8_t readCallerKey(Library& lib);
// Every received key not yet read is thrown away: on the line and here.
void discardCallerKeys(Library& lib);

// Start-up's question. For the next `ticks` ticks the caller's bytes are
// looked through for the terminal's cursor report.
void watchForCursorReport(Library& lib, int32_t ticks);
// Takes in what the line has now, kept for the key readers (up to
// kTypeAhead); true once the report has come, with it in `at`.
bool cursorReported(Library& lib, CursorReport& at);
// Whether start-up has kept as many of the caller's bytes as it keeps.
bool typeAheadFull(Library& lib);

// Ticks from now until the watch changes by itself: held bytes go on as
// keys, or the watch ends (0: at the next look). INT32_MAX while there is no watch.
int32_t ticksToWatchChange(Library& lib);

}  // namespace termlib
