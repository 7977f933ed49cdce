#include "editor/fieldinput.h"

namespace editor {

namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;

// Takes back the last character. The cell left of the cursor gets the fill;
// in column 1 (after a key that moved the cursor) nothing moves.
void takeBack(Console& console, std::string& result, char fill) {
  if (console.col() > 1) {
    int row = console.row(), col = console.col() - 1;
    console.moveCursor(row, col);
    console.printText(std::string(1, fill));
    console.moveCursor(row, col);
  }
  result.pop_back();
}

}  // namespace

void FIELDINPUT(Console& console, int n, std::string& result, int fill, size_t maxBytes) {
  char f = static_cast<char>(fill == 0 ? 32 : fill);
  result.clear();
  console.showCursor(true);
  console.fillCells(static_cast<uint8_t>(f), n);
  int i = 1;
  while (i <= n) {
    std::string key = console.readKey();
    if (key.size() == 1 && key[0] == kBackspace) {
      if (result.empty()) {
        console.bell();
      } else {
        takeBack(console, result, f);
        --i;
      }
    } else if (key.size() == 1 && key[0] == kEnter) {
      console.printText("\r\n");
      console.showCursor(false);
      return;
    } else if (result.size() + key.size() > maxBytes) {
      console.bell();  // the setting could not be stored any longer
    } else {
      result += key;
      console.printText(key);
      ++i;
    }
  }
}

}  // namespace editor
