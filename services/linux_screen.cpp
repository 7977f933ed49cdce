/*
 * Compares the wanted frame with the one recorded in the view and appends escape sequences and
 * glyphs for the cells that differ. Cursor place, pen and cursor visibility carry over between
 * calls, so a sequence the terminal does not need is left out. This relies on the appended bytes
 * reaching the terminal complete and in order; after other output there, valid must be false.
 */
#include "services/linux_screen.h"

#include <cstring>

#include "base/cp437.h"
#include "base/pccolours.h"

namespace services::linuxmachine {

const char kEnterScreen[] = "\x1b[?1049h\x1b[?7l";
const char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

namespace {

void moveTo(TerminalView& view, int row, int column, std::string& out) {
  if (view.atRow == row && view.atColumn == column) return;
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
  view.atRow = row;
  view.atColumn = column;
}

}  // namespace

void drawFrame(TerminalView& view, const Frame& next, std::string& out) {
  if (showsAlready(view, next.cells, next.cursorRow, next.cursorColumn, next.cursorShown)) return;
  const bool full = !view.valid;

  if (full) {
    // Default colours outside the 80x25 area of a larger terminal.
    out += "\x1b[0m\x1b[H\x1b[2J";
    view.atRow = view.atColumn = 1;
    // No attribute byte equals -1, so the first cell drawn sends its colours.
    view.pen = -1;
  }
  const int rows = view.rows < kRows ? view.rows : kRows;
  const int columns = view.columns < kColumns ? view.columns : kColumns;
  const bool inside = next.cursorRow >= 1 && next.cursorRow <= rows && next.cursorColumn >= 1 &&
                      next.cursorColumn <= columns;
  const bool visible = next.cursorShown && inside;
  if (full) view.cursorVisible = !visible;  // the cursor's state is always sent after a full drawing

  for (int r = 0; r < rows; ++r) {
    const uint8_t* now = next.cells + r * kColumns * 2;
    const uint8_t* was = view.shown.cells + r * kColumns * 2;
    if (!full && std::memcmp(now, was, static_cast<size_t>(columns) * 2) == 0) continue;
    for (int c = 0; c < columns; ++c) {
      const uint8_t ch = now[c * 2], attr = now[c * 2 + 1];
      if (!full && ch == was[c * 2] && attr == was[c * 2 + 1]) continue;
      // With c = 4 and 5 both changed, the first moves to column 5 and leaves atColumn at 6, so
      // the second needs no move.
      moveTo(view, r + 1, c + 1, out);
      if (view.pen != attr) {
        out += base::attributeCodes(attr);
        view.pen = attr;
      }
      out += base::utf8Glyph(ch);
      // At the terminal's last column the cursor's place is uncertain (pending wrap).
      if (c + 1 < view.columns)
        ++view.atColumn;
      else
        view.atRow = view.atColumn = -1;
    }
  }

  if (inside) moveTo(view, next.cursorRow, next.cursorColumn, out);
  if (visible != view.cursorVisible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    view.cursorVisible = visible;
  }
  // Cells cropped by a small terminal are recorded too, so a new size needs valid cleared before
  // they get drawn.
  view.shown = next;
  view.valid = true;
}

}  // namespace services::linuxmachine
