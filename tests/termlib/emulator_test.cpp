// Byte streams through the local screen emulator: the cursor, the attribute and
// the rows of the 80x25 text memory afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/textcells.h"
#include "services/services.h"
#include "support/scripted.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/output.h"

namespace {

namespace scripted = services::scripted;
// The library these tests draw through: each starts it afresh (startEmulator).
termlib::Library lib;
termlib::Emulator& emu() { return lib.emulator; }

const std::string E = "\x1b";   // ESC
const std::string V = "\x16";   // ^V, AVATAR command lead-in
const std::string Y = "\x19";   // ^Y, repeat character

std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// A 23-row window with the status rows below it, AVATAR on, drawing in the
// text memory as the library's own emulator.
void startEmulator(int16_t rows = 23, bool avatar = true) {
  scripted::install();
  lib = termlib::Library{};
  lib.emulator = termlib::Emulator(services::videoMemory(), {.avatar = avatar, .windowRows = rows});
}

void feed(const std::string& input) {
  for (unsigned char c : input) emu().EMULATECHAR(c);
}

std::string trimmed(int row) {
  std::string s = scripted::row(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Expected cells: row r from column c holds text, each cell in attribute
// (-1: not checked). With whole set, the rest of the row must be blank.
struct Cells {
  int row, column;
  std::string text;
  int attribute = -1;
  bool whole = true;
};

struct Case {
  const char* behaviour;
  std::string input;
  int row, column, attribute;
  std::vector<Cells> cells;
};

void check(const Case& c) {
  SCOPED_TRACE(c.behaviour);
  startEmulator();
  feed(c.input);
  EXPECT_EQ(emu().row(), c.row);
  EXPECT_EQ(emu().column(), c.column);
  EXPECT_EQ(emu().attribute(), c.attribute);
  for (const Cells& e : c.cells) {
    if (e.whole) {
      std::string expected = std::string(static_cast<size_t>(e.column - 1), ' ') + e.text;
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(trimmed(e.row), expected) << "row " << e.row;
    } else {
      EXPECT_EQ(scripted::row(e.row).substr(static_cast<size_t>(e.column - 1), e.text.size()), e.text)
          << "row " << e.row;
    }
    if (e.attribute >= 0) {
      for (size_t i = 0; i < e.text.size(); ++i)
        EXPECT_EQ(scripted::attr(e.row, e.column + static_cast<int>(i)), e.attribute)
            << "row " << e.row << " column " << e.column + static_cast<int>(i);
    }
  }
}

TEST(Emulator, AnsiSequences) {
  const Case cases[] = {
      {"ESC and a letter shows the letter", E + "A", 1, 2, 7, {{1, 1, "A"}}},
      {"a second ESC starts a new escape", "\r\n\r\nxy" + E + E + "[H", 1, 1, 7, {{3, 1, "xy"}}},
      {"an unknown mode-set shows its bytes", E + "[?7h", 1, 4, 7, {{1, 1, "?7h"}}},
      {"cursor position", E + "[5;10H", 5, 10, 7, {}},
      {"f positions like H", E + "[3;4f", 3, 4, 7, {}},
      {"an empty parameter stores nothing", E + "[;5H", 5, 1, 7, {}},
      {"zero counts as one", E + "[0;0H", 1, 1, 7, {}},
      {"the position is limited to the window", E + "[99;99H", 23, 80, 7, {}},
      {"a fourth digit at 199 drops the sequence", E + "[1999H", 1, 3, 7, {{1, 1, "9H"}}},
      {"198 still takes a digit", E + "[1989H", 23, 1, 7, {}},
      {"up, down, right, left", E + "[10;10H" + E + "[2A" + E + "[B" + E + "[5C" + E + "[3D", 9, 12,
       7, {}},
      {"moves stop at the edges", E + "[5;5H" + E + "[50A" + E + "[90D", 1, 1, 7, {}},
      {"down does not scroll", "top" + E + "[99B", 23, 4, 7, {{1, 1, "top"}}},
      {"save and restore", E + "[4;7H" + E + "[s" + E + "[20;1H" + E + "[u", 4, 7, 7, {}},
      {"2J clears the window and homes", "abc\r\ndef" + E + "[2J", 1, 1, 7, {{1, 1, ""}, {2, 1, ""}}},
      {"J clears whatever its parameter", "abc\r\ndef" + E + "[1J", 1, 1, 7, {{1, 1, ""}, {2, 1, ""}}},
      {"K blanks to the line end in the current colour",
       "abcdef" + E + "[4D" + E + "[44m" + E + "[K", 1, 3, 0x17, {{1, 1, "ab"}, {1, 3, std::string(78, ' '), 0x17, false}}},
      {"m alone resets", E + "[1;31m" + E + "[mX", 1, 2, 7, {{1, 1, "X", 7}}},
      {"bold red", E + "[1;31mX", 1, 2, 12, {{1, 1, "X", 12}}},
      {"the colour map: yellow on blue, blinking", E + "[33;44;5mX", 1, 2, 0x96, {{1, 1, "X", 0x96}}},
      {"reverse keeps bright and blink", E + "[1;5;32;41m" + E + "[7m", 1, 1, 0xAC, {}},
      {"ten parameters are kept, the eleventh is not",
       E + "[0;0;0;0;0;0;0;0;0;1;5m", 1, 1, 15, {}},
      {"unknown colour numbers are ignored", E + "[38;2;99m", 1, 1, 7, {}},
      {"n is swallowed", E + "[6nX", 1, 2, 7, {{1, 1, "X"}}},
      {"an unknown final byte is text", E + "[5Z", 1, 2, 7, {{1, 1, "Z"}}},
      {"music is swallowed up to ^N", "a" + E + "[MFT120 L8 CDE\x0e" + "b", 1, 3, 7, {{1, 1, "ab"}}},
      {"music wants F next", E + "[MxY", 1, 3, 7, {{1, 1, "xY"}}},
      {"ESC abandons music and starts an escape", E + "[MFab" + E + "[3CZ", 1, 5, 7, {{1, 4, "Z"}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Emulator, ControlBytes) {
  const Case cases[] = {
      {"CR returns to column 1", "abc\r", 1, 1, 7, {{1, 1, "abc"}}},
      {"LF keeps the column", "ab\nc", 2, 4, 7, {{1, 1, "ab"}, {2, 3, "c"}}},
      {"BS blanks the cell left of the cursor", "abc\b", 1, 3, 7, {{1, 1, "ab"}}},
      {"BS at the left edge does nothing", "\bx", 1, 2, 7, {{1, 1, "x"}}},
      {"TAB from column 1 to 8", "\t", 1, 8, 7, {}},
      {"TAB from column 8 to 16", "1234567\t", 1, 16, 7, {{1, 1, "1234567"}}},
      {"TAB from column 79 to 80", E + "[1;79H\t", 1, 80, 7, {}},
      {"TAB from column 80 stays", E + "[1;80H\t", 1, 80, 7, {}},
      {"form feed clears in cyan and homes", "abc" + E + "[44m\x0c", 1, 1, 3,
       {{1, 1, std::string(80, ' '), 3}}},
      {"NUL, bell and other controls are glyphs", bytes({0, 7, 1, 127, 255}), 1, 6, 7,
       {{1, 1, bytes({0, 7, 1, 127, 255}), 7, false}}},
      {"a character in column 80 wraps at once", E + "[1;80HZ", 2, 1, 7, {{1, 80, "Z"}}},
      {"column 80 of the bottom row scrolls at once",
       "first" + E + "[23;80HZ", 23, 1, 7, {{22, 80, "Z"}, {23, 1, ""}, {1, 1, ""}}},
      {"LF on the bottom row scrolls", "top" + E + "[23;1Hlast\n", 23, 5, 7,
       {{22, 1, "last"}, {23, 1, ""}}},
      {"the line scrolled in is blank in the current colour",
       E + "[23;1H" + E + "[44m\n", 23, 1, 0x17, {{23, 1, std::string(80, ' '), 0x17}}},
      {"2J clears in the current colour", "abc" + E + "[42m" + E + "[2J", 1, 1, 0x27,
       {{12, 1, std::string(80, ' '), 0x27}}},
  };
  for (const Case& c : cases) check(c);
}

std::string pattern(const std::string& body, int count) {
  return V + "\x19" + static_cast<char>(body.size()) + body + static_cast<char>(count);
}

TEST(Emulator, AvatarCommands) {
  const std::string abcd = "abcd\r";
  const Case cases[] = {
      {"^A sets the attribute", V + "\x01\x1eX", 1, 2, 0x1E, {{1, 1, "X", 0x1E}}},
      {"^B sets blink", V + "\x02", 1, 1, 0x87, {}},
      {"^C ^D ^E ^F move one cell", E + "[5;5H" + V + "\x03" + V + "\x03" + V + "\x04" + V + "\x06" +
       V + "\x06" + V + "\x05", 4, 6, 7, {}},
      {"^C stops at the top, ^E at the left", V + "\x03" + V + "\x05", 1, 1, 7, {}},
      {"^D does not scroll", E + "[23;1H" + V + "\x04", 23, 1, 7, {}},
      {"^G clears to the line end", "abcdef" + E + "[3D" + V + "\x07", 1, 4, 7, {{1, 1, "abc"}}},
      {"^H moves to row and column", V + "\x08\x05\x0a", 5, 10, 7, {}},
      {"^H row 30 stops at the window's last row", V + "\x08\x1e\x05", 23, 5, 7, {}},
      {"^H 0, 0 is the top left corner", E + "[9;9H" + V + bytes({8, 0, 0}), 1, 1, 7, {}},
      {"argument bytes are taken whatever they are", V + bytes({8, 27, 5}) + "[", 23, 6, 7,
       {{23, 5, "["}}},
      {"^I inserts until another command", abcd + V + "\x09" + "XY" + V + "\x06" + "Z", 1, 5, 7,
       {{1, 1, "XYaZcd"}}},
      {"insert drops the cell in the last column", E + "[1;79Hpq" + E + "[H" + V + "\x09" + "!", 1, 2, 7,
       {{1, 1, "!", -1, false}, {1, 79, " p", -1, false}}},
      {"^V ^Y leaves insert mode on", abcd + V + "\x09" + pattern("Q", 1) + "X", 1, 3, 7,
       {{1, 1, "QXabcd"}}},
      {"an undefined command byte is text and keeps insert mode", abcd + V + "\x09" + V + "qX", 1, 3,
       7, {{1, 1, "qXabcd"}}},
      {"^V ^V starts a new command", V + V + "\x01\x1f", 1, 1, 0x1F, {}},
      {"^N deletes the character at the cursor", "abcdef" + E + "[1;2H" + V + "\x0e", 1, 2, 7,
       {{1, 1, "acdef"}}},
      {"^L clears a rectangle from the cursor", "aaaa\r\nbbbb\r\ncccc" + E + "[1;2H" + V +
       bytes({12, 0x40, 1, 1}), 1, 2, 7,
       {{1, 1, "a", -1, false}, {1, 2, "  ", 0x40, false}, {1, 4, "a", 7, false},
        {2, 1, "b  b"}, {3, 1, "cccc"}}},
      {"^M fills a rectangle, far corner limited", E + "[22;79H" + V + bytes({13, 0x1F, '#', 9, 9}),
       22, 79, 7, {{22, 79, "##", 0x1F}, {23, 79, "##", 0x1F}}},
      {"^J scrolls a rectangle up", "a\r\nb\r\nc" + V + bytes({10, 1, 1, 1, 2, 1}), 3, 2, 7,
       {{1, 1, "b"}, {2, 1, ""}, {3, 1, "c"}}},
      {"^K scrolls a rectangle down", "a\r\nb\r\nc" + V + bytes({11, 1, 1, 1, 3, 1}), 3, 2, 7,
       {{1, 1, ""}, {2, 1, "a"}, {3, 1, "b"}}},
      {"^J with 0 lines clears the rectangle", "a\r\nb" + V + bytes({10, 0, 1, 1, 2, 80}), 2, 2, 7,
       {{1, 1, ""}, {2, 1, ""}}},
      {"^J corners are limited to the window", "a" + V + bytes({10, 0, 1, 1, 200, 200}), 1, 2, 7,
       {{1, 1, ""}}},
      {"^Y repeats a character", Y + "A\x05", 1, 6, 7, {{1, 1, "AAAAA"}}},
      {"^Y with count 0 shows nothing", Y + "A" + bytes({0}), 1, 1, 7, {{1, 1, ""}}},
      {"^Y with count 200 fills two and a half lines", Y + "A" + bytes({200}), 3, 41, 7,
       {{1, 1, std::string(80, 'A')}, {2, 1, std::string(80, 'A')}, {3, 1, std::string(40, 'A')}}},
      {"^Y stores a control byte as a glyph", Y + "\r\x03", 1, 4, 7, {{1, 1, "\r\r\r"}}},
      {"^Y overwrites even in insert mode", abcd + V + "\x09" + Y + "Z\x02" + "!", 1, 4, 7,
       {{1, 1, "ZZ!cd"}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Emulator, RepeatPatterns) {
  const Case cases[] = {
      {"a pattern plays count times", pattern("ab", 3), 1, 7, 7, {{1, 1, "ababab"}}},
      {"an ANSI sequence inside the pattern works each time", pattern(E + "[31mA" + E + "[1C", 3), 1, 7,
       4, {{1, 1, "A A A", -1}, {1, 1, "A", 4, false}}},
      {"a nested pattern is expanded first", pattern("x" + pattern("y", 3), 2), 1, 9, 7,
       {{1, 1, "xyyyxyyy"}}},
      {"count 0 plays nothing", pattern("ab", 0) + "c", 1, 2, 7, {{1, 1, "c"}}},
      {"a pattern of length 0 ends the sequence", V + "\x19" + bytes({0}) + "AB", 1, 3, 7,
       {{1, 1, "AB"}}},
      // The incomplete inner sequence takes the next repetition's "x" as its
      // count while the pattern plays: that one is dropped, not played.
      {"a pattern completed while one plays is dropped", pattern("x" + V + "\x19\x01y", 2) + "\x02",
       1, 4, 7, {{1, 1, "xyy"}}},
  };
  for (const Case& c : cases) check(c);
}

// A pattern whose last byte leaves a sequence open hands the parser on in
// that state: the next bytes finish the sequence, whether they come in the
// same text, in the next one or byte by byte. (Inside the pattern, the
// second pass's "a" ends the first pass's sequence and is drawn.)
TEST(Emulator, APatternEndingInsideASequenceLeavesTheParserThere) {
  const std::string played = pattern("ab" + E + "[3", 2);
  const std::vector<std::vector<std::string>> feeds = {
      {played + "1mY"}, {played, "1mY"}, {played + "1", "m", "Y"}};
  for (const auto& texts : feeds) {
    startEmulator();
    for (const std::string& text : texts) emu().emulateText(text);
    EXPECT_EQ(trimmed(1), "ababY");
    EXPECT_EQ(scripted::attr(1, 4), 7);
    EXPECT_EQ(scripted::attr(1, 5), 4) << "the pattern's open ESC [3 and the text's 1m made Y red";
    EXPECT_EQ(emu().parserState(), termlib::EmulatorState::Text);
  }
  startEmulator();
  feed(played + "1mY");
  EXPECT_EQ(trimmed(1), "ababY");
  EXPECT_EQ(emu().attribute(), 4);
}

TEST(Emulator, RepeatPatternPlaysAtMostItsBudget) {
  startEmulator();
  // 251 bytes repeated 255 times inside, the whole 255 times again: sixteen
  // million bytes unbounded; the budget stops it after 65,536.
  const std::string inner = pattern(std::string(251, 'A'), 255);
  ASSERT_EQ(inner.size(), 255u);
  feed(V + "\x19" + bytes({255}) + inner + bytes({255}));
  EXPECT_EQ(emu().row(), 23);
  EXPECT_EQ(emu().column(), termlib::kRepeatBudget % 80 + 1);
  EXPECT_EQ(emu().parserState(), termlib::EmulatorState::Text);
  EXPECT_FALSE(emu().playing());
}

TEST(Emulator, RepeatCharacterInsidePatternCountsAgainstTheBudget) {
  startEmulator();
  // 85 repeat characters of 255 cells each, played 255 times, would draw 5.5
  // million cells; the budget keeps it to 65,536 bytes and cells in all.
  std::string body;
  for (int i = 0; i < 85; ++i) body += Y + "B" + bytes({255});
  feed(pattern(body, 255));
  // 254 whole repeats and one cell of the next: 64,771 cells, ending at column 52.
  EXPECT_EQ(emu().row(), 23);
  EXPECT_EQ(emu().column(), 52);
  EXPECT_FALSE(emu().playing());
  feed("z");
  EXPECT_EQ(emu().parserState(), termlib::EmulatorState::Text);
}

TEST(Emulator, AvatarOffDropsTheLeadBytes) {
  startEmulator(23, false);
  feed(V + "\x01" + "X" + Y + "A\x05");
  EXPECT_EQ(trimmed(1), "\x01X" "A\x05");
  EXPECT_EQ(emu().attribute(), 7);
}

TEST(Emulator, FormFeedColourIsWhatTheNextColourCompares) {
  startEmulator();
  feed(E + "[1;33m\x0c");
  EXPECT_EQ(emu().attribute(), 3);
}

TEST(Emulator, SequencesSurviveSplitTexts) {
  startEmulator();
  termlib::LOCALTEXT(lib, E);
  termlib::LOCALTEXT(lib, "[1");
  termlib::LOCALTEXT(lib, "2;");
  termlib::LOCALTEXT(lib, "40H");
  EXPECT_EQ(emu().row(), 12);
  EXPECT_EQ(emu().column(), 40);
  // The hardware cursor follows after each text.
  EXPECT_EQ(services::cursorRow(), 12);
  EXPECT_EQ(services::cursorColumn(), 40);
}

// The copy for a UTF-8 caller: what the emulator draws goes as its glyph,
// what it takes as a control goes as it was, and the screen is the one the
// same text draws without a copy.
TEST(Emulator, TheUtf8CopyTurnsDrawnBytesIntoGlyphsAndLeavesControls) {
  const struct {
    const char* behaviour;
    std::string input, utf8;
  } cases[] = {
      {"plain ASCII stays", "Hello, wall!", "Hello, wall!"},
      {"code page 437 letters and frames", bytes({0x82, 0xC9, 0xCD, 0xBB, 0xDB, 0xAB}),
       "\u00e9\u2554\u2550\u2557\u2588\u00bd"},
      {"colour and cursor sequences pass", E + "[1;31m" + E + "[5;10H" + E + "[K" + E + "[s" + E + "[u",
       E + "[1;31m" + E + "[5;10H" + E + "[K" + E + "[s" + E + "[u"},
      {"line ends, backspace and tab pass", "a\r\n\b\tb", "a\r\n\b\tb"},
      {"a form feed passes", "\x0c", "\x0c"},
      {"control bytes drawn are their pictures", bytes({1, 7, 0x7F, 0x0E}), "\u263a\u2022\u2302\u266b"},
      {"NUL is drawn as a blank", bytes({0}), " "},
      {"the byte after an ESC that starts nothing is drawn", E + bytes({0x82}), E + "\u00e9"},
      {"a sequence the emulator does not know: its bytes after ESC [ are drawn", E + "[?7h", E + "[?7h"},
      {"a digit past the accumulator's limit is drawn", E + "[1999H", E + "[1999H"},
      {"an unknown final byte is drawn", E + "[5" + bytes({0xB0}), E + "[5\u2591"},
      {"music is swallowed and passes", E + "[MF" + bytes({0xB0}) + "\x0e", E + "[MF" + bytes({0xB0}) + "\x0e"},
      {"AVATAR codes and their arguments pass", V + bytes({1, 0x9F}) + Y + bytes({0xDB, 3}),
       V + bytes({1, 0x9F}) + Y + bytes({0xDB, 3})},
      {"an undefined AVATAR command byte is drawn", V + bytes({0xB1}), V + "\u2592"},
      {"in insert mode the bytes are drawn too", V + "\x09" + bytes({0xDB}), V + "\x09\u2588"},
      {"a pattern's count passes, its bytes are the pattern's", pattern(bytes({0xB2}), 2),
       pattern(bytes({0xB2}), 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    startEmulator();
    emu().emulateText(c.input);
    const std::string plain(reinterpret_cast<const char*>(services::videoMemory()), services::kVideoBytes);
    const termlib::Emulator afterPlain = emu();
    startEmulator();
    std::string utf8 = "kept:";
    emu().emulateTextForUtf8(c.input, utf8);
    EXPECT_EQ(utf8, "kept:" + c.utf8) << "appended to what was there";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(services::videoMemory()), services::kVideoBytes), plain);
    EXPECT_EQ(emu().row(), afterPlain.row());
    EXPECT_EQ(emu().column(), afterPlain.column());
    EXPECT_EQ(emu().attribute(), afterPlain.attribute());
    EXPECT_EQ(emu().parserState(), afterPlain.parserState());
  }
}

// A sequence split between texts is read on in the next one: its bytes pass
// there, and the byte that ends it as text is drawn.
TEST(Emulator, TheUtf8CopyFollowsTheParserAcrossTexts) {
  startEmulator();
  std::string utf8;
  emu().emulateTextForUtf8(E + "[1", utf8);
  emu().emulateTextForUtf8(";3", utf8);
  emu().emulateTextForUtf8("1m" + bytes({0xDB}), utf8);
  emu().emulateTextForUtf8(E, utf8);
  emu().emulateTextForUtf8(bytes({0xDC}), utf8);
  EXPECT_EQ(utf8, E + "[1;31m\u2588" + E + "\u2584");
  EXPECT_EQ(trimmed(1), bytes({0xDB, 0xDC}));
  EXPECT_EQ(emu().attribute(), 12);
}

TEST(Emulator, WindowRowsOutOfRangeMeanTheWholeScreen) {
  for (int16_t rows : {int16_t{25}, int16_t{0}, int16_t{-3}, int16_t{40}}) {
    startEmulator(rows);
    EXPECT_EQ(emu().windowBottom(), 25) << rows;
    feed(E + "[99;1Hx");
    EXPECT_EQ(emu().row(), 25) << rows;
  }
}

TEST(Emulator, CursorMovedFromOutsideIsFollowedAndLimited) {
  startEmulator();
  feed("abc");
  emu().moveCursor(7, 3);
  feed("Q");
  EXPECT_EQ(scripted::ch(7, 3), 'Q');
  emu().moveCursor(25, 50);  // a status row: the cursor stays in the window
  EXPECT_EQ(emu().row(), 23);
  EXPECT_EQ(emu().column(), 50);
  feed("R");
  EXPECT_EQ(scripted::ch(23, 50), 'R');
  EXPECT_EQ(trimmed(25), "");
  emu().moveCursor(0, 90);
  EXPECT_EQ(emu().row(), 1);
  EXPECT_EQ(emu().column(), 80);
  // A move in the middle of a sequence leaves the sequence going; its own
  // move starts from where the cursor was put.
  feed(E + "[2");
  emu().moveCursor(25, 10);
  feed("CS");
  EXPECT_EQ(scripted::ch(23, 12), 'S');
  EXPECT_EQ(trimmed(25), "");
}

// Each emulator draws, scrolls and clears only in the cells it was given,
// with its own options: two side by side, the same bytes, never share a byte.
TEST(Emulator, TwoEmulatorsKeepToTheirOwnCellsAndOptions) {
  startEmulator();
  const std::string textMemory(reinterpret_cast<const char*>(services::videoMemory()), services::kVideoBytes);
  std::vector<uint8_t> first(base::kCellBytes, 0), second(base::kCellBytes, 0);
  termlib::Emulator avatar(first.data(), {.avatar = true, .windowRows = 3});
  termlib::Emulator plain(second.data(), {.avatar = false, .windowRows = 25});
  const std::string input = "one\r\ntwo\r\nthree\r\n" + V + "\x01\x1e" + "X" + E + "[2;1H" + E + "[K";
  avatar.emulateText(input);
  plain.emulateText(input);
  auto rowOf = [](const std::vector<uint8_t>& cells, int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(cells[(row - 1) * 160 + c * 2]);
    s.erase(s.find_last_not_of(std::string(" \0", 2)) + 1);
    return s;
  };
  // The three-row window scrolled once; its second row was blanked.
  EXPECT_EQ(rowOf(first, 1), "two");
  EXPECT_EQ(rowOf(first, 2), "");
  EXPECT_EQ(rowOf(first, 3), "X");
  EXPECT_EQ(first[3 * 160], 0) << "the row below the window is not the emulator's";
  EXPECT_EQ(avatar.attribute(), 0x1E);
  // AVATAR off: the lead byte dropped, its command byte and argument drawn.
  EXPECT_EQ(rowOf(second, 1), "one");
  EXPECT_EQ(rowOf(second, 2), "");
  EXPECT_EQ(rowOf(second, 4), "\x01\x1eX");
  EXPECT_EQ(plain.attribute(), 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(services::videoMemory()), services::kVideoBytes),
            textMemory)
      << "the library's screen is untouched";
}

// Status rows (below a window of `rows`) as a test pattern that no emulator
// output can produce by accident.
void markStatusRows(int rows = 23) {
  for (int r = rows + 1; r <= 25; ++r)
    services::VIDEOWRITE(std::string(80, '\xb1'), static_cast<int16_t>(r), 1, 0x5A);
}

void expectStatusRowsMarked(const std::string& what, int rows = 23) {
  for (int r = rows + 1; r <= 25; ++r) {
    EXPECT_EQ(scripted::row(r), std::string(80, '\xb1')) << what << " row " << r;
    for (int c = 1; c <= 80; ++c) {
      if (scripted::attr(r, c) != 0x5A) {
        ADD_FAILURE() << what << " changed the attribute at row " << r << " column " << c;
        break;
      }
    }
  }
}

void expectCursorInWindow(const std::string& what, int rows = 23) {
  EXPECT_GE(emu().row(), 1) << what;
  EXPECT_LE(emu().row(), rows) << what;
  EXPECT_GE(emu().column(), 1) << what;
  EXPECT_LE(emu().column(), 80) << what;
}

TEST(Emulator, HostileSequencesStayInsideTheWindow) {
  const std::string streams[] = {
      Y + "X" + bytes({255}) + Y + "X" + bytes({255}) + Y + "X" + bytes({255}),
      E + "[199;199H" + V + "\x09" + std::string(300, 'i'),
      V + bytes({13, 0x4F, '#', 255, 255}) + V + bytes({12, 0x4F, 255, 255}),
      V + bytes({10, 255, 0, 0, 255, 255}) + V + bytes({11, 255, 255, 255, 0, 0}),
      E + "[23;80H" + V + "\x0e" + V + "\x07" + E + "[K" + "\b\b",
      V + "\x19" + bytes({40}) + std::string(40, '\x0c') + bytes({255}),
      pattern(V + "\x19\x05" + E + "[99B", 255) + std::string(10, '\x19'),
  };
  for (const std::string& s : streams) {
    startEmulator();
    markStatusRows();
    feed(s);
    feed("\r\n tail");
    expectStatusRowsMarked("stream");
    expectCursorInWindow("stream");
  }
}

// Why the picture folder cannot be read; empty when it can. The folder is
// the build's QUILL_ART_DIR setting, a folder of ANSI pictures.
std::string missingPictures(const std::filesystem::path& art) {
  if (art.empty())
    return "QUILL_ART_DIR is not set (make test QUILL_ART_DIR=<folder of ANSI pictures>): no pictures to feed";
  if (!std::filesystem::is_directory(art))
    return "QUILL_ART_DIR (" + art.string() + ") is not a folder: no pictures to feed";
  return {};
}

struct Picture {
  std::string file;   // its name in the folder
  std::string bytes;
};

// Every file of the picture folder.
std::vector<Picture> picturesIn(const std::filesystem::path& art) {
  std::vector<Picture> all;
  for (const auto& entry : std::filesystem::directory_iterator(art)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all.push_back({entry.path().filename().string(),
                   std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
  }
  return all;
}

// Every file of the picture folder, byte by byte, in the door's window
// with AVATAR on and off and in a short window: after each byte the cursor is
// inside the window with its cell offset, and the status rows never change.
TEST(Emulator, EveryPictureStaysInsideTheWindow) {
  namespace fs = std::filesystem;
  const fs::path art = QUILL_ART_DIR;
  if (const std::string why = missingPictures(art); !why.empty()) GTEST_SKIP() << why;
  struct Scene {
    int16_t rows;
    bool avatar;
  } scenes[] = {{23, true}, {23, false}, {9, true}};
  const std::vector<Picture> all = picturesIn(art);
  for (const auto& [file, picture] : all) {
    for (const Scene& scene : scenes) {
      const std::string name = file + " in " +
                               std::to_string(scene.rows) + " rows, AVATAR " +
                               (scene.avatar ? "on" : "off");
      startEmulator(scene.rows, scene.avatar);
      markStatusRows(scene.rows);
      for (size_t i = 0; i < picture.size(); ++i) {
        emu().EMULATECHAR(static_cast<uint8_t>(picture[i]));
        if (emu().row() < 1 || emu().row() > scene.rows || emu().column() < 1 || emu().column() > 80 ||
            emu().cellOffset() != (emu().row() - 1) * 160 + (emu().column() - 1) * 2) {
          ADD_FAILURE() << name << ": cursor " << emu().row() << ", " << emu().column() << " offset "
                        << emu().cellOffset() << " after byte " << i;
          break;
        }
      }
      termlib::LOCALTEXT(lib, "\r\n");  // and the hardware cursor follows into the window
      EXPECT_LE(services::cursorRow(), scene.rows) << name;
      expectStatusRowsMarked(name, scene.rows);
      expectCursorInWindow(name, scene.rows);
    }
  }
  EXPECT_FALSE(all.empty());
}

// The door feeds whole texts (emulateText), repeat patterns feed bytes
// (EMULATECHAR): the pictures, cut into texts of every length from 1
// to 37 bytes so that sequences break at every place, draw the same screen
// and leave the same cursor, attribute and parser state as byte by byte.
TEST(Emulator, EveryPictureDrawsTheSameFedAsTexts) {
  namespace fs = std::filesystem;
  const fs::path art = QUILL_ART_DIR;
  if (const std::string why = missingPictures(art); !why.empty()) GTEST_SKIP() << why;
  const std::vector<Picture> all = picturesIn(art);
  for (const auto& [file, picture] : all) {
    for (const bool avatar : {true, false}) {
      SCOPED_TRACE(file + (avatar ? ", AVATAR on" : ", AVATAR off"));
      startEmulator(23, avatar);
      feed(picture);
      const std::string byBytes(reinterpret_cast<const char*>(services::videoMemory()),
                                services::kVideoBytes);
      const termlib::Emulator afterBytes = emu();

      startEmulator(23, avatar);
      size_t length = 1;
      for (size_t at = 0; at < picture.size(); at += length, length = length % 37 + 1)
        emu().emulateText(picture.substr(at, length));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(services::videoMemory()),
                            services::kVideoBytes),
                byBytes);
      EXPECT_EQ(emu().row(), afterBytes.row());
      EXPECT_EQ(emu().column(), afterBytes.column());
      EXPECT_EQ(emu().cellOffset(), afterBytes.cellOffset());
      EXPECT_EQ(emu().attribute(), afterBytes.attribute());
      EXPECT_EQ(emu().parserState(), afterBytes.parserState());
    }
  }
  EXPECT_FALSE(all.empty());
}

// Every picture, cut into texts as the door sends them: the copy for a UTF-8
// caller draws the very screen. Fed a byte at a time, each byte's copy is
// its glyph or itself, and a byte of 128 or more read as text, after ESC or
// inside an ANSI sequence is always drawn: only an AVATAR argument or music
// swallows one.
TEST(Emulator, EveryPictureDrawsTheSameWithItsUtf8Copy) {
  namespace fs = std::filesystem;
  using termlib::EmulatorState;
  const fs::path art = QUILL_ART_DIR;
  if (const std::string why = missingPictures(art); !why.empty()) GTEST_SKIP() << why;
  const std::vector<Picture> all = picturesIn(art);
  for (const auto& [file, picture] : all) {
    SCOPED_TRACE(file);
    startEmulator();
    feed(picture);
    const std::string byBytes(reinterpret_cast<const char*>(services::videoMemory()), services::kVideoBytes);

    startEmulator();
    std::string utf8;
    size_t length = 1;
    for (size_t at = 0; at < picture.size(); at += length, length = length % 37 + 1)
      emu().emulateTextForUtf8(picture.substr(at, length), utf8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(services::videoMemory()), services::kVideoBytes),
              byBytes);

    startEmulator();
    int wrong = 0;
    for (const char byte : picture) {
      const auto b = static_cast<uint8_t>(byte);
      const EmulatorState before = emu().parserState();
      std::string piece;
      emu().emulateTextForUtf8(std::string(1, byte), piece);
      const bool drawn = piece == base::utf8Glyph(b) && (piece != std::string(1, byte) || b < 0x80);
      const bool passed = piece == std::string(1, byte);
      const bool read = before == EmulatorState::Text || before == EmulatorState::Escape ||
                        before == EmulatorState::Csi;
      if ((!drawn && !passed) || (b >= 0x80 && read && !drawn)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_FALSE(all.empty());
}

}  // namespace
