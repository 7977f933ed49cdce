// The door terminal library's program-wide state: its copies of the two kit
// tables and what start-up decided (emulation, port, window, clock).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "termlib/callerinput.h"
#include "termlib/kit.h"

namespace termlib {

struct Library {
  KitMessages msg{};
  KitParams param{};

  int16_t lastRow = 25;        // bottom row of the text window
  int16_t emulation = 0;       // 0 ASCII, 1 ANSI, 2+ AVATAR
  int16_t portNumber = 0;
  bool localMode = true;
  int16_t portState = -1;      // -1 none, 0 direct line, 1 FOSSIL
  uint16_t videoSegment = 0xB800;
  bool monochrome = false;
  bool desqview = false;
  int16_t avatarOn = 1;        // kit parameter 19 at start-up
  int16_t inactivityTimeout = 120;
  int16_t multitasker = 0;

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

extern Library lib;

// A fresh library, as before DOORSTART (tests).
void resetLibrary();

}  // namespace termlib
