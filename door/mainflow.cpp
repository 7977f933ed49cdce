#include "door/mainflow.h"

#include <cstdint>

#include "config/config.h"
#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/dropfile.h"
#include "door/lockwait.h"
#include "door/log.h"
#include "door/oneliners.h"
#include "door/product.h"
#include "door/wall.h"
#include "services/services.h"
#include "termlib/codes.h"
#include "termlib/keys.h"
#include "termlib/output.h"
#include "termlib/propername.h"
#include "termlib/shutdown.h"
#include "termlib/startup.h"

namespace door {

namespace {

// Local mode is the sysop's alone, on the terminal the door was started in.
// Without one it would run for nobody until the time limit, so it ends at
// once, before anything is logged.
void startLocalMode() {
  if (services::hasSysopTerminal()) return;
  services::consoleText("quilbord: no terminal for local mode (started without a drop file or with /LOCAL)\n");
  services::exitProgram(1);
}

// Where the caller is: on the line a DOOR32.SYS names; on standard input and
// output for port 0, which some BBS software writes for a remote caller; for
// any other port, where the ports file maps it (by default standard input
// and output too).
void handOverCallersLine(const CallState& call) {
  if (call.DROPTYPE == kDoor32Type)
    services::handOverLine(handedLine(call));
  else if (namedPort(call) == 0)
    services::handOverLine(services::HandedLine{});
}

}  // namespace

termlib::CallSetup prepareCall(CallState& call, const std::vector<std::string>& arguments) {
  call.commandLine = commandLineOf(arguments);
  READDROPFILE(call);
  termlib::PROPERNAME(call.USERNAME);
  const termlib::CallSetup setup = callSetup(call);
  // The set-up's answer to whether there is a caller is the one the services
  // are told, before the door opens a descriptor of its own.
  services::expectCaller(setup.caller);
  if (setup.caller)
    handOverCallersLine(call);
  else
    startLocalMode();
  return setup;
}

void logCallStart(const CallState& call, const termlib::CallSetup& setup) {
  LOGLINE(std::string("Quillboard opened, command: ") + (commandLineEmpty(call) ? "Local Mode" : ""));
  LOGLINE("User Name: " + setup.callerName);
}

void runCall(termlib::Library& lib, CallState& call, const termlib::CallSetup& setup,
             const std::string& startNote) {
  // The library opens the caller's line before the call is logged: a caller
  // gone before the door started ends the call there, as a lost carrier,
  // with nothing written.
  termlib::DOORSTART(lib, setup);
  // Another node's lock is waited for with the caller's line and clock watched.
  CallLockWait lockWait{lib};
  OnelinerState oneliners;
  oneliners.lockWait = &lockWait;
  logCallStart(call, setup);
  if (!startNote.empty()) LOGLINE(startNote);

  services::setCursorVisible(true);
  openScreen(lib);

  config::Settings settings;
  WALLSESSION(lib, call, oneliners, settings);
  while (call.REDOWALL) {
    call.REDOWALL = false;
    termlib::CLEARSCREEN(lib);
    WALLSESSION(lib, call, oneliners, settings);
  }

  FINALSCREEN(lib, settings);
  LOGLINE("Debug: Program ended. Returned to BBS.");
  termlib::DOOREXIT(lib);
}

void openScreen(termlib::Library& lib) {
  termlib::CLEARSCREEN(lib);
  termlib::SETCOLOR(lib, 13, 0);
}

void FINALSCREEN(termlib::Library& lib, const config::Settings& set) {
  termlib::SETCOLOR(lib, 12, 0);
  termlib::SENDTEXT(lib, set.pause_string);
  // Only the status tick runs here (GETKEY), no idle timer or hot keys; the
  // time slice goes back between polls until the next of them falls due.
  while (termlib::GETKEY(lib).empty()) termlib::releaseUntilDue(lib);
}

}  // namespace door
