// A terminal library started on the scripted machine with the door's own kit
// tables, for the tests of keys, line input, chat and start-up.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/scripted.h"
#include "services/services.h"
#include "termlib/emulator.h"
#include "termlib/startup.h"
#include "termlib/state.h"

namespace testlib {

inline const std::string kCrLf = "\r\n";

// The tables as the door fills them, for a caller on port 1 with ANSI and 30 minutes.
inline termlib::KitMessages doorMessages() {
  termlib::KitMessages m{};
  m[1] = "\x0c\r\n\r\nSysop Chat Mode Entered...";
  m[2] = "\xFE ESC to End Chat Mode\r\n";
  m[3] = "\r\nHello Jane Doe, this is the Sysop.\r\n";
  m[6] = "\r\n\r\nSysop Chat Mode Ended.\r\n";
  m[7] = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = "\r\n**** User inactivity timeout, Hanging Up...";
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
  m[24] = std::string(32, ' ') + "Quillboard v1.0";
  m[25] = " Paused   ";
  m[26] = "\r\nThe Sysop has shelled to DOS...";
  m[27] = "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door";
  m[28] = "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
  m[30] = "Jane Doe";
  m[32] = "38400";
  m[33] = "1";
  m[34] = "1";
  m[35] = "30";
  m[36] = "Local Mode";
  m[37] = " min. ";
  return m;
}

inline termlib::KitParams doorParams() {
  return {0, 55, 15, 120, 18, 72, 23, 1, 28, 1, 0, 5, 1, 120, 1, 0, 0, 1, 42, 1, 1};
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

inline int countOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

class StartedLibrary : public testing::Test {
 protected:
  termlib::KitMessages messages = doorMessages();
  termlib::KitParams params = doorParams();
  int16_t portMode = 0, flowControl = 2, irq = 0;

  void SetUp() override { services::scripted::install(); }

  // Starts the library with the tables as the test left them; what start-up
  // sent to the caller is cleared.
  void start() {
    termlib::RESETLIBRARY();
    termlib::emu = termlib::Emulator{};
    termlib::DOORSTART(messages, params, portMode, flowControl, irq);
    services::scripted::clearSent();
  }
  void startLocal() {
    messages[33] = "0";
    messages[30] = "Local User";
    start();
  }
};

}  // namespace testlib
