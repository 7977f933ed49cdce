// The question to the caller's terminal: a carriage return, one character
// of three bytes in UTF-8, and a cursor position request. A terminal that
// speaks UTF-8 shows one character and answers column 2; a code page 437
// terminal shows three and answers column 4, as does a UTF-8 terminal
// behind BBS software that translates code page 437 (which therefore goes
// on getting code page 437). What was shown is blanked again; the screen's
// clear follows at once.
#include "termlib/charset.h"

#include <cstdint>
#include <string>

#include "services/services.h"
#include "termlib/callerinput.h"
#include "termlib/library.h"
#include "termlib/status.h"

namespace termlib {

namespace {

// U+2934: E2 A4 B4, three glyphs on a code page 437 terminal and on a
// Latin-1 one (none of them a control there), one column in UTF-8 (not wide
// in any East Asian width).
const std::string kQuestion = "\r\xE2\xA4\xB4\x1b[6n";
const std::string kBlanked = "\r   \r";
constexpr int kUtf8Column = 2;
// The answer is waited for 4 tick changes: 165 to 220 ms. Without it the
// caller is taken as code page 437, as a terminal that cannot answer is.
constexpr int32_t kAnswerTicks = 4;
// An answer later than that is still taken out of the caller's keys for
// about 10 seconds, so it never reaches a prompt.
constexpr int32_t kLateAnswerTicks = 182;

int32_t ticksSince(int32_t tick) {
  int32_t elapsed = services::TICKCOUNT() - tick;
  if (elapsed < 0) elapsed += kClockDayTicks;
  return elapsed;
}

bool askTerminal(Library& lib) {
  services::COMSEND(kQuestion);
  const int32_t asked = services::TICKCOUNT();
  watchForCursorReport(lib, kLateAnswerTicks);
  CursorReport at;
  bool answered = false;
  // Each pass waits for the line or the next tick (in the services); the
  // keys typed meanwhile are kept for the key readers, up to their limit.
  while (!(answered = cursorReported(lib, at))) {
    if (ticksSince(asked) >= kAnswerTicks || typeAheadFull(lib) || services::COMNOCARRIER() != 0) break;
    services::MTRELEASE();
  }
  services::COMSEND(kBlanked);
  return answered && at.column == kUtf8Column;
}

}  // namespace

void findCallerCharset(Library& lib) {
  lib.callerUtf8 = false;
  if (!lib.setup.caller || lib.setup.emulation == Emulation::avatar) return;
  switch (services::charsetSetting()) {
    case services::Charset::utf8: lib.callerUtf8 = true; return;
    case services::Charset::cp437: return;
    case services::Charset::automatic: break;
  }
  if (lib.setup.emulation == Emulation::ansi) lib.callerUtf8 = askTerminal(lib);
}

}  // namespace termlib
