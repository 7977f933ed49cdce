// FIELDINPUT: one line of text typed into a field of fixed width at the cursor.
#pragma once
#include <cstddef>
#include <string>

#include "editor/console.h"

namespace editor {

constexpr size_t kNoByteLimit = static_cast<size_t>(-1);

// Reads up to n keystrokes into result, in a field drawn at the console's
// cursor with fill character fill (0 stands for the blank) in the current
// colours. Enter ends the input early; Backspace takes back the last
// keystroke's last character. A key whose text would make result longer than
// maxBytes is refused with the bell.
void FIELDINPUT(Console& console, int n, std::string& result, int fill,
                size_t maxBytes = kNoByteLimit);

}  // namespace editor
