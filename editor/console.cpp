#include "editor/console.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/pccolours.h"
#include "editor/terminal.h"

namespace editor {

ConsoleState console;

namespace {

void emit(const std::string& bytes) { console.out += bytes; }

void emitPosition() {
  emit("\x1b[" + std::to_string(console.row) + ";" + std::to_string(console.col) + "H");
}

// Brings the terminal's colours in line with the current attribute.
void emitAttr() {
  if (console.attr == console.shownAttr) return;
  emit(base::attributeCodes(static_cast<uint8_t>(console.attr)));
  console.shownAttr = console.attr;
}

// Down one row; at the window's last row the window scrolls up instead.
// The terminal's scroll region matches the window, so its line feed does the same.
void lineFeed() {
  if (console.row != console.windowBottom && console.row < console.rows) ++console.row;
  emit("\n");
}

// The character each byte shows; NUL is an empty cell, shown as a blank.
char32_t glyphOf(uint8_t b) {
  char32_t ch = base::cp437ToUnicode(b);
  return ch == 0 ? U' ' : ch;
}

void glyph(uint8_t b) {
  emitAttr();
  base::appendUtf8(console.out, glyphOf(b));
  if (++console.col > kScreenCols) {
    // The PC wraps at once; the terminal would wait for the next character.
    console.col = 1;
    emit("\r");
    lineFeed();
  }
}

}  // namespace

void resetConsole() { console = ConsoleState{}; }

void setScreenRows(int rows) {
  console.rows = std::clamp(rows, 1, kScreenRows);
  console.windowBottom = std::min(console.windowBottom, console.rows);
}

void setColours(int foreground, int background) {
  console.attr = ((background & 0x07) << 4) | (foreground & 0x0F);
}

void setForeground(int foreground) { console.attr = (console.attr & 0xF0) | (foreground & 0x0F); }

void moveCursor(int row, int col) {
  console.row = std::clamp(row, 1, console.rows);
  console.col = std::clamp(col, 1, kScreenCols);
  emitPosition();
}

void showCursor(bool visible) { emit(visible ? "\x1b[?25h" : "\x1b[?25l"); }

void clearScreen() {
  emitAttr();
  emit("\x1b[2J");
  moveCursor(1, 1);
}

void setWindow(int top, int bottom) {
  console.windowTop = std::clamp(top, 1, console.rows);
  console.windowBottom = std::clamp(bottom, console.windowTop, console.rows);
  // Setting the region homes the terminal's cursor; put it back.
  emit("\x1b[" + std::to_string(console.windowTop) + ";" + std::to_string(console.windowBottom) +
       "r");
  emitPosition();
}

void clearWindow() {
  emitAttr();
  for (int r = console.windowTop; r <= console.windowBottom; ++r) {
    emit("\x1b[" + std::to_string(r) + ";1H\x1b[2K");
  }
  moveCursor(console.windowTop, 1);
}

void printText(const std::string& text) {
  for (unsigned char b : text) {
    switch (b) {
      case 7: bell(); break;
      case 8:
        if (console.col > 1) {
          --console.col;
          emit("\b");
        }
        break;
      case 10: lineFeed(); break;
      case 13:
        console.col = 1;
        emit("\r");
        break;
      default: glyph(b); break;
    }
  }
}

void printLine(const std::string& text) { printText(text + "\r\n"); }

void fillCells(uint8_t b, int count) {
  emitAttr();
  count = std::min(count, kScreenCols - console.col + 1);
  for (int i = 0; i < count; ++i) base::appendUtf8(console.out, glyphOf(b));
  emitPosition();  // also ends the terminal's wait to wrap after the last column
}

void bell() { emit("\a"); }

void flushConsole() {
  if (console.out.empty()) return;
  std::string bytes;
  bytes.swap(console.out);
  currentTerminal().write(bytes.data(), bytes.size());
}

std::string readKey() {
  for (;;) {
    while (console.keys.hasKey()) {
      const base::Key key = console.keys.take();
      if (key.code != base::kRefusedKey) return keyText(key);
      bell();  // a character the PC cannot hold
    }
    flushConsole();
    // The terminal's read times the wait for the rest of a sequence, so the
    // decoder's own clock stays at 0.
    const bool pending = console.keys.partial();
    int b = currentTerminal().readByte(pending ? static_cast<int>(console.keys.waitMs) : -1);
    if (b < 0) {
      if (pending) console.keys.settle();
      continue;
    }
    console.keys.feed(static_cast<uint8_t>(b), 0);
  }
}

}  // namespace editor
