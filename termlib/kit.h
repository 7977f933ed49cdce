// The two tables the door hands to the terminal library at start-up, and what
// each entry means. An entry is known by the number the door fills it under
// (kit message k sits at [k], kit parameter j at [j]); entries that nothing
// here reads have no name.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace termlib {

using KitMessages = std::array<std::string, 38>;  // kit message k at [k], 1..37
using KitParams = std::array<int16_t, 21>;        // kit parameter j at [j], 1..20

// Every text the library shows by itself, and what it takes from the call.
namespace kitmessage {
enum Number : std::size_t {
  chatEntered = 1,        // to the caller when the sysop opens a chat
  chatHint = 2,           // local screen only: how the sysop ends the chat
  chatGreeting = 3,       // to the caller, with the caller's name
  sysopChatColour = 4,    // colour code before the sysop's chat typing
  callerChatColour = 5,   // colour code before the caller's chat typing
  chatEnded = 6,          // to the caller when the chat ends
  inactivityWarning = 7,  // 30 seconds before the inactivity hang-up
  inactivityHangUp = 8,   // to the caller at the inactivity hang-up
  hangingUp = 14,         // status row notice when the line is dropped
  carrierLost = 15,       // status row notice when the carrier is lost
  returningToBbs = 17,    // status row notice at the exit
  timeUpMarker = 18,      // sysop's screen, when the time is used up
  timeUpNotice = 19,      // to the caller, when the time is used up
  statusTitle = 24,       // banner row of the status area
  pausedField = 25,       // time field while the clock is paused
  shellNotice = 26,       // to the caller when the sysop opens a shell
  shellHeading = 27,      // local screen only, above the shell
  shellReturned = 28,     // to the caller after the shell
  lowTimeWarning = 29,    // once, when less time is left than kit parameter 13
  callerName = 30,        // status line
  location = 31,          // the caller's location; shown nowhere
  connection = 32,        // status line; " (Fossil)" is appended when one is used
  portNumber = 33,        // read as a number; 0 is local mode
  emulation = 34,         // read as a number: 0 ASCII, 1 ANSI, 2 or more AVATAR
  minutes = 35,           // the caller's time limit in minutes
  localConnection = 36,   // status line's connection field in local mode
  minutesSuffix = 37,     // after the minutes in the time field
};
}  // namespace kitmessage

// The library's timings and switches. 2, 5, 10, 15 and 16 are filled by the
// door and read by nothing: whether a chat runs and whether it paused the
// clock are the library's own state (Library::chatRunning, clockPaused).
namespace kitparam {
enum Number : std::size_t {
  hangUpTicks = 1,          // DTR is held low this long to drop the line
  inactivitySeconds = 3,    // idle time before the hang-up; the warning comes 30 before
  carrierLostTicks = 4,     // pause after the carrier-loss notice before the exit
  windowRows = 6,           // rows of the text window; the status area is below
  watchCarrier = 7,         // 1: a lost carrier ends the call
  statusColour = 8,         // attribute of the status rows
  minutesShown = 9,         // 1: the time field shows minutes; 0 disables the time keys
  shellRow = 11,            // local screen row at which the sysop's shell starts
  exitKeys = 12,            // 1: Alt-R and Alt-X return the caller to the BBS
  lowTimeSeconds = 13,      // the low-time warning comes when fewer seconds are left
  timeKeys = 14,            // 1: Alt-minus and Alt-= move the caller's clock
  statusLine = 17,          // non-zero: the status line is drawn
  connectionColumn = 18,    // column on row 25 where the connection field starts
  localAvatar = 19,         // non-zero: the local screen interprets AVATAR codes
  releaseTimeSlices = 20,   // 1: waits give the time slice back to a multitasker
};
}  // namespace kitparam

}  // namespace termlib
