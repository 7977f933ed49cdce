// The colour builder, the cursor codes, the clear screen and centring, for the
// three emulations, on a started library with a caller on the line.
#include <gtest/gtest.h>

#include <string>

#include "started_library.h"
#include "support/scripted.h"
#include "termlib/codes.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/output.h"

namespace {

namespace scripted = services::scripted;

constexpr termlib::Emulation kAscii = termlib::Emulation::ascii, kAnsi = termlib::Emulation::ansi,
                             kAvatar = termlib::Emulation::avatar;
// A std::string, not a char array, so that E + "[1m" joins two strings.
const std::string E = "\x1b";

// Building the string one value at a time keeps a zero byte in it and takes values above 127, such
// as the 0x9F of an AVATAR attribute.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// Starts the library before each test body. The tests then choose the emulation through
// lib.setup.emulation, and place the attribute or the cursor themselves where the expected bytes
// depend on them.
class Codes : public testlib::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    start();
  }
  // What one operation sent to the caller.
  template <typename F>
  std::string sentBy(F operation) {
    // Emptying the record first means the result holds this operation's bytes alone; whatever was
    // sent before is lost to later checks.
    scripted::clearSent();
    operation();
    return scripted::sent();
  }
};

// An attribute is background * 16 + foreground, with bit 7 as blink. From 27 (0x1B, bright cyan on
// blue) to (3, 1), dropping the brightness takes a reset, which also loses the blue, so both
// colours are sent again. To (3, 0) the reset has already made the background black, and only the
// foreground follows.
TEST_F(Codes, ColourBuilderTable) {
  struct Case {
    termlib::Emulation emulation;
    int attribute, foreground, background;
    std::string code;
    int after;
  } cases[] = {
      // ANSI: only the differences, bold on to brighten, a reset to darken.
      {kAnsi, 7, 14, 0, E + "[1m" + E + "[33m", 14},
      {kAnsi, 14, 2, 0, E + "[0m" + E + "[32m", 2},
      {kAnsi, 2, 2, 1, E + "[44m", 0x12},
      {kAnsi, 27, 3, 1, E + "[0m" + E + "[36m" + E + "[44m", 0x13},  // the reset blacked the background
      {kAnsi, 27, 3, 0, E + "[0m" + E + "[36m", 0x03},
      {kAnsi, 7, 7, 0, "", 7},
      {kAnsi, 15, 12, 0, E + "[31m", 12},                // bright to bright: no bold, no reset
      {kAnsi, 7, 7, 9, E + "[44m", 0x97},                // background 8-15: its low bits, no blink code
      {kAnsi, 0x87, 7, 8, "", 0x87},                     // blink set: old background counts as 8
      // AVATAR: one set-attribute command, or nothing when unchanged.
      {kAvatar, 7, 14, 1, bytes({22, 1, 0x1E}), 0x1E},
      {kAvatar, 0x1E, 14, 1, "", 0x1E},
      {kAvatar, 7, 15, 9, bytes({22, 1, 0x9F}), 0x9F},   // background 8-15 sets blink
      // ASCII: nothing, and the attribute is left alone.
      {kAscii, 27, 14, 0, "", 27},
  };
  for (const Case& c : cases) {
    lib.setup.emulation = c.emulation;
    // Every row sets its own starting attribute, so no row depends on the one before it.
    lib.emulator.setAttribute(static_cast<uint8_t>(c.attribute));
    const std::string code =
        termlib::COLORCODE(lib, static_cast<int16_t>(c.foreground), static_cast<int16_t>(c.background));
    EXPECT_EQ(code, c.code) << "emulation " << static_cast<int>(c.emulation) << " from " << c.attribute << " to ("
                            << c.foreground << ", " << c.background << ")";
    // The builder records the new attribute itself, although nothing has been sent. From 7 to (7,
    // 9) the code is only ESC [44m, which the emulator would read as 0x17, yet the attribute must
    // become 0x97.
    EXPECT_EQ(emu().attribute(), c.after) << "emulation " << static_cast<int>(c.emulation) << " from " << c.attribute;
  }
}

