// Colour and cursor codes per emulation. The remembered colour is the local
// emulator's current attribute, so whatever any output did to the colours is
// what the next request compares with.
#include "termlib/codes.h"

#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/status.h"
#include "termlib/text.h"

namespace termlib {

namespace {

constexpr char kEsc = 27;
constexpr char kAvatarLead = 22;   // ^V
constexpr char kAvatarAttribute = 1;
constexpr char kAvatarGoto = 8;

bool isAvatar(Library& lib) { return lib.setup.emulation == Emulation::avatar; }
bool isAnsi(Library& lib) { return lib.setup.emulation == Emulation::ansi; }

std::string ansiColor(Library& lib, Emulator& screen, int16_t foreground, int16_t background) {
  std::string code;
  const int oldForeground = screen.attribute() % 16;
  int oldBackground = screen.attribute() / 16;
  if (foreground != oldForeground) {
    const bool wantBright = foreground >= 8 && foreground <= 15;
    if (oldForeground <= 7 && wantBright) {
      code += lib.ansiBold;
    } else if (oldForeground >= 8 && foreground >= 0 && foreground <= 7) {
      code += lib.ansiReset;
      oldBackground = 0;  // the reset has made the caller's background black
    }
    code += lib.ansiForeground[foreground & 7];
  }
  if (background != oldBackground) code += lib.ansiBackground[background & 7];
  screen.setAttribute(static_cast<uint8_t>(background * 16 + foreground));
  return code;
}

}  // namespace

std::string COLORCODE(Library& lib, int16_t foreground, int16_t background) {
  Emulator& screen = lib.emulator;
  if (isAvatar(lib)) {
    const uint8_t wanted = static_cast<uint8_t>(background * 16 + foreground);
    std::string code;
    if (wanted != screen.attribute()) code = {kAvatarLead, kAvatarAttribute, static_cast<char>(wanted)};
    screen.setAttribute(wanted);
    return code;
  }
  if (isAnsi(lib)) return ansiColor(lib, screen, foreground, background);
  return {};
}

void SETCOLOR(Library& lib, int16_t foreground, int16_t background) {
  SENDTEXT(lib, COLORCODE(lib, foreground, background));
}

void CURSORTO(Library& lib, int16_t row, int16_t column) {
  if (isAvatar(lib)) {
    SENDTEXT(lib, {kAvatarLead, kAvatarGoto, static_cast<char>(row), static_cast<char>(column)});
  } else if (isAnsi(lib)) {
    SENDTEXT(lib, std::string{kEsc, '['} + NUMTEXT(row) + ";" + NUMTEXT(column) + "H");
  } else {
    // Plain text can only move down and right: line ends, then blanks.
    const int down = row - lib.emulator.row();
    if (down > 0) NEWLINES(lib, static_cast<int16_t>(down > 32767 ? 32767 : down));
    const int blanks = column - lib.emulator.column() + 1;
    if (blanks > 0) SENDTEXT(lib, std::string(static_cast<size_t>(blanks), ' '));
  }
}

void CLEARSCREEN(Library& lib) {
  if (isAnsi(lib)) {
    SENDTEXT(lib, lib.ansiReset + std::string{kEsc, '[', '2', 'J'});
  } else {
    SENDTEXT(lib, lib.formFeed);
  }
  STATUSUPDATE(lib, 0);
  STATUSUPDATE(lib, 1);
}

// A text of 79 characters or more has no centring column; it starts at
// column 1 instead of building a zero or negative move.
std::string CENTERTEXT(Library& lib, const std::string& text) {
  const int length = static_cast<int>(text.size() > 32767 ? 32767 : text.size());
  const int k = (80 - length) / 2;
  const bool fits = k >= 1;
  if (isAvatar(lib)) {
    return std::string{kAvatarLead, kAvatarGoto, static_cast<char>(lib.emulator.row()),
                       static_cast<char>(fits ? k : 1)} +
           text;
  }
  if (isAnsi(lib)) {
    if (!fits) return text;
    return std::string{kEsc, '['} + NUMTEXT(static_cast<int16_t>(k - 1)) + "C" + text;
  }
  std::string plain = "\r";
  plain.append(static_cast<size_t>(fits ? k : 0), ' ');
  return plain + text;
}

}  // namespace termlib
