// The door terminal library: its copy of the call set-up, what start-up
// decided (window, status line, clock) and the local screen's emulator. The
// program holds one for its call and hands it to every operation (SENDTEXT,
// GETKEY, ...), each of which takes it first.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "services/services.h"
#include "termlib/callerinput.h"
#include "termlib/callsetup.h"
#include "termlib/emulator.h"

namespace termlib {

struct Library {
  // What the door said at start-up; the library reads it and never changes it.
  // setup.caller is the one answer to whether there is a caller (false: local
  // mode, the sysop's own run).
  CallSetup setup{};

  int16_t lastRow = 25;        // bottom row of the text window
  bool statusLineOn = false;   // the set-up's status line, unless the window takes row 25

  // The local screen: the emulator drawing in the machine's text memory,
  // which start-up gives it with its window and options.
  Emulator emulator{nullptr};

  // The caller's terminal speaks UTF-8 (start-up decides): what is sent is
  // turned into UTF-8 and what is typed read from it.
  bool callerUtf8 = false;
  CallerInput callerInput;
  std::string utf8Copy;        // the caller's copy of a text, kept to save allocations

  // Caller's clock.
  int32_t callStartTick = 0;
  int32_t timeLimit = 0;       // ticks from callStartTick
  bool timeWarned = false;
  // From start-up until the door first asks for a key: every screen until
  // then is wiped by the next clear, and a warning given there would never
  // be seen. The first key read finds the caller looking at the wall.
  bool timeWarningHeld = false;
  int16_t savedMinutes = 0;

  // Idle timer, in units of 18 ticks.
  int32_t idleStart = 0;
  int32_t idleNow = 0;
  bool shellActive = false;
  bool chatRunning = false;
  bool clockPaused = false;    // a chat stopped the caller's clock

  // Fixed control texts, built at start-up.
  std::string bell, lineEnd, destructiveBackspace, formFeed;
  std::string ansiReset, ansiBold;
  std::array<std::string, 8> ansiForeground{}, ansiBackground{};
};

}  // namespace termlib
