// The line editor: a coloured field the caller types into, with Backspace,
// Escape (erase all) and Enter. It waits through the idle wait, so the
// inactivity timer, the carrier watch and the hot keys run while it waits.
#include "termlib/lineinput.h"

#include <cstdint>
#include <utility>

#include "base/ascii.h"

#include "termlib/codes.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/text.h"

namespace termlib {

namespace {

enum class LineAction { Ignore, Finish, EraseAll, EraseOne, Type };

// What a key's first byte does in the field. The line is shown to every later
// caller, so only printable bytes are taken as text: a control byte typed
// here would steer the terminals that show the wall.
LineAction lineAction(unsigned char c) {
  switch (c) {
    case 13: return LineAction::Finish;
    case 27: return LineAction::EraseAll;
    case 8:
    case 127: return LineAction::EraseOne;  // terminals send DEL for the Backspace key
    default: break;
  }
  if (c < 32) return LineAction::Ignore;  // NUL (a local extended key) and other controls
  return LineAction::Type;
}

}  // namespace

void INPUTLINE(Library& lib, const std::string& prompt, std::string& result, int16_t foreground,
               int16_t background, int16_t& maxLength) {
  const int16_t savedForeground = lib.emulator.attribute() % 16;
  const int16_t savedBackground = lib.emulator.attribute() / 16;

  SENDTEXT(lib, prompt);
  result.clear();
  const bool upper = maxLength < 0;
  if (upper) maxLength = maxLength == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-maxLength);
  const size_t room = static_cast<size_t>(maxLength);

  SETCOLOR(lib, foreground, background);
  // A cursor-left of 0 moves one column on most terminals; an empty field has none.
  if (maxLength > 0) SENDTEXT(lib, std::string(room, ' ') + "\x1b[" + NUMTEXT(maxLength) + "D");

  for (;;) {
    IDLEWAIT(lib);
    std::string key = WAITKEY(lib);
    if (upper) key = base::upperCased(std::move(key));
    const unsigned char c = static_cast<unsigned char>(key[0]);
    switch (lineAction(c)) {
      case LineAction::Ignore:
        break;
      case LineAction::Finish:
        SETCOLOR(lib, savedForeground, savedBackground);
        NEWLINES(lib, 1);
        return;
      case LineAction::EraseAll:
        BACKSPACES(lib, static_cast<int16_t>(result.size()));
        result.clear();
        break;
      case LineAction::EraseOne:
        if (!result.empty()) {
          result.pop_back();
          BACKSPACES(lib, 1);
        }
        break;
      case LineAction::Type:
        if (result.size() < room) {
          SENDTEXT(lib, std::string(1, static_cast<char>(c)));
          result += static_cast<char>(c);
        }
        break;
    }
  }
}

}  // namespace termlib
