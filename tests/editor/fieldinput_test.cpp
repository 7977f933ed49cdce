// FIELDINPUT on scripted keys, read back from an independent terminal.
#include "editor/fieldinput.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>

#include "editor/console.h"
#include "editor/terminal.h"
#include "support/vtscreen.h"

namespace {

// The scripted terminal: keys queued by the test, output kept.
class ScriptedTerminal final : public editor::Terminal {
 public:
  std::deque<unsigned char> keys;
  std::string output;

  void write(const char* bytes, size_t n) override { output.append(bytes, n); }

  int readByte(int timeoutMs) override {
    if (keys.empty()) {
      if (timeoutMs >= 0) return -1;
      throw std::runtime_error("the field waited for a key the script does not have");
    }
    int b = keys.front();
    keys.pop_front();
    return b;
  }
};

const std::string kUp = "\x1b[A";  // the terminal's bytes for the Up arrow
const std::string kUpKey = std::string("\0H", 2);  // its key text: NUL and scan code 72

struct Case {
  const char* what;
  int n;
  int fill;
  size_t maxBytes;
  std::string typed;
  std::string result;
  int cursorRow, cursorCol;  // after the call; the field starts at row 5, column 10
  std::string rowAfter;      // row 5 afterwards, from column 10
  int bells;
  size_t keysLeft;
  bool cursorShown;  // Enter hides it; a field that filled up leaves it shown
};

class FieldInput : public testing::TestWithParam<Case> {
 protected:
  ScriptedTerminal terminal;
  editor::Console console{terminal};
};

TEST_P(FieldInput, ReadsTheKeysIntoTheField) {
  const Case& c = GetParam();
  terminal.keys.assign(c.typed.begin(), c.typed.end());
  console.moveCursor(5, 10);
  std::string result = "old";
  editor::FIELDINPUT(console, c.n, result, c.fill, c.maxBytes);
  console.flush();

  testpty::VtScreen screen;
  screen.feed(terminal.output);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(screen.cursorRow(), c.cursorRow) << screen.dump();
  EXPECT_EQ(screen.cursorCol(), c.cursorCol) << screen.dump();
  EXPECT_EQ(screen.row(5).substr(std::min<size_t>(9, screen.row(5).size())), c.rowAfter);
  EXPECT_EQ(screen.bells(), c.bells);
  EXPECT_EQ(terminal.keys.size(), c.keysLeft);
  EXPECT_EQ(screen.cursorVisible(), c.cursorShown);
  EXPECT_EQ(console.row(), c.cursorRow);  // the console's idea of the cursor agrees
  EXPECT_EQ(console.col(), c.cursorCol);
}

const std::string k70(70, 'k');

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldInput,
    testing::Values(
        Case{"Enter first gives the empty text and the next row", 70, 0, editor::kNoByteLimit,
             "\r", "", 6, 1, "", 0, 0, false},
        Case{"one keystroke ends a field of one", 1, 255, editor::kNoByteLimit, "xy", "x", 5, 11,
             "x", 0, 1, true},
        Case{"Backspace on the empty field only beeps", 1, 255, editor::kNoByteLimit, "\b\x7fz",
             "z", 5, 11, "z", 2, 0, true},
        Case{"Backspace after three leaves two and the fill in the third cell", 70, '_',
             editor::kNoByteLimit, "abc\b\r", "ab", 6, 1, "ab" + std::string(68, '_'), 0, 0, false},
        Case{"typing goes on in the cell Backspace cleared", 70, '_', editor::kNoByteLimit,
             "abc\bd\r", "abd", 6, 1, "abd" + std::string(67, '_'), 0, 0, false},
        Case{"the n-th keystroke ends the input without Enter", 70, 0, editor::kNoByteLimit,
             k70 + "\r", k70, 5, 80, k70, 0, 1, true},
        Case{"a two-character key counts as one keystroke", 2, 0, editor::kNoByteLimit,
             kUp + kUp, kUpKey + kUpKey, 5, 14, " H H", 0, 0, true},
        Case{"Backspace after a two-character key keeps its first character", 70, 0,
             editor::kNoByteLimit, kUp + "\b\r", std::string(1, '\0'), 6, 1, "", 0, 0, false},
        Case{"a key that would pass the byte limit is refused", 5, 0, 3, "ab" + kUp + "cd\r",
             "abc", 6, 1, "abc", 2, 0, false},
        Case{"a character without a code page 437 form is refused", 1, 255,
             editor::kNoByteLimit, "\xe2\x82\xac\xc3\xa9", "\x82", 5, 11, "\xc3\xa9", 1, 0, true},
        Case{"keys after Enter stay unread", 3, 0, editor::kNoByteLimit, "a\rb", "a", 6, 1, "a",
             0, 1, false}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// A line feed typed as text moves the cursor down to column 1 of the field's
// row below; Backspace there takes the character back but never goes left.
TEST(FieldInputCursor, BackspaceNeverMovesLeftOfColumnOne) {
  ScriptedTerminal terminal;
  editor::Console console(terminal);
  std::string typed = "\n\b\b\r";
  terminal.keys.assign(typed.begin(), typed.end());
  console.moveCursor(5, 1);
  std::string result;
  editor::FIELDINPUT(console, 70, result, 0);
  console.flush();
  testpty::VtScreen screen;
  screen.feed(terminal.output);
  EXPECT_EQ(result, "");
  EXPECT_EQ(screen.bells(), 1);  // the second Backspace found the field empty
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorCol(), 1);
}

// On a terminal of 24 rows the window ends at row 24: line feeds typed into
// the field scroll there, and the console's cursor stays where the terminal's is.
TEST(FieldInputCursor, AShorterTerminalScrollsAtItsLastRow) {
  ScriptedTerminal terminal;
  editor::Console console(terminal);
  console.setScreenRows(24);
  console.setWindow(4, 25);
  std::string typed = "\n\n\nx\b\r";
  terminal.keys.assign(typed.begin(), typed.end());
  console.moveCursor(23, 1);
  std::string result;
  editor::FIELDINPUT(console, 70, result, '_');
  console.flush();
  testpty::VtScreen screen(24, 80);
  screen.feed(terminal.output);
  EXPECT_EQ(result, "\n\n\n");
  EXPECT_EQ(screen.row(24), "");  // Enter scrolled the field's last row up
  EXPECT_EQ(screen.row(23), "_");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.col(), 1);
}

}  // namespace
