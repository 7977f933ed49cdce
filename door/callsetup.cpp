#include "door/callsetup.h"

#include "door/callstate.h"
#include "door/product.h"
#include "services/services.h"

namespace door {

namespace {

const std::string kLineEnd = "\r\n";
const std::string kFormFeed = "\f";

// The port the library opens, 0 (its local mode) only for the sysop's own
// run. A drop file always means a caller: the port 0 that some BBS software
// writes for a remote caller is the caller on standard input and output,
// which the main flow hands over to the services as such, so the library
// opens a port it does not look at further.
int16_t libraryPort(const CallState& call) {
  return hasCaller(call) && namedPort(call) == 0 ? 1 : namedPort(call);
}

}  // namespace

termlib::CallSetup callSetup(const CallState& call) {
  termlib::CallSetup s;
  s.caller = hasCaller(call);
  s.port = libraryPort(call);
  s.emulation = termlib::emulationFromNumber(services::TEXTTOLONG(call.EMULCODE));
  s.minutes = services::TEXTTOLONG(call.MINUTESTEXT);
  // The sysop's trial run, started with nothing on the command line, names
  // no caller on the status line; "/LOCAL" keeps the drop file's name.
  s.callerName = commandLineEmpty(call) ? "Local User" : call.USERNAME;
  s.connection = call.BAUDTEXT;
  s.localConnection = "Local Mode";
  s.flowControl = 2;  // RTS/CTS

  s.chatEntered = kFormFeed + kLineEnd + kLineEnd + "Sysop Chat Mode Entered...";
  s.chatHint = "\xFE ESC to End Chat Mode" + kLineEnd;
  s.chatGreeting = kLineEnd + "Hello " + call.USERNAME + ", this is the Sysop." + kLineEnd;
  // The chat colour codes stay empty: neither side's typing changes the colour.
  s.chatEnded = kLineEnd + kLineEnd + "Sysop Chat Mode Ended." + kLineEnd;
  s.inactivityWarning = kLineEnd + kLineEnd + "**** Warning - User inactivity timeout in 30 seconds.";
  s.inactivityHangUp = kLineEnd + "**** User inactivity timeout, Hanging Up...";
  s.hangingUp = " Hanging Up...";
  s.carrierLost = "No Carrier, Communication Lost.";
  s.returningToBbs = "  Returning to BBS...";
  s.timeUpMarker = "Exceeded  ";
  s.timeUpNotice =
      kLineEnd + kLineEnd + "**** Time Limit Exceeded. Call Back Tomorrow ****" + kLineEnd + kLineEnd;
  s.statusTitle = statusTitleText();
  s.pausedField = " Paused   ";
  s.shellNotice = kLineEnd + "The Sysop has shelled to DOS...";
  s.shellHeading = "Sysop DOS Shell Function:" + kLineEnd + kLineEnd + "Type EXIT to return to door";
  s.shellReturned = kLineEnd + "The Sysop has Returned from DOS, Thanks for Waiting!";
  s.lowTimeWarning = kLineEnd + "**** Warning: Less than 2 minutes remaining this call." + kLineEnd;
  s.minutesSuffix = " min. ";

  s.hangUpTicks = 55;        // about three seconds
  s.inactivitySeconds = 120;
  s.carrierLostTicks = 18;   // about a second
  s.lowTimeSeconds = 120;

  s.windowRows = 23;
  s.statusColour = kStatusAttribute;
  s.shellRow = 5;
  s.connectionColumn = 42;

  s.watchCarrier = true;
  s.minutesShown = true;
  s.exitKeys = true;
  s.timeKeys = true;
  s.statusLine = true;
  s.localAvatar = true;
  s.releaseTimeSlices = true;
  return s;
}

std::string statusTitleText() {
  const std::string title = product.PRODUCTNAME + " v" + product.VERSIONTEXT;
  const size_t pad = title.size() < 80 ? (80 - title.size()) / 2 : 0;
  return std::string(pad, ' ') + title;
}

}  // namespace door
