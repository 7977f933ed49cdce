#include "door/kittables.h"

#include "door/callstate.h"
#include "door/product.h"

namespace door {

KitTables kit;

namespace {

const std::string kLineEnd = "\r\n";
const std::string kFormFeed = "\f";

}  // namespace

void BUILDKITTABLES(int16_t dosdcProbe) {
  auto& m = kit.msg;
  m = {};
  m[1] = kFormFeed + kLineEnd + kLineEnd + "Sysop Chat Mode Entered...";
  m[2] = "\xFE ESC to End Chat Mode" + kLineEnd;
  m[3] = kLineEnd + "Hello " + call.USERNAME + ", this is the Sysop." + kLineEnd;
  // 4, 5: colour codes before the sysop's and the caller's chat typing; none.
  m[6] = kLineEnd + kLineEnd + "Sysop Chat Mode Ended." + kLineEnd;
  m[7] = kLineEnd + kLineEnd + "**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = kLineEnd + "**** User inactivity timeout, Hanging Up...";
  // 9-13: not read by the library.
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  // 16: not read.
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = kLineEnd + kLineEnd + "**** Time Limit Exceeded. Call Back Tomorrow ****" + kLineEnd +
          kLineEnd;
  // 20-23: not read. 24: the status line title, set by the main flow.
  m[25] = " Paused   ";
  m[26] = kLineEnd + "The Sysop has shelled to DOS...";
  m[27] = "Sysop DOS Shell Function:" + kLineEnd + kLineEnd + "Type EXIT to return to door";
  m[28] = kLineEnd + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = kLineEnd + "**** Warning: Less than 2 minutes remaining this call." + kLineEnd;
  m[30] = call.USERNAME;
  m[31] = call.LOCATION;
  m[32] = call.BAUDTEXT;
  m[33] = call.COMPORT;
  m[34] = call.EMULCODE;
  m[35] = call.MINUTESTEXT;
  m[36] = "Local Mode";
  m[37] = " min. ";

  auto& p = kit.param;
  p = {};
  p[1] = 55;    // ticks DTR is held low to hang up
  p[2] = 15;    // not read
  p[3] = 120;   // inactivity timeout, seconds
  p[4] = 18;    // ticks to pause after the carrier-loss notice
  p[5] = 72;    // not read
  p[6] = 23;    // rows of the text window
  p[7] = 1;     // watch the carrier
  // 8: the status line colour, set by the main flow.
  p[9] = 1;     // the time field shows minutes
  p[10] = 0;    // not read
  p[11] = 5;    // row at which the sysop's shell starts
  p[12] = 1;    // Alt-R and Alt-X return the caller to the BBS
  p[13] = 120;  // low-time warning threshold, seconds
  p[14] = 1;    // the sysop's time keys are allowed
  p[15] = 0;    // not read
  p[16] = 0;    // no chat running
  p[17] = 1;    // status line on
  p[18] = 42;   // column of the connection field on row 25
  p[19] = 1;    // the local screen interprets AVATAR codes
  p[20] = dosdcProbe == 1 ? 0 : 1;  // give time slices back while waiting
}

std::string STATUSTITLE() {
  const std::string title = product.PRODUCTNAME + " v" + product.VERSIONTEXT;
  const size_t pad = title.size() < 80 ? (80 - title.size()) / 2 : 0;
  return std::string(pad, ' ') + title;
}

void RESETKIT() { kit = KitTables{}; }

}  // namespace door
