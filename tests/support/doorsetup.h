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
inline void setTestCaller(const std::string& minutes = "30") {
  door::call.commandLine = "DOOR.SYS";
  door::call.DROPTYPE = 2;
  door::call.USERNAME = "Jane Doe";
  door::call.BAUDTEXT = "38400";
  door::call.COMPORT = "1";
  door::call.EMULCODE = "1";
  door::call.MINUTESTEXT = minutes;
}

// The door's set-up for the call state as it stands, title and colour included.
inline termlib::CallSetup doorSetup() {
  door::SETPRODUCT();
  return door::callSetup();
}

}  // namespace testsupport
