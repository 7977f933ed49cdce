// The services the library sees: forwarding to the chosen machine, plus what
// every machine shares (the text memory, the cursor, the port flags and the
// reading of numbers).
#include "services/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/textcells.h"
#include "services/machine.h"

namespace services {

namespace {

// The machine chosen at start: the services are free functions the whole
// library calls, so they reach it here rather than be handed it at every call.
// The text memory and cursor are the library's screen, kept here until the
// library holds them.
struct State {
  Machine* machine = nullptr;
  uint8_t video[kVideoBytes];
  int16_t cursorRow = 1, cursorColumn = 1;
  bool cursorShown = true;

  // Text memory after a mode set: blanks in light grey on black.
  State() {
    for (int i = 0; i < kVideoBytes; i += 2) {
      video[i] = ' ';
      video[i + 1] = 7;
    }
  }
};

State state;

}  // namespace

Machine* useMachine(Machine* machine) {
  Machine* const before = state.machine;
  state.machine = machine;
  return before;
}

Machine* machineInUse() { return state.machine; }

Machine& currentMachine() {
  if (!state.machine) {
    std::fputs("Quillboard: no machine installed\n", stderr);
    std::abort();
  }
  return *state.machine;
}

namespace {

ServicedLine& line() { return currentMachine().serviced; }

}  // namespace

void resetServices() {
  Machine* keep = state.machine;
  state = State{};
  state.machine = keep;
  line() = ServicedLine{};
}

// --- Serial driver -------------------------------------------------------

void COMOPEN(int16_t port, int16_t databits, int16_t parity, int16_t stopbits, int32_t speed,
             int16_t flow) {
  if (port == 0) {
    line().portOpen = false;
    return;
  }
  currentMachine().lineOpen(port, LineSettings{databits, parity, stopbits, speed, flow});
  line().portOpen = true;
}

void handOverLine(const HandedLine& line) { currentMachine().lineHandOver(line); }

Charset charsetSetting() { return currentMachine().lineCharset(); }

void COMCLOSE() {
  if (!line().portOpen) return;
  currentMachine().lineClose();
  line().portOpen = false;
}

void COMWATCH(int16_t mode) { line().watchMode = mode; }

int16_t COMWAITING() { return line().portOpen && currentMachine().lineWaiting() ? 1 : 0; }

int16_t COMREAD() {
  if (!line().portOpen || !currentMachine().lineWaiting()) return 0;
  return currentMachine().lineRead();
}

void COMSEND(const std::string& text) {
  if (!line().portOpen || text.empty()) return;
  currentMachine().lineSend(text.data(), text.size(), line().watchMode == 1 || line().watchMode == 2);
}

void COMPURGE() {
  if (line().portOpen) currentMachine().linePurge();
}

int16_t COMNOCARRIER() { return line().portOpen && currentMachine().lineNoCarrier() ? 1 : 0; }

void COMDTR(int16_t on) {
  if (line().portOpen) currentMachine().lineDtr(on != 0);
}

// --- Console services ----------------------------------------------------

int16_t KBDNOALT() { return currentMachine().altHeld() ? 0 : -1; }

int16_t KBDREAD() { return currentMachine().keyRead(); }

void KBDWAITING(int16_t& waiting) { waiting = currentMachine().keyWaiting() ? -1 : 0; }

int32_t TICKCOUNT() { return currentMachine().ticks(); }

void TICKDELAY(int16_t n) {
  if (n == 0) return;
  showScreen();  // a wait shows the sysop what it waits over
  currentMachine().delayTicks(n < 0 ? -static_cast<int>(n) : n);
}

void VIDEOWRITE(const std::string& text, int16_t row, int16_t column, uint8_t attribute) {
  // No clipping at the row's end, as on a PC; never past the text memory.
  long offset = (static_cast<long>(row) - 1) * 160 + (static_cast<long>(column) - 1) * 2;
  for (unsigned char ch : text) {
    if (offset >= 0 && offset + 1 < kVideoBytes) {
      state.video[offset] = ch;
      state.video[offset + 1] = attribute;
    }
    offset += 2;
  }
}

void MTRELEASE() {
  showScreen();
  currentMachine().release();
}

int32_t TEXTTOLONG(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  uint32_t value = 0;
  if (i < text.size() && text[i] == '&') {
    i += 2;  // "&H"
    for (; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Letters of either case: A/a is 10 ... F/f is 15.
      const int digit = c <= '9' ? c - 48 : (c & 0x1F) + 9;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// --- Our own additions ---------------------------------------------------

void scrollWindow(Scroll direction, int lines, uint8_t attribute, int top, int left, int bottom,
                  int right) {
  base::scrollCells(state.video, direction, lines, attribute, top, left, bottom, right);
}

void placeCursor(int16_t row, int16_t column) {
  state.cursorRow = row;
  state.cursorColumn = column;
}

void showScreen() { currentMachine().present(); }


uint8_t* videoMemory() { return state.video; }
int16_t cursorRow() { return state.cursorRow; }
int16_t cursorColumn() { return state.cursorColumn; }
void setCursorVisible(bool visible) { state.cursorShown = visible; }
bool cursorShown() { return state.cursorShown; }
DateTime localTime() { return currentMachine().localTime(); }
void releaseUntil(int32_t from, int32_t ticks) {
  showScreen();
  currentMachine().releaseUntil(from, ticks < 0 ? 0 : ticks);
}
void setKeysInHand(bool inHand) { line().keysInHand = inHand; }
bool keysInHand() { return line().keysInHand; }
bool hasSysopTerminal() { return currentMachine().hasSysopTerminal(); }
void expectCaller(bool caller) { currentMachine().expectCaller(caller); }
bool outputBacklogged() { return line().portOpen && currentMachine().lineBacklogged(); }
void consoleText(const std::string& text) { currentMachine().consoleText(text); }
void consoleClear() { currentMachine().consoleClear(); }
void runShell(CallEnds callEnds) { currentMachine().runShell(callEnds); }
std::string announceSavedLine(const SavedLine& line) { return currentMachine().afterSave(line); }
void exitProgram(int code) {
  currentMachine().exitProgram(code);
  std::abort();  // a machine's exit never returns
}

}  // namespace services
