// The local screen emulator: ANSI (as the PC console driver reads it), AVATAR/0
// and AVATAR/0+ drawn into the 80x25 video buffer inside the text window.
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

struct Emulator {
  int16_t top = 1, left = 1, bottom = 25, right = 80;  // the text window
  int16_t row = 1, column = 1;                         // cursor, from 1
  int16_t savedRow = 1, savedColumn = 1;
  uint8_t attribute = 7;   // the current attribute, shared with COLORCODE

  // Direct writes: the text memory and the cursor's cell in it, moved with
  // the cursor.
  uint8_t* video = nullptr;
  int offset = 0;

  EmulatorState state = EmulatorState::Text;
  bool insert = false;     // AVATAR insert mode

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
  int budget = 0;          // bytes the pattern being played may still feed

  // Bytes drawn as glyphs outside the fast road (a count that only grows):
  // the copy for a UTF-8 caller tells drawn bytes from controls by it.
  uint32_t drawn = 0;
};

extern Emulator emu;

void EMULATORINIT();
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
void emulatorMove(int16_t row, int16_t column);
// The current attribute, the one COLORCODE shares with the emulator.
void emulatorAttribute(uint8_t attribute);

}  // namespace termlib
