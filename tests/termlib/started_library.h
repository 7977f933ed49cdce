// A terminal library started on the scripted machine with the door's own kit
// tables, for the tests of keys, line input, chat and start-up.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/callstate.h"
#include "door/kittables.h"
#include "door/product.h"
#include "services/services.h"
#include "support/doortables.h"
#include "support/scripted.h"
#include "support/search.h"
#include "termlib/emulator.h"
#include "termlib/startup.h"
#include "termlib/state.h"

namespace testlib {

namespace kitmessage = termlib::kitmessage;
namespace kitparam = termlib::kitparam;

inline const std::string kCrLf = "\r\n";

// The door's own tables, as its main flow fills them for a caller on port 1
// with ANSI and 30 minutes.
inline door::KitTables doorTables() {
  door::resetCall();
  door::resetProduct();
  testsupport::setTestCaller();
  testsupport::fillKitTables();
  const door::KitTables tables = door::kit;
  door::resetKit();
  door::resetCall();
  door::resetProduct();
  return tables;
}

inline termlib::KitMessages doorMessages() { return doorTables().msg; }
inline termlib::KitParams doorParams() { return doorTables().param; }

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
  termlib::KitMessages messages = doorMessages();
  termlib::KitParams params = doorParams();
  int16_t portMode = 0, flowControl = 2, irq = 0;

  void SetUp() override { services::scripted::install(); }

  // Starts the library with the tables as the test left them; what start-up
  // sent to the caller is cleared.
  void start() {
    termlib::resetLibrary();
    termlib::emu = termlib::Emulator{};
    termlib::DOORSTART(messages, params, portMode, flowControl, irq);
    services::scripted::clearSent();
  }
  void startLocal() {
    messages[kitmessage::portNumber] = "0";
    messages[kitmessage::callerName] = "Local User";
    start();
  }
};

}  // namespace testlib
