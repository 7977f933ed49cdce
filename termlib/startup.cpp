// Library start-up: the set-up copied, the line opened, the clock started,
// the first status line drawn.
#include "termlib/startup.h"

#include <cstdint>
#include <limits>

#include "base/pccolours.h"
#include "services/services.h"
#include "termlib/charset.h"
#include "termlib/codes.h"
#include "termlib/emulator.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/status.h"

namespace termlib {

namespace {

const std::string kEsc = "\x1b";

// The ANSI colour codes, indexed by PC colour.
void buildColourCodes(Library& lib) {
  lib.ansiReset = kEsc + "[0m";
  lib.ansiBold = kEsc + "[1m";
  for (int i = 0; i < 8; ++i) {
    const char digit = static_cast<char>('0' + base::ansiColour(i));
    lib.ansiForeground[i] = kEsc + "[3" + digit + "m";
    lib.ansiBackground[i] = kEsc + "[4" + digit + "m";
  }
}

void buildControlTexts(Library& lib) {
  lib.bell = "\x07";
  lib.lineEnd = "\r\n";
  lib.destructiveBackspace = "\b \b";
  lib.formFeed = "\x0c";
}

// Eight data bits, no parity, one stop bit, the speed as the BBS left it.
void openLine(Library& lib) {
  if (lib.setup.caller) services::COMOPEN(lib.setup.port, 8, 0, 1, 0, lib.setup.flowControl);
  // Sending gives up while the carrier is gone; the key readers watch it.
  services::COMWATCH(1);
}

}  // namespace

void DOORSTART(Library& lib, const CallSetup& setup) {
  clearLocalScreen(lib);
  lib.setup = setup;
  lib.timeWarningHeld = true;

  lib.lastRow = setup.windowRows;
  lib.statusLineOn = setup.statusLine;
  if (lib.lastRow > 24) {
    lib.lastRow = 25;
    lib.statusLineOn = false;
  }
  // A window needs at least one row.
  if (lib.lastRow < 1) lib.lastRow = 1;

  buildColourCodes(lib);
  lib.emulator = Emulator(services::videoMemory(),
                          {.avatar = setup.localAvatar, .windowRows = lib.lastRow});
  buildControlTexts(lib);

  openLine(lib);
  findCallerCharset(lib);  // before the clock: the call's time starts after the question

  STARTCLOCK(lib);
  STATUSUPDATE(lib, 1);
  HOTKEYPOLL(lib);
  CLEARSCREEN(lib);
}

void STARTCLOCK(Library& lib) {
  lib.callStartTick = services::TICKCOUNT();
  // A drop file may grant more minutes than 32 bits of ticks hold: the
  // limit stops at the largest instead of wrapping into an at-once time-up.
  const int64_t limit = static_cast<int64_t>(lib.setup.minutes) * kTicksPerMinute - 18;
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  constexpr int64_t kLeast = std::numeric_limits<int32_t>::min();
  lib.timeLimit = static_cast<int32_t>(limit > kMost ? kMost : limit < kLeast ? kLeast : limit);
}

}  // namespace termlib
