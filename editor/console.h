// The editor's text screen on the sysop's terminal: an 80x25 PC screen with
// colours, a cursor, a window that confines printing and scrolling, and the
// keyboard. Texts are code page 437; the terminal speaks UTF-8.
#pragma once
#include <cstdint>
#include <string>

#include "base/keydecoder.h"
#include "editor/fieldkeys.h"
#include "editor/terminal.h"

namespace editor {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

class Console {
 public:
  // Draws on and reads keys from the terminal, which outlives the console.
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  // The rows the terminal has, if fewer than the screen's 25; before anything is shown.
  void setScreenRows(int rows);

  void setColours(int foreground, int background);
  void setForeground(int foreground);
  void moveCursor(int row, int col);
  void showCursor(bool visible);
  void clearScreen();  // the whole screen in the current colours; cursor to 1,1
  void setWindow(int top, int bottom);
  void clearWindow();  // the window's rows; cursor to its first row, column 1
  // Prints CP437 text at the cursor: BEL sounds, BS, LF and CR move the cursor,
  // every other byte shows its glyph; a full row wraps and the window scrolls.
  void printText(const std::string& text);
  void printLine(const std::string& text);  // and a line end
  // Shows count copies of a glyph from the cursor on, up to the row's end at
  // most, and leaves the cursor where it was.
  void fillCells(uint8_t glyph, int count);
  void bell();
  // Sends what has been printed so far.
  void flush();

  // Waits for a key and returns its text: one CP437 character, or NUL and the
  // scan code. A typed character with no CP437 form is refused with the bell.
  std::string readKey();

  // The cursor as the PC has it, 1-based.
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  void emit(const std::string& bytes) { out_ += bytes; }
  void emitPosition();
  void emitAttr();
  void lineFeed();
  void glyph(uint8_t b);

  Terminal& terminal_;
  int rows_ = kScreenRows;  // fewer when the terminal is shorter than the PC screen
  int row_ = 1;
  int col_ = 1;
  int windowTop_ = 1;  // printing, scrolling and clearing stay in these rows
  int windowBottom_ = kScreenRows;
  int attr_ = 0x07;     // background * 16 + foreground
  int shownAttr_ = -1;  // what the terminal was last told (-1: not yet)
  std::string out_;     // bytes not yet written to the terminal
  base::KeyDecoder keys_{base::kEscapeWaitMs, fieldKeys};
};

}  // namespace editor
