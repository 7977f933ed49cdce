// The scripted machine of the tests: a virtual clock that the test owns, a
// keyboard queue with Alt state, a caller's line that plays scripted bytes and
// records what was sent, a carrier the test can drop, and the video buffer.
// Nothing sleeps: a poll that finds nothing moves the clock on by one tick,
// and a wait until a tick moves it there at once.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/machine.h"

namespace services::scripted {

// Resets the services and the script and makes the scripted machine current.
// The clock starts at `ticks` (default: 10:00 in the morning).
void install(int32_t ticks = 655'200);

// Clock.
void setTicks(int32_t ticks);                 // since midnight, wraps at the BIOS day
void advance(int32_t ticks);
int32_t now();
// Virtual ticks a poll may burn before the script counts as stuck (throws).
void setPollLimit(int64_t ticks);
// The door's waits until a tick: with everyTick set each one ends at the
// next tick after the last one ended (a loop that looks at every tick), else
// it goes straight to the tick asked for or to the next scripted event. And
// how many releases (of either kind) there were since install().
void restEveryTick(bool everyTick = true);
int releases();

// What the caller and the sysop were shown, and when: every text sent, each
// DTR change, and each new picture of a sysop's screen as it was drawn; kept
// from recordTimeline() on (off after install(), so that a long run or a
// benchmark neither piles up every byte it sends nor copies every screen).
struct Moment {
  int32_t tick;  // the virtual clock
  std::string what;
  bool operator==(const Moment&) const = default;
};
void recordTimeline(bool on = true);
const std::vector<Moment>& timeline();

// The date and time localTime reports (fixed until set again).
void setLocalTime(const DateTime& when);

// Sysop's keyboard. code: char code 1..255, or -scan code for an extended key.
// atTick < 0: available at once; otherwise once the clock reaches it.
void key(int16_t code, bool alt = false, int32_t atTick = -1);
void keys(const std::string& text, int32_t atTick = -1);  // ordinary keys
void altKey(int16_t scan, int32_t atTick = -1);            // e.g. altKey(45) = Alt-X

// Caller's line.
void callerBytes(const std::string& bytes, int32_t atTick = -1);
void dropCarrier(int32_t atTick = -1);
const std::string& sent();                    // every byte COMSEND let through
// A line that takes nothing: what is sent from now on piles up unsent, and
// each wait for the line to take it burns a tick. false lets it all through.
void lineTakesNothing(bool stuck = true);
const std::string& unsent();
void clearSent();
bool lineOpen();
const std::optional<HandedLine>& handedLine();  // what the door handed over, if anything
const std::vector<bool>& dtrChanges();        // each COMDTR, in order
void setCharset(Charset charset);             // what the line's settings say (default: automatic)

// Sysop's terminal.
void setSysopTerminal(bool present);
// What the door told expectCaller last, if anything.
std::optional<bool> callerExpected();
// What consoleText wrote, with a form feed where consoleClear cleared a
// sysop's terminal (without one it clears nothing).
const std::string& consoleOutput();
int shellRuns();
void onShell(std::function<void()> action);   // runs inside runShell
// Inside that action: whether the call must end now, as the shell's caller tells it.
bool shellCallEnds();

// Every line the door announced to the after-save command, in order; and
// what announcing one answers from now on (empty: it started).
const std::vector<SavedLine>& savedLines();
void failAfterSave(const std::string& why);

// How many times the library had the sysop's screen drawn.
int presents();

// The screen: row text (80 CP437 bytes), one attribute, the cursor.
std::string row(int r);
uint8_t attr(int r, int c);
uint8_t ch(int r, int c);

}  // namespace services::scripted