// The order of the calls matters: each compares with the attribute the previous one left, 7 to 14
// to 2 to 0x12. The last sends only a background because the foreground is already 2.
TEST_F(Codes, SetColorSequenceFromLightGrey) {
  lib.setup.emulation = kAnsi;
  lib.emulator.setAttribute(7);
  EXPECT_EQ(sentBy([&] { termlib::SETCOLOR(lib, 14, 0); }), E + "[1m" + E + "[33m");
  EXPECT_EQ(sentBy([&] { termlib::SETCOLOR(lib, 2, 0); }), E + "[0m" + E + "[32m");
  EXPECT_EQ(sentBy([&] { termlib::SETCOLOR(lib, 2, 1); }), E + "[44m");
  EXPECT_EQ(emu().attribute(), 0x12);
  scripted::clearSent();
  termlib::SENDTEXT(lib, "x");
  // Drawing the x moved the cursor one column on, so its cell is at column() - 1.
  EXPECT_EQ(scripted::attr(emu().row(), emu().column() - 1), 0x12) << "the local screen took the colours too";
}

TEST_F(Codes, AvatarSameColourTwiceSendsOnce) {
  lib.setup.emulation = kAvatar;
  lib.emulator.setAttribute(7);
  EXPECT_EQ(sentBy([&] { termlib::SETCOLOR(lib, 10, 0); }), bytes({22, 1, 10}));
  EXPECT_EQ(sentBy([&] { termlib::SETCOLOR(lib, 10, 0); }), "");
}

// Text sent without SETCOLOR still passes through the local emulator, whose attribute is what
// COLORCODE compares with. After ESC [1;33m it is 14, so asking for (14, 0) yields nothing.
TEST_F(Codes, ColoursSentAsRawTextAreWhatTheBuilderComparesWith) {
  lib.setup.emulation = kAnsi;
  termlib::SENDTEXT(lib, E + "[1;33m");  // a picture's own colour codes
  EXPECT_EQ(termlib::COLORCODE(lib, 14, 0), "");
  termlib::SENDTEXT(lib, "\x0c");  // a form feed leaves cyan on black
  EXPECT_EQ(termlib::COLORCODE(lib, 3, 0), "");
  // From 3 to 7 neither colour is bright, so one foreground code is enough, with no bold or reset.
  EXPECT_EQ(termlib::COLORCODE(lib, 7, 0), E + "[37m");
}

TEST_F(Codes, CursorTo) {
  lib.setup.emulation = kAnsi;
  // ANSI spells row and column as decimal digits, here ESC [5;10H; AVATAR below sends them as one
  // raw byte each.
  EXPECT_EQ(sentBy([&] { termlib::CURSORTO(lib, 5, 10); }), bytes({27, 91, 53, 59, 49, 48, 72}));
  EXPECT_EQ(emu().row(), 5);
  EXPECT_EQ(emu().column(), 10);
  lib.setup.emulation = kAvatar;
  EXPECT_EQ(sentBy([&] { termlib::CURSORTO(lib, 7, 20); }), bytes({22, 8, 7, 20}));
  EXPECT_EQ(emu().row(), 7);
  EXPECT_EQ(emu().column(), 20);
}

TEST_F(Codes, CursorToInPlainTextMovesOnlyDownAndRight) {
  lib.setup.emulation = kAscii;
  // The carriage return fixes the column at 1, which the counts of spaces below rely on.
  termlib::SENDTEXT(lib, "\r");
  EXPECT_EQ(sentBy([&] { termlib::CURSORTO(lib, emu().row(), emu().column()); }), " ");
  const int16_t row = emu().row();
  // The line ends bring the cursor to column 1, and the spaces run through the target column, so
  // five of them leave it at 6. The row must have two more below it in the window, or the line
  // ends would scroll and the row check would fail.
  EXPECT_EQ(sentBy([&] { termlib::CURSORTO(lib, static_cast<int16_t>(row + 2), 5); }), "\r\n\r\n     ");
  EXPECT_EQ(emu().row(), row + 2);
  EXPECT_EQ(emu().column(), 6);
  // Up and left cannot be done: nothing is sent.
  EXPECT_EQ(sentBy([&] { termlib::CURSORTO(lib, 1, 1); }), "");
}

