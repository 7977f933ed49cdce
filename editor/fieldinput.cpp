#include "editor/fieldinput.h"

#include "editor/console.h"

namespace editor {

namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;

// Takes back the last character. The cell left of the cursor gets the fill;
// in column 1 (after a key that moved the cursor) nothing moves.
void takeBack(std::string& result, char fill) {
  if (console.col > 1) {
    int row = console.row, col = console.col - 1;
    moveCursor(row, col);
    printText(std::string(1, fill));
    moveCursor(row, col);
  }
  result.pop_back();
}

}  // namespace

void FIELDINPUT(int n, std::string& result, int fill, size_t maxBytes) {
  char f = static_cast<char>(fill == 0 ? 32 : fill);
  result.clear();
  showCursor(true);
  fillCells(static_cast<uint8_t>(f), n);
  int i = 1;
  while (i <= n) {
    std::string key = readKey();
    if (key.size() == 1 && key[0] == kBackspace) {
      if (result.empty()) {
        bell();
      } else {
        takeBack(result, f);
        --i;
      }
    } else if (key.size() == 1 && key[0] == kEnter) {
      printText("\r\n");
      showCursor(false);
      return;
    } else if (result.size() + key.size() > maxBytes) {
      bell();  // the setting could not be stored any longer
    } else {
      result += key;
      printText(key);
      ++i;
    }
  }
}

}  // namespace editor
