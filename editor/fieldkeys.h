// quconf's keys from the terminal's input.
#pragma once
#include "base/keydecoder.h"

namespace editor {

// quconf's meaning of what the terminal said: the PC's keys, with Alt only for
// letters and digits, modifiers not counted, and a refused key for a character
// that has no code page 437 form or would act as Backspace or Enter.
int fieldKeys(const base::KeyInput& input, base::Key out[2]);

}  // namespace editor
