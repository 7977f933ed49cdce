// A terminal library started on the scripted machine with the door's own
// call set-up, for the tests of keys, line input, chat and start-up.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/product.h"
#include "services/services.h"
#include "support/doorsetup.h"
#include "support/scripted.h"
#include "support/search.h"
#include "termlib/callsetup.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/startup.h"

namespace testlib {

using termlib::Emulation;

inline const std::string kCrLf = "\r\n";

// The door's own set-up, as its main flow builds it for a caller on port 1
// with ANSI and 30 minutes.
inline termlib::CallSetup doorSetup() {
  door::resetCall();
  door::resetProduct();
  testsupport::setTestCaller();
  const termlib::CallSetup setup = testsupport::doorSetup();
  door::resetCall();
  door::resetProduct();
  return setup;
}
// Runs what may end the program; gives the exit code, or -1 when it returned.
inline int exitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const services::ProgramExit& end) {
    return end.code;
  }
  return -1;
}

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

using testsupport::countOf;

class StartedLibrary : public testing::Test {
 protected:
  termlib::CallSetup setup = doorSetup();
  termlib::Library lib;  // the test's own library

  termlib::Emulator& emu() { return lib.emulator; }

  void SetUp() override { services::scripted::install(); }

  // Starts the library with the set-up as the test left it; what start-up
  // sent to the caller is cleared.
  void start() {
    lib = termlib::Library{};
    termlib::DOORSTART(lib, setup);
    services::scripted::clearSent();
  }
  void startLocal() {
    setup.caller = false;
    setup.port = 0;
    setup.callerName = "Local User";
    start();
  }
};

}  // namespace testlib
