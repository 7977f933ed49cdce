// The machine under the door terminal library: the caller's line, the sysop's
// keyboard and screen, the clock and the processor's time. Every operation
// forwards to the machine chosen once at program start (the Linux machine, or
// the scripted machine of the tests).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "base/textcells.h"

namespace services {

// --- Serial driver (the caller's line) -----------------------------------
// port 0 opens nothing.
void COMOPEN(int16_t port, int16_t databits, int16_t parity, int16_t stopbits, int32_t speed,
             int16_t flow);
void COMCLOSE();
void COMWATCH(int16_t mode);
int16_t COMWAITING();
int16_t COMREAD();
void COMSEND(const std::string& text);
void COMPURGE();
int16_t COMNOCARRIER();
void COMDTR(int16_t on);

// The caller's line as a DOOR32.SYS hands it over. Told as soon as the drop
// file is read, before the door opens descriptors of its own (the machine
// looks at the descriptor then, so a number the door opens later is never
// taken for the caller's). It replaces COMOPEN's choice by port number: the
// caller is on the descriptor when it is an open socket or terminal, else on
// standard input and output.
// A drop file that names port 0 (which some BBS software writes for a
// remote caller) hands over the line with no descriptor: the caller is on
// standard input and output, whatever the ports file says.
struct HandedLine {
  int32_t handle = -1;  // below 0: none
  bool serial = false;  // comm type 1: a terminal's carrier is read from its modem lines
  bool telnet = false;  // whether a socket there carries telnet, unless the ports file says
  // Comm type 0: only a socket is taken (the caller's raw telnet connection
  // that WWIV names); any other descriptor leaves the caller on standard
  // input and output.
  bool socketOnly = false;
};
void handOverLine(const HandedLine& line);

// The caller's character set as the line's settings give it: UTF-8 or code
// page 437 for BBS software that needs one, else found out from the caller's
// terminal at the start of the call.
enum class Charset : uint8_t { automatic, cp437, utf8 };
Charset charsetSetting();

// --- Console services ----------------------------------------------------
int16_t KBDNOALT();               // -1 no Alt held, 0 while one is
int16_t KBDREAD();                // 0 none, char code 1..255, or -scan code
void KBDWAITING(int16_t& waiting);  // -1 when a key waits, else 0
int32_t TICKCOUNT();              // BIOS ticks since local midnight
// The BIOS count wraps to 0 here: 1,193,180 / 65,536 ticks a second for 86,400 seconds.
constexpr int32_t kTicksPerDay = 1'573'040;
void TICKDELAY(int16_t n);        // waits |n| tick changes
void VIDEOWRITE(const std::string& text, int16_t row, int16_t column, uint8_t attribute);
void MTRELEASE();
int32_t TEXTTOLONG(const std::string& text);

// --- Additions of our own -------------------------------------------------
constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kVideoBytes = kRows * kColumns * 2;

// The machine's 80x25 text memory: cell (row r, column c), both from 1, is at byte
// (r - 1) * 160 + (c - 1) * 2: character, then attribute.
uint8_t* videoMemory();

// The video services of the library. Rows and columns from 1.
using Scroll = base::Scroll;

// Moves the rectangle's rows up or down by lines, blanks in attribute where
// they leave; 0 lines, or more lines than the rectangle has, clears it. The
// rectangle is clipped to the screen.
void scrollWindow(Scroll direction, int lines, uint8_t attribute, int top, int left, int bottom,
                  int right);

// The hardware cursor to (row, column). The sysop sees it at the next showScreen.
void placeCursor(int16_t row, int16_t column);

// Draws what changed in the text memory, and the cursor, on the sysop's terminal.
void showScreen();

// Hardware cursor (from 1) as placeCursor last placed it.
int16_t cursorRow();
int16_t cursorColumn();
void setCursorVisible(bool visible);
bool cursorShown();

// Local date and time, to the hundredth of a second (the log's time stamps).
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
};
DateTime localTime();

// COMSEND never waits for the line: the bytes are gathered and written out
// as the line takes them. While more wait than the output buffer holds this
// is true, after waiting for the line a tick at most; the library loops on it
// with its status tick, so a line that takes nothing cannot hold the call.
bool outputBacklogged();

// Gives the time slice back for longer than MTRELEASE: blocks until input
// arrives or `ticks` ticks after the tick count `from`, a TICKCOUNT reading
// taken before the library worked out that nothing it watches changes
// sooner (0, or a time already past: no wait). A caller's line, a sysop's
// key or connection and a signal still end the wait at once.
void releaseUntil(int32_t from, int32_t ticks);

// The library has caller keys in hand that it took from the line but has
// not handed out yet (kept while it asked the terminal a question, or read
// from UTF-8): while it has, a wait for input returns at once, as it does
// for bytes still waiting on the line.
void setKeysInHand(bool inHand);
bool keysInHand();

// Whether a sysop terminal (local screen and keyboard) exists.
bool hasSysopTerminal();

// Tells the machine whether the run serves a caller, as soon as the door
// knows. Without one (local mode: the sysop started the door by hand, with
// no drop file or with /LOCAL) the terminal the door runs in is the sysop's
// screen and keyboard. Until it is told, and for every call, the door has no
// terminal but one that `quilbord --attach` lends it: a terminal inherited
// from the BBS is the caller's line or the BBS's own console, never the sysop's.
void expectCaller(bool caller);

// Plain text for the sysop before the library owns the screen (the drop-file
// error): the sysop's terminal, or standard error when there is none.
void consoleText(const std::string& text);

// Clears the sysop's terminal for such text and homes its cursor. Does
// nothing on standard error: a BBS's log gets no escape codes.
void consoleClear();

// The sysop's command interpreter, interactive, on the sysop's terminal; returns
// when the sysop leaves it. Does nothing without a sysop terminal. callEnds
// is asked while it runs whether the call must end now (a hang-up, the time
// used up): on a terminal lent by --attach the shell is the sysop's own, in
// the sysop's session, so the wait for it stops then and the shell runs on.
using CallEnds = std::function<bool()>;
void runShell(CallEnds callEnds);

// A line just stored on the wall, for the sysop's after-save command.
struct SavedLine {
  std::string text;    // code page 437, as stored
  std::string author;
  int16_t colour = 15;
  std::string node;    // the node number the drop file gives; empty without one
};

// Starts the sysop's after-save command for the line, when one is set, and
// returns within a second whatever the command does: it runs detached from
// the call, and nothing it does reaches the caller or holds the door. The
// result is empty, or why the command could not be started, for the log
// ("Permission denied (/srv/bbs/after-save)").
std::string announceSavedLine(const SavedLine& line);

// Ends the program: restores, then exits with the code. On the scripted
// machine it throws ProgramExit instead, so tests can watch the end.
[[noreturn]] void exitProgram(int code);

struct ProgramExit {
  int code;
};

}  // namespace services
