// quconf's keys from the terminal's input, and their texts: one code page 437
// character, or NUL and a scan code for keys without one.
#pragma once
#include <string>

#include "base/keydecoder.h"

namespace editor {

// quconf's meaning of what the terminal said: the PC's keys, with Alt only for
// letters and digits, modifiers not counted, and a refused key for a character
// that has no code page 437 form or would act as Backspace or Enter.
int fieldKeys(const base::KeyInput& input, base::Key out[2]);

// The key's text (1 or 2 bytes); empty for a refused key.
std::string keyText(base::Key key);

}  // namespace editor
