// The local screen emulator: ANSI (as the PC console driver reads it), AVATAR/0
// and AVATAR/0+ drawn into 80x25 text cells inside the text window. An object
// its holder starts with the cells to draw in and its options; it reads
// nothing else and shares no state with another emulator.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace termlib {

// Where the parser stands between two bytes.
enum class EmulatorState : uint8_t {
  Text,             // ordinary bytes
  Escape,           // after ESC
  Csi,              // after ESC [: parameters and the final byte
  MusicStart,       // after ESC [ ... M: only "F" goes on
  Music,            // swallowing music up to ^N
  AvatarCommand,    // after ^V: the command byte
  AvatarArguments,  // the argument bytes of a ^V command
  RepeatCharacter,  // after ^Y: character and count
  PatternLength,    // after ^V ^Y: the pattern's length
  PatternBytes,     // the pattern itself
  PatternCount,     // how many times to play it
};

// Limits that hold whatever bytes arrive.
constexpr int kAnsiParameters = 10;       // parameters stored per sequence
constexpr int16_t kAccumulatorLimit = 199;  // a digit arriving at this value drops the sequence
constexpr int kRepeatBudget = 65'536;     // bytes one repeat pattern may play, all counts included

struct EmulatorOptions {
  // AVATAR codes (^V commands, ^Y repeats) act on the screen; off, their
  // lead bytes are dropped and what follows is text.
  bool avatar = true;
  // The text window is rows 1 to this, all 80 columns; a value outside 1-25
  // means the whole screen.
  int16_t windowRows = 25;
};

// Everything an emulator keeps, in one place. Only emulator.cpp reads or
// changes it, through the Emulator that holds it.
struct EmulatorData {
  // The cells and the cursor's cell in them, moved with the cursor.
  uint8_t* cells = nullptr;
  int offset = 0;
  bool avatar = true;

  int16_t top = 1, left = 1, bottom = 25, right = 80;  // the text window
  int16_t row = 1, column = 1;                         // cursor, from 1
  int16_t savedRow = 1, savedColumn = 1;
  uint8_t attribute = 7;

  EmulatorState state = EmulatorState::Text;
  bool insert = false;  // AVATAR insert mode

  // ANSI sequence.
  int16_t accumulator = 0;
  bool digitSeen = false;
  int16_t count = 0;
  std::array<int16_t, kAnsiParameters + 1> parameters{};

  // AVATAR command and its argument bytes (^Y uses them too).
  uint8_t command = 0;
  uint8_t argumentsWanted = 0, argumentsHave = 0;
  std::array<uint8_t, 5> arguments{};

  // Repeat pattern: the bytes as received, then expanded for playing.
  uint8_t patternLength = 0, patternHave = 0;
  std::array<uint8_t, 255> pattern{};
  std::string expanded;
  bool playing = false;
  int budget = 0;  // bytes the pattern being played may still feed

  // Bytes drawn as glyphs outside the fast road (a count that only grows):
  // the copy for a UTF-8 caller tells drawn bytes from controls by it.
  uint32_t drawn = 0;
};

class Emulator {
 public:
  // A fresh emulator: attribute 7, the parser in plain text, the cursor and the
  // saved cursor at the window's top left. cells are the 80x25 text cells
  // (base/textcells.h) the emulator draws in; they outlive it.
  explicit Emulator(uint8_t* cells, EmulatorOptions options = {});

  // One byte interpreted. The hardware cursor is not the emulator's: the
  // holder places it after a text.
  void EMULATECHAR(uint8_t code);
  // EMULATECHAR for each byte in turn, with the parser's state held in a
  // register while the text lasts.
  void emulateText(const std::string& text);
  // emulateText, and the caller's copy of the text for a terminal that speaks
  // UTF-8 appended to utf8: each byte the emulator draws becomes its glyph in
  // UTF-8, each byte it takes as a control (a line end, an escape sequence or
  // AVATAR code, a byte it drops) goes as it is. The emulator's own reading
  // decides, so the caller sees what the sysop sees, cell for cell.
  void emulateTextForUtf8(const std::string& text, std::string& utf8);

  // The cursor to (row, column), from 1, limited to the window.
  void moveCursor(int16_t row, int16_t column);
  int16_t row() const { return data_.row; }
  int16_t column() const { return data_.column; }
  // The current attribute: what the next cell is drawn in, and what a colour
  // code built for the caller compares with.
  uint8_t attribute() const { return data_.attribute; }
  void setAttribute(uint8_t attribute) { data_.attribute = attribute; }

  // What the tests and fuzzers look at: the window's last row, the parser's
  // state, the cursor's byte in the cells, whether a repeat pattern plays.
  int16_t windowBottom() const { return data_.bottom; }
  EmulatorState parserState() const { return data_.state; }
  int cellOffset() const { return data_.offset; }
  bool playing() const { return data_.playing; }
  // The same cursor, attribute and parser state, whatever cells each draws in.
  bool sameState(const Emulator& other) const;

 private:
  EmulatorData data_;
};

}  // namespace termlib
