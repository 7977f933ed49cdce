// Drawing the text memory on the sysop's terminal, read back with an
// independent terminal: the PC glyphs, the colours, only what changed, and a
// terminal smaller than the PC screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/pccolours.h"
#include "services/linux_screen.h"
#include "support/vtscreen.h"

namespace {

using services::kColumns;
using services::kRows;
using base::attributeCodes;
using services::linuxmachine::drawFrame;
using services::linuxmachine::Frame;
using services::linuxmachine::kEnterScreen;
using services::linuxmachine::TerminalView;
using testpty::VtScreen;

// Each cell is two bytes, the character and then its attribute. Attribute 7 is light grey on
// black.
Frame blank() {
  Frame f;
  for (int i = 0; i < services::kVideoBytes; i += 2) {
    f.cells[i] = ' ';
    f.cells[i + 1] = 7;
  }
  return f;
}

// Rows and columns count from 1, as on a terminal: row 3, column 10 is cell 2 * 80 + 9 = 169, at
// byte 338. Text that passes the last column runs on into the next row, and the caller must keep
// it within the frame.
void put(Frame& f, int row, int column, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t* cell = f.cells + ((row - 1) * kColumns + column - 1 + static_cast<int>(i)) * 2;
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = attr;
  }
}

// A terminal and the renderer's idea of it, fed what each drawing writes.
struct Screen {
  // The view must have the same size as the terminal, and the entering sequence has to reach the
  // terminal before the first drawing does.
  explicit Screen(int rows = kRows, int columns = kColumns) : vt(rows, columns) {
    view.rows = rows;
    view.columns = columns;
    vt.feed(kEnterScreen);
  }
  // The view remembers what was drawn, so the result holds only what this frame changed since the
  // last call.
  std::string draw(const Frame& f) {
    std::string out;
    drawFrame(view, f, out);
    vt.feed(out);
    return out;
  }
  VtScreen vt;
  TerminalView view;
};

TEST(Renderer, EveryByteShowsAsItsPcGlyph) {
  Frame f = blank();
  // Four rows of 64 codes each: 0-63, 64-127, 128-191, 192-255.
  for (int b = 0; b < 256; ++b) put(f, 1 + b / 64, 1 + b % 64, std::string(1, static_cast<char>(b)), 7);
  Screen s;
  s.draw(f);
  struct Glyph {
    int code;
    const char* utf8;
  };
  const Glyph glyphs[] = {{0, " "},        {1, "\u263A"},   {7, "\u2022"},   {8, "\u25D8"},
                          {10, "\u25D9"},  {13, "\u266A"},  {27, "\u2190"},  {31, "\u25BC"},
                          {65, "A"},       {127, "\u2302"}, {128, "\u00C7"}, {176, "\u2591"},
                          {201, "\u2554"}, {219, "\u2588"}, {227, "\u03C0"}, {254, "\u25A0"}};
  for (const Glyph& g : glyphs) {
    // Code 219 is found in row 1 + 3 = 4, column 1 + 27 = 28.
    const std::string cell = s.vt.cell(1 + g.code / 64, 1 + g.code % 64);
    // A blank cell may read back as an empty string, which counts as a space.
    EXPECT_EQ(cell.empty() ? " " : cell, g.utf8) << "code " << g.code;
  }
  EXPECT_EQ(s.vt.row(5), "") << "nothing spilled beyond the drawn rows";
}

TEST(Renderer, SixteenColoursOnEightBackgrounds) {
  Frame f = blank();
  // The loop stops at 128 because bit 7 is the blink bit. Attribute 0x1F lands in row 2, column
  // 16, and must read back as foreground 15 on background 1.
  for (int a = 0; a < 128; ++a) put(f, 1 + a / 16, 1 + a % 16, "x", static_cast<uint8_t>(a));
  Screen s;
  s.draw(f);
  for (int a = 0; a < 128; ++a) {
    const int r = 1 + a / 16, c = 1 + a % 16;
    EXPECT_EQ(s.vt.fg(r, c), a & 15) << "attribute " << a;
    EXPECT_EQ(s.vt.bg(r, c), a >> 4) << "attribute " << a;
  }
}

TEST(Renderer, BlinkBitAsksForBlinking) {
  // ANSI swaps the PC's red and blue bits. In 0x8C, foreground 12 is light red, hence 91,
  // background 0 is 40 and the top bit adds the 5. In 0x1E, yellow 14 gives 93 and blue 1 gives
  // 44.
  EXPECT_EQ(attributeCodes(0x8C), "\x1b[0;91;40;5m");
  EXPECT_EQ(attributeCodes(0x1E), "\x1b[0;93;44m");
}

TEST(Renderer, OnlyChangedCellsAreDrawnAgain) {
  Frame f = blank();
  put(f, 3, 10, "hello world", 0x1F);
  Screen s;
  s.draw(f);
  EXPECT_EQ(s.draw(f), "") << "nothing changed, nothing written";
  // The text starts in column 10, so its seventh letter, the w, stands in column 16.
  put(f, 3, 16, "W", 0x1F);
  const std::string out = s.draw(f);
  // A move, the colour, the glyph and the move back to the cursor: no more.
  EXPECT_LT(out.size(), 40u) << testing::PrintToString(out);
  EXPECT_EQ(out.find("hello"), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(s.vt.row(3), "         hello World");
  f.cursorRow = 7;
  f.cursorColumn = 2;
  // A cursor that moves over unchanged cells costs one move sequence, with no colour and no glyph.
  EXPECT_EQ(s.draw(f), "\x1b[7;2H");
  EXPECT_EQ(s.vt.cursorRow(), 7);
  EXPECT_EQ(s.vt.cursorCol(), 2);
}

TEST(Renderer, SmallerTerminalShowsWhatFitsWithoutWrapping) {
  Frame f = blank();
  for (int r = 1; r <= kRows; ++r) {
    std::string row(kColumns, static_cast<char>('A' + r - 1));
    // Index 59 is column 60, the last one that fits the small terminal. If anything were written
    // beyond it, the text would wrap and spoil the rows below.
    row[59] = '|';
    put(f, r, 1, row, 7);
  }
  f.cursorRow = 25;
  f.cursorColumn = 70;
  Screen s(20, 60);
  s.draw(f);
  for (int r = 1; r <= 20; ++r)
    EXPECT_EQ(s.vt.row(r), std::string(59, static_cast<char>('A' + r - 1)) + "|") << s.vt.dump();
  EXPECT_FALSE(s.vt.cursorVisible()) << "the cursor is off the terminal";

  // A resize: the view is reset and the next drawing is a full one.
  s.view.valid = false;
  s.view.rows = 25;
  s.view.columns = 80;
  // This terminal has seen none of the earlier output, so row 25 can only be complete if the whole
  // frame is written again, including cells that have not changed.
  VtScreen bigger(25, 80);
  std::string out;
  drawFrame(s.view, f, out);
  bigger.feed(kEnterScreen);
  bigger.feed(out);
  EXPECT_EQ(bigger.row(25), std::string(59, 'Y') + "|" + std::string(20, 'Y'));
  // Row 25, column 70 fits now, so the cursor hidden by the small terminal must be shown again.
  EXPECT_TRUE(bigger.cursorVisible());
}

}  // namespace
