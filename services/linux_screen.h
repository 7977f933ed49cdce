// Drawing the 80x25 text memory on the sysop's terminal: a diff of what the
// terminal shows against the next frame, as one string of bytes (UTF-8 for
// the glyphs of code page 437, SGR for the 16 colours and blink).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "services/services.h"

namespace services::linuxmachine {

struct Frame {
  uint8_t cells[kVideoBytes];  // character, attribute, as in the text memory
  int cursorRow = 1;           // from 1
  int cursorColumn = 1;
  bool cursorShown = true;
};

// What the terminal shows now, as far as the renderer knows.
struct TerminalView {
  bool valid = false;   // false: nothing known, the next drawing is a full one
  Frame shown{};
  int rows = kRows;     // the terminal's size
  int columns = kColumns;
  // Where the terminal's cursor and pen are while drawing (-1: unknown).
  int atRow = -1, atColumn = -1;
  int pen = -1;
  bool cursorVisible = true;
};

// Whether the terminal shows these cells and this cursor already: then there
// is nothing to draw (the common case, asked after every text).
inline bool showsAlready(const TerminalView& view, const uint8_t* cells, int cursorRow, int cursorColumn,
                         bool cursorShown) {
  return view.valid && view.shown.cursorRow == cursorRow && view.shown.cursorColumn == cursorColumn &&
         view.shown.cursorShown == cursorShown && std::memcmp(view.shown.cells, cells, kVideoBytes) == 0;
}

// Appends the bytes that turn the terminal's picture into `next` and records
// it as shown. Appends nothing when nothing changed.
void drawFrame(TerminalView& view, const Frame& next, std::string& out);

// Taking the terminal over and giving it back: alternate screen, no autowrap;
// and back to the normal screen with default colours and a visible cursor.
extern const char kEnterScreen[];
extern const char kLeaveScreen[];

}  // namespace services::linuxmachine
