#include "door/kittables.h"

#include "door/callstate.h"
#include "door/product.h"

namespace door {

KitTables kit;

namespace {

const std::string kLineEnd = "\r\n";
const std::string kFormFeed = "\f";

// The port the library opens, 0 (its local mode) only for the sysop's own
// run. A drop file always means a caller: the port 0 that some BBS software
// writes for a remote caller is the caller on standard input and output,
// which the main flow hands over to the services as such, so the library
// opens a port it does not look at further.
std::string libraryPort() { return hasCaller() && namedPort() == 0 ? "1" : call.COMPORT; }

}  // namespace

void buildKitTables(int16_t dosdcProbe) {
  namespace km = termlib::kitmessage;
  namespace kp = termlib::kitparam;
  auto& m = kit.msg;
  m = {};
  m[km::chatEntered] = kFormFeed + kLineEnd + kLineEnd + "Sysop Chat Mode Entered...";
  m[km::chatHint] = "\xFE ESC to End Chat Mode" + kLineEnd;
  m[km::chatGreeting] = kLineEnd + "Hello " + call.USERNAME + ", this is the Sysop." + kLineEnd;
  // The chat colour codes stay empty: neither side's typing changes the colour.
  m[km::chatEnded] = kLineEnd + kLineEnd + "Sysop Chat Mode Ended." + kLineEnd;
  m[km::inactivityWarning] =
      kLineEnd + kLineEnd + "**** Warning - User inactivity timeout in 30 seconds.";
  m[km::inactivityHangUp] = kLineEnd + "**** User inactivity timeout, Hanging Up...";
  // 9-13, 16, 20-23: read by nothing. The status title is set by the main flow.
  m[km::hangingUp] = " Hanging Up...";
  m[km::carrierLost] = "No Carrier, Communication Lost.";
  m[km::returningToBbs] = "  Returning to BBS...";
  m[km::timeUpMarker] = "Exceeded  ";
  m[km::timeUpNotice] = kLineEnd + kLineEnd + "**** Time Limit Exceeded. Call Back Tomorrow ****" +
                        kLineEnd + kLineEnd;
  m[km::pausedField] = " Paused   ";
  m[km::shellNotice] = kLineEnd + "The Sysop has shelled to DOS...";
  m[km::shellHeading] =
      "Sysop DOS Shell Function:" + kLineEnd + kLineEnd + "Type EXIT to return to door";
  m[km::shellReturned] = kLineEnd + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[km::lowTimeWarning] =
      kLineEnd + "**** Warning: Less than 2 minutes remaining this call." + kLineEnd;
  m[km::callerName] = call.USERNAME;
  m[km::location] = call.LOCATION;
  m[km::connection] = call.BAUDTEXT;
  m[km::portNumber] = libraryPort();
  m[km::emulation] = call.EMULCODE;
  m[km::minutes] = call.MINUTESTEXT;
  m[km::localConnection] = "Local Mode";
  m[km::minutesSuffix] = " min. ";

  auto& p = kit.param;
  p = {};
  p[kp::hangUpTicks] = 55;
  p[2] = 15;  // read by nothing, as are 5, 10, 15 and 16
  p[kp::inactivitySeconds] = 120;
  p[kp::carrierLostTicks] = 18;
  p[5] = 72;
  p[kp::windowRows] = 23;
  p[kp::watchCarrier] = 1;
  // The status colour is set by the main flow.
  p[kp::minutesShown] = 1;
  p[10] = 0;
  p[kp::shellRow] = 5;
  p[kp::exitKeys] = 1;
  p[kp::lowTimeSeconds] = 120;
  p[kp::timeKeys] = 1;
  p[15] = 0;
  p[16] = 0;
  p[kp::statusLine] = 1;
  p[kp::connectionColumn] = 42;
  p[kp::localAvatar] = 1;
  p[kp::releaseTimeSlices] = dosdcProbe == 1 ? 0 : 1;
}

std::string statusTitleText() {
  const std::string title = product.PRODUCTNAME + " v" + product.VERSIONTEXT;
  const size_t pad = title.size() < 80 ? (80 - title.size()) / 2 : 0;
  return std::string(pad, ' ') + title;
}

void resetKit() { kit = KitTables{}; }

}  // namespace door