TEST_F(Codes, ClearScreenPerEmulation) {
  lib.setup.emulation = kAnsi;
  termlib::SENDTEXT(lib, E + "[44mfilled");
  // The reset has to come before ESC [2J, because the emulator clears in the current colour and
  // would otherwise leave the window blue.
  EXPECT_EQ(sentBy([&] { termlib::CLEARSCREEN(lib); }), E + "[0m" + E + "[2J");
  EXPECT_EQ(emu().attribute(), 7);
  EXPECT_EQ(emu().row(), 1);
  EXPECT_EQ(emu().column(), 1);
  EXPECT_EQ(scripted::row(1), std::string(80, ' '));
  // Index 1 of the row string is column 2, so the name is expected in columns 2 to 9.
  EXPECT_EQ(scripted::row(25).substr(1, 8), "Jane Doe") << "the status line is drawn again";

  for (termlib::Emulation emulation : {kAscii, kAvatar}) {
    lib.setup.emulation = emulation;
    termlib::SENDTEXT(lib, "filled");
    EXPECT_EQ(sentBy([&] { termlib::CLEARSCREEN(lib); }), "\x0c");
    // Both emulations clear with a form feed, which leaves cyan on black (3), not the 7 that
    // follows the ANSI reset.
    EXPECT_EQ(emu().attribute(), 3);
    EXPECT_EQ(scripted::row(1), std::string(80, ' '));
  }
}

TEST_F(Codes, CenterText) {
  const std::string twenty(20, 'c');
  // The row is pinned to 4 because the AVATAR code carries it as a byte; the column stays as it
  // was.
  lib.emulator.moveCursor(4, emu().column());
  lib.setup.emulation = kAnsi;
  // Twenty characters leave 60 columns, half of which is 30: ANSI moves right by 29, AVATAR names
  // column 30, and plain text sends 30 spaces after a carriage return.
  EXPECT_EQ(termlib::CENTERTEXT(lib, twenty), E + "[29C" + twenty);
  lib.setup.emulation = kAvatar;
  EXPECT_EQ(termlib::CENTERTEXT(lib, twenty), bytes({22, 8, 4, 30}) + twenty);
  lib.setup.emulation = kAscii;
  EXPECT_EQ(termlib::CENTERTEXT(lib, twenty), "\r" + std::string(30, ' ') + twenty);
  EXPECT_EQ(scripted::sent(), "") << "centring sends nothing";
}

// The limit follows from halving the free columns: 78 characters give (80 - 78) / 2 = 1, while 79
// give 0, which counts as column 1. ANSI then needs no move at all, and plain text only the
// carriage return.
TEST_F(Codes, CenterTextOfSeventyNineOrMoreStartsAtColumnOne) {
  lib.emulator.moveCursor(4, emu().column());
  struct Case {
    size_t length;
    termlib::Emulation emulation;
    std::string prefix;
  } cases[] = {
      {78, kAnsi, E + "[0C"},            // still a centring column: unchanged
      {78, kAvatar, bytes({22, 8, 4, 1})},
      {78, kAscii, "\r "},
      {79, kAnsi, ""},
      {79, kAvatar, bytes({22, 8, 4, 1})},
      {79, kAscii, "\r"},
      {200, kAnsi, ""},
      {200, kAvatar, bytes({22, 8, 4, 1})},
      {200, kAscii, "\r"},
  };
  for (const Case& c : cases) {
    lib.setup.emulation = c.emulation;
    const std::string text(c.length, 't');
    // The text is expected whole after the prefix, even at 200 characters: centring does not cut
    // it to the line.
    EXPECT_EQ(termlib::CENTERTEXT(lib, text), c.prefix + text)
        << c.length << " characters, emulation " << static_cast<int>(c.emulation);
  }
}

}  // namespace
