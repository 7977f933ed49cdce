// The door's kit tables as its main flow fills them, for the tests and
// benchmarks that start the terminal library the way the door does.
#pragma once
#include <string>

#include "door/callstate.h"
#include "door/kittables.h"
#include "door/product.h"
#include "termlib/kit.h"

namespace testsupport {

// The test caller's call state: Jane Doe on port 1 at 38400 with ANSI.
inline void setTestCaller(const std::string& minutes = "30") {
  door::call.USERNAME = "Jane Doe";
  door::call.BAUDTEXT = "38400";
  door::call.COMPORT = "1";
  door::call.EMULCODE = "1";
  door::call.MINUTESTEXT = minutes;
}

// door::kit filled from the call state as it stands, title and colour included.
inline void fillKitTables() {
  door::SETPRODUCT();
  door::buildKitTables(0);
  door::kit.msg[termlib::kitmessage::statusTitle] = door::statusTitleText();
  door::kit.param[termlib::kitparam::statusColour] = door::kStatusAttribute;
}

}  // namespace testsupport
