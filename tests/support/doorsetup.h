// The door's call set-up as its main flow builds it, for the tests and
// benchmarks that start the terminal library the way the door does.
#pragma once
#include <string>

#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/product.h"
#include "termlib/callsetup.h"

namespace testsupport {

// The test caller's call state: Jane Doe from a DOOR.SYS, on port 1 at 38400
// with ANSI.
inline void setTestCaller(door::CallState& call, const std::string& minutes = "30") {
  call.commandLine = "DOOR.SYS";
  call.DROPTYPE = 2;
  call.USERNAME = "Jane Doe";
  call.BAUDTEXT = "38400";
  call.COMPORT = "1";
  call.EMULCODE = "1";
  call.MINUTESTEXT = minutes;
}

// The door's set-up for this call state, title and colour included.
inline termlib::CallSetup doorSetup(const door::CallState& call) { return door::callSetup(call); }

}  // namespace testsupport
