#include "door/wallscreen.h"

#include <cstring>

#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/mainflow.h"
#include "door/product.h"
#include "door/wall.h"
#include "services/offline_machine.h"
#include "termlib/codes.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/startup.h"

namespace door {

namespace {

// The caller the screen is drawn for: ANSI on a line, time to spare.
termlib::CallSetup ansiCaller() {
  CallState call;
  call.COMPORT = "1";
  call.EMULCODE = "1";
  call.MINUTESTEXT = "60";
  termlib::CallSetup setup = callSetup(call);
  setup.caller = true;  // no drop file, but a line all the same
  return setup;
}

}  // namespace

WallScreen drawWallScreen(int picture, const config::Settings& set, const Slots& slots) {
  services::offline::OfflineMachine machine;
  termlib::Library lib;
  termlib::DOORSTART(lib, ansiCaller());

  // From here on, exactly what a call sends for its first wall.
  machine.clearSent();
  openScreen(lib);
  paintWall(lib, picture, set, slots);
  WallScreen screen;
  std::memcpy(screen.cells.data(), services::videoMemory(), screen.cells.size());
  // Whatever a BBS shows after the wall starts below it, in plain grey.
  termlib::SETCOLOR(lib, 7, 0);
  termlib::CURSORTO(lib, kWallRows + 1, 1);
  screen.ansi = machine.sent();
  return screen;
}

}  // namespace door
