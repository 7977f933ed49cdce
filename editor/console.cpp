#include "editor/console.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/pccolours.h"

namespace editor {

namespace {

// The character each byte shows; NUL is an empty cell, shown as a blank.
char32_t glyphOf(uint8_t b) {
  char32_t ch = base::cp437ToUnicode(b);
  return ch == 0 ? U' ' : ch;
}

}  // namespace

void Console::emitPosition() {
  emit("\x1b[" + std::to_string(row_) + ";" + std::to_string(col_) + "H");
}

// Brings the terminal's colours in line with the current attribute.
void Console::emitAttr() {
  if (attr_ == shownAttr_) return;
  emit(base::attributeCodes(static_cast<uint8_t>(attr_)));
  shownAttr_ = attr_;
}

// Down one row; at the window's last row the window scrolls up instead.
// The terminal's scroll region matches the window, so its line feed does the same.
void Console::lineFeed() {
  if (row_ != windowBottom_ && row_ < rows_) ++row_;
  emit("\n");
}

void Console::glyph(uint8_t b) {
  emitAttr();
  base::appendUtf8(out_, glyphOf(b));
  if (++col_ > kScreenCols) {
    // The PC wraps at once; the terminal would wait for the next character.
    col_ = 1;
    emit("\r");
    lineFeed();
  }
}

void Console::setScreenRows(int rows) {
  rows_ = std::clamp(rows, 1, kScreenRows);
  windowBottom_ = std::min(windowBottom_, rows_);
}

void Console::setColours(int foreground, int background) {
  attr_ = ((background & 0x07) << 4) | (foreground & 0x0F);
}

void Console::setForeground(int foreground) { attr_ = (attr_ & 0xF0) | (foreground & 0x0F); }

void Console::moveCursor(int row, int col) {
  row_ = std::clamp(row, 1, rows_);
  col_ = std::clamp(col, 1, kScreenCols);
  emitPosition();
}

void Console::showCursor(bool visible) { emit(visible ? "\x1b[?25h" : "\x1b[?25l"); }

void Console::clearScreen() {
  emitAttr();
  emit("\x1b[2J");
  moveCursor(1, 1);
}

void Console::setWindow(int top, int bottom) {
  windowTop_ = std::clamp(top, 1, rows_);
  windowBottom_ = std::clamp(bottom, windowTop_, rows_);
  // Setting the region homes the terminal's cursor; put it back.
  emit("\x1b[" + std::to_string(windowTop_) + ";" + std::to_string(windowBottom_) + "r");
  emitPosition();
}

void Console::clearWindow() {
  emitAttr();
  for (int r = windowTop_; r <= windowBottom_; ++r) {
    emit("\x1b[" + std::to_string(r) + ";1H\x1b[2K");
  }
  moveCursor(windowTop_, 1);
}

void Console::printText(const std::string& text) {
  for (unsigned char b : text) {
    switch (b) {
      case 7: bell(); break;
      case 8:
        if (col_ > 1) {
          --col_;
          emit("\b");
        }
        break;
      case 10: lineFeed(); break;
      case 13:
        col_ = 1;
        emit("\r");
        break;
      default: glyph(b); break;
    }
  }
}

void Console::printLine(const std::string& text) { printText(text + "\r\n"); }

void Console::fillCells(uint8_t b, int count) {
  emitAttr();
  count = std::min(count, kScreenCols - col_ + 1);
  for (int i = 0; i < count; ++i) base::appendUtf8(out_, glyphOf(b));
  emitPosition();  // also ends the terminal's wait to wrap after the last column
}

void Console::bell() { emit("\a"); }

void Console::flush() {
  if (out_.empty()) return;
  std::string bytes;
  bytes.swap(out_);
  terminal_.write(bytes.data(), bytes.size());
}

std::string Console::readKey() {
  for (;;) {
    while (keys_.hasKey()) {
      const base::Key key = keys_.take();
      if (key.code != base::kRefusedKey) return base::keyText(key.code);
      bell();  // a character the PC cannot hold
    }
    flush();
    // The terminal's read times the wait for the rest of a sequence, so the
    // decoder's own clock stays at 0.
    const bool pending = keys_.partial();
    int b = terminal_.readByte(pending ? static_cast<int>(keys_.waitMs) : -1);
    if (b < 0) {
      if (pending) keys_.settle();
      continue;
    }
    keys_.feed(static_cast<uint8_t>(b), 0);
  }
}

}  // namespace editor
