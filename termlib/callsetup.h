// What the door tells the terminal library at start-up: who calls, on which
// line and terminal, for how long, and every text and timing the library
// uses on its own initiative. The door fills one once from the drop file;
// the library keeps its own copy and never changes it.
//
// Each field names the entry it stands for, kit message k (m k) or kit
// parameter j (p j), so the values can be checked entry by entry. Entries
// that nothing reads have no field: messages 9-13, 16, 20-23 and 31 (the
// caller's location), parameters 2, 5, 10, 15 and 16 (whether a chat runs or
// paused the clock is the library's own state).
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

// The caller's terminal as the drop file names it.
enum class Emulation : uint8_t { ascii, ansi, avatar };

// A drop file's emulation number: 1 ANSI, 2 and above AVATAR, anything else
// (0, a negative number, no number) plain ASCII. The number is taken as the
// 16-bit value the door always read it as.
Emulation emulationFromNumber(int32_t number);

struct CallSetup {
  // --- The call ----------------------------------------------------------
  // A caller on a line; false is local mode, the sysop's own run with no
  // line at all (m33 "0").
  bool caller = false;
  int16_t port = 0;                        // m33: the port the caller's line is opened as
  Emulation emulation = Emulation::ascii;  // m34
  int32_t minutes = 0;                     // m35: the caller's time limit
  std::string callerName;                  // m30: status line
  std::string connection;                  // m32: status line, with a caller
  std::string localConnection;             // m36: status line, in local mode
  int16_t flowControl = 2;                 // the line's flow control: 0 none, 1 XON/XOFF, 2 RTS/CTS, else both

  // --- Texts -------------------------------------------------------------
  std::string chatEntered;        // m1: to the caller when the sysop opens a chat
  std::string chatHint;           // m2: local screen only, how the sysop ends the chat
  std::string chatGreeting;       // m3: to the caller, with the caller's name
  std::string sysopChatColour;    // m4: colour code before the sysop's chat typing
  std::string callerChatColour;   // m5: colour code before the caller's chat typing
  std::string chatEnded;          // m6: to the caller when the chat ends
  std::string inactivityWarning;  // m7: 30 seconds before the inactivity hang-up
  std::string inactivityHangUp;   // m8: to the caller at the inactivity hang-up
  std::string hangingUp;          // m14: status row notice when the line is dropped
  std::string carrierLost;        // m15: status row notice when the carrier is lost
  std::string returningToBbs;     // m17: status row notice at the exit
  std::string timeUpMarker;       // m18: sysop's screen, when the time is used up
  std::string timeUpNotice;       // m19: to the caller, when the time is used up
  std::string statusTitle;        // m24: banner row of the status area
  std::string pausedField;        // m25: time field while the clock is paused
  std::string shellNotice;        // m26: to the caller when the sysop opens a shell
  std::string shellHeading;       // m27: local screen only, above the shell
  std::string shellReturned;      // m28: to the caller after the shell
  std::string lowTimeWarning;     // m29: once, when less time is left than lowTimeSeconds
  std::string minutesSuffix;      // m37: after the minutes in the time field

  // --- Timings -----------------------------------------------------------
  int16_t hangUpTicks = 0;        // p1: DTR is held low this long to drop the line
  int16_t inactivitySeconds = 0;  // p3: idle time before the hang-up; the warning comes 30 before
  int16_t carrierLostTicks = 0;   // p4: pause after the carrier-loss notice before the exit
  int16_t lowTimeSeconds = 0;     // p13: the low-time warning comes when fewer seconds are left

  // --- Screen ------------------------------------------------------------
  int16_t windowRows = 25;        // p6: rows of the text window; the status area is below
  uint8_t statusColour = 7;       // p8: attribute of the status rows
  int16_t shellRow = 1;           // p11: local screen row at which the sysop's shell starts
  int16_t connectionColumn = 1;   // p18: column on row 25 where the connection field starts

  // --- Switches ----------------------------------------------------------
  bool watchCarrier = false;       // p7: a lost carrier ends the call
  bool minutesShown = false;       // p9: the time field shows minutes; off, the time keys do nothing
  bool exitKeys = false;           // p12: Alt-R and Alt-X return the caller to the BBS
  bool timeKeys = false;           // p14: Alt-minus and Alt-= move the caller's clock
  bool statusLine = false;         // p17: the status line is drawn
  bool localAvatar = false;        // p19: the local screen interprets AVATAR codes
  bool releaseTimeSlices = false;  // p20: waits give the processor back between polls
};

}  // namespace termlib
