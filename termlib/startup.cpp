// Library start-up: the tables copied, the screen, the port and the clock
// set up, the first status line drawn.
#include "termlib/startup.h"

#include <cstdint>
#include <limits>

#include "services/services.h"
#include "termlib/charset.h"
#include "termlib/codes.h"
#include "termlib/emulator.h"
#include "termlib/keys.h"
#include "termlib/output.h"
#include "termlib/status.h"

namespace termlib {

namespace {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kFossilSignature = 0x1954;
constexpr int16_t kDesqviewCode = 2;
const std::string kEsc = "\x1b";

// ANSI colour codes in PC colour order (PC blue is ANSI 4, PC red ANSI 1, ...).
void buildColourCodes() {
  static constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  lib.ansiReset = kEsc + "[0m";
  lib.ansiBold = kEsc + "[1m";
  for (int i = 0; i < 8; ++i) {
    lib.ansiForeground[i] = kEsc + "[3" + kAnsiDigit[i] + "m";
    lib.ansiBackground[i] = kEsc + "[4" + kAnsiDigit[i] + "m";
  }
}

void buildControlTexts() {
  lib.bell = "\x07";
  lib.lineEnd = "\r\n";
  lib.destructiveBackspace = "\b \b";
  lib.formFeed = "\x0c";
}

// DESQview's own video buffer when it runs and time slices are given back;
// else the adapter's text memory.
void chooseVideo() {
  lib.monochrome = false;
  const services::Registers version = dosCall(0x2B01, 0x4445, 0x5351);
  const bool desqview = version.bx >= 0x0200 || version.bx == 0x0002;
  if (desqview && lib.multitasker == kDesqviewCode && lib.param[kitparam::releaseTimeSlices] == 1) {
    lib.videoSegment = dosCall(0x2B02).dx;
    lib.desqview = true;
  } else if (services::VIDEOTYPE() < 3) {
    lib.videoSegment = kMonochromeSegment;
    lib.monochrome = true;
  } else {
    lib.videoSegment = kColourSegment;
  }
  services::VIDEOSEGMENT(lib.videoSegment);
}

bool fossilAnswers() {
  services::Registers in, out;
  in.ax = 0x0400;
  in.dx = 0xFFFF;
  services::CALLINT(0x14, in, out);
  return out.ax == kFossilSignature;
}

void openPort(int16_t portMode, int16_t flowControl, int16_t& irq) {
  switch (portMode) {
    case 1:  // the line directly
      services::COMOPEN(lib.portNumber, irq, 8, 0, 1, 0, flowControl, 0);
      lib.portState = 0;
      break;
    case 0:  // through the FOSSIL driver
      services::COMOPEN(lib.portNumber, irq, 8, 0, 1, 0, flowControl, 1);
      lib.msg[kitmessage::connection] += " (Fossil)";
      lib.portState = 1;
      break;
    default:  // no line at all
      services::COMOPEN(0, irq, 8, 0, 1, 0, flowControl, 0);
      lib.portState = -1;
      break;
  }
  // Sending gives up while the carrier is gone; the key readers watch it.
  services::COMWATCH(1);
}

}  // namespace

services::Registers dosCall(uint16_t ax, uint16_t cx, uint16_t dx) {
  services::Registers in, out;
  in.ax = ax;
  in.cx = cx;
  in.dx = dx;
  services::CALLINT(0x21, in, out);
  return out;
}

void DOORSTART(const KitMessages& messages, const KitParams& params, int16_t& portMode,
               int16_t& flowControl, int16_t& irq) {
  clearLocalScreen();
  lib.msg = messages;
  lib.param = params;
  lib.timeWarningHeld = true;

  lib.lastRow = lib.param[kitparam::windowRows];
  if (lib.lastRow > 24) {
    lib.lastRow = 25;
    lib.param[kitparam::statusLine] = 0;
  }
  // A window needs at least one row.
  if (lib.lastRow < 1) lib.lastRow = 1;

  buildColourCodes();
  lib.multitasker = services::MTDETECT();
  chooseVideo();
  EMULATORINIT();
  buildControlTexts();

  lib.inactivityTimeout = lib.param[kitparam::inactivitySeconds];
  lib.portNumber = static_cast<int16_t>(services::TEXTTOLONG(lib.msg[kitmessage::portNumber]));
  lib.emulation = static_cast<int16_t>(services::TEXTTOLONG(lib.msg[kitmessage::emulation]));
  lib.avatarOn = lib.param[kitparam::localAvatar];

  lib.localMode = lib.portNumber == 0;
  if (lib.localMode) portMode = -1;

  if (portMode == 0 && !lib.localMode) {
    const bool fossil = fossilAnswers();
    clearLocalScreen();
    if (!fossil) portMode = 1;
  }
  openPort(portMode, flowControl, irq);
  findCallerCharset();  // before the clock: the call's time starts after the question

  STARTCLOCK();
  STATUSUPDATE(1);
  HOTKEYPOLL();
  CLEARSCREEN();
}

void STARTCLOCK() {
  lib.callStartTick = services::TICKCOUNT();
  // A drop file may grant more minutes than 32 bits of ticks hold: the
  // limit stops at the largest instead of wrapping into an at-once time-up.
  const int64_t minutes = services::TEXTTOLONG(lib.msg[kitmessage::minutes]);
  const int64_t limit = minutes * kTicksPerMinute - 18;
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  constexpr int64_t kLeast = std::numeric_limits<int32_t>::min();
  lib.timeLimit = static_cast<int32_t>(limit > kMost ? kMost : limit < kLeast ? kLeast : limit);
}

int16_t DOSDCPROBE() {
  // DOS service DCh is asked as on the PC, but its answer is not trusted to
  // switch off the time-slice release: without the release every wait would
  // spin. The door therefore always gives time slices back.
  dosCall(0xDC00);
  return 0;
}

}  // namespace termlib
