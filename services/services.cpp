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

// The machine chosen at start, the one piece of the services at namespace
// scope: the services are free functions the whole library calls, so they
// reach the machine here rather than be handed it at every call.
Machine* chosen = nullptr;

}  // namespace

Machine* useMachine(Machine* machine) {
  Machine* const before = chosen;
  chosen = machine;
  return before;
}

Machine* machineInUse() { return chosen; }

Machine& currentMachine() {
  if (!chosen) {
    std::fputs("Quillboard: no machine installed\n", stderr);
    std::abort();
  }
  return *chosen;
}

namespace {

ServicedState& serviced() { return currentMachine().serviced; }

}  // namespace

void resetServices() { serviced() = ServicedState{}; }

// --- Serial driver -------------------------------------------------------

void COMOPEN(int16_t port, int16_t databits, int16_t parity, int16_t stopbits, int32_t speed,
             int16_t flow) {
  if (port == 0) {
    serviced().portOpen = false;
    return;
  }
  currentMachine().lineOpen(port, LineSettings{databits, parity, stopbits, speed, flow});
  serviced().portOpen = true;
}

void handOverLine(const HandedLine& line) { currentMachine().lineHandOver(line); }

Charset charsetSetting() { return currentMachine().lineCharset(); }

void COMCLOSE() {
  if (!serviced().portOpen) return;
  currentMachine().lineClose();
  serviced().portOpen = false;
}

void COMWATCH(int16_t mode) { serviced().watchMode = mode; }

int16_t COMWAITING() { return serviced().portOpen && currentMachine().lineWaiting() ? 1 : 0; }

int16_t COMREAD() {
  if (!serviced().portOpen || !currentMachine().lineWaiting()) return 0;
  return currentMachine().lineRead();
}

void COMSEND(const std::string& text) {
  if (!serviced().portOpen || text.empty()) return;
  currentMachine().lineSend(text.data(), text.size(), serviced().watchMode == 1 || serviced().watchMode == 2);
}

void COMPURGE() {
  if (serviced().portOpen) currentMachine().linePurge();
}

int16_t COMNOCARRIER() { return serviced().portOpen && currentMachine().lineNoCarrier() ? 1 : 0; }

void COMDTR(int16_t on) {
  if (serviced().portOpen) currentMachine().lineDtr(on != 0);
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
  uint8_t* const video = serviced().video;
  for (unsigned char ch : text) {
    if (offset >= 0 && offset + 1 < kVideoBytes) {
      video[offset] = ch;
      video[offset + 1] = attribute;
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
  base::scrollCells(serviced().video, direction, lines, attribute, top, left, bottom, right);
}

void placeCursor(int16_t row, int16_t column) {
  serviced().cursorRow = row;
  serviced().cursorColumn = column;
}

void showScreen() { currentMachine().present(); }


uint8_t* videoMemory() { return serviced().video; }
int16_t cursorRow() { return serviced().cursorRow; }
int16_t cursorColumn() { return serviced().cursorColumn; }
void setCursorVisible(bool visible) { serviced().cursorShown = visible; }
bool cursorShown() { return serviced().cursorShown; }
DateTime localTime() { return currentMachine().localTime(); }
void releaseUntil(int32_t from, int32_t ticks) {
  showScreen();
  currentMachine().releaseUntil(from, ticks < 0 ? 0 : ticks);
}
void setKeysInHand(bool inHand) { serviced().keysInHand = inHand; }
bool keysInHand() { return serviced().keysInHand; }
bool hasSysopTerminal() { return currentMachine().hasSysopTerminal(); }
void expectCaller(bool caller) { currentMachine().expectCaller(caller); }
bool outputBacklogged() { return serviced().portOpen && currentMachine().lineBacklogged(); }
void consoleText(const std::string& text) { currentMachine().consoleText(text); }
void consoleClear() { currentMachine().consoleClear(); }
void runShell(CallEnds callEnds) { currentMachine().runShell(callEnds); }
std::string announceSavedLine(const SavedLine& line) { return currentMachine().afterSave(line); }
void exitProgram(int code) {
  currentMachine().exitProgram(code);
  std::abort();  // a machine's exit never returns
}

}  // namespace services
