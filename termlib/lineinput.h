// The line editor the caller types into.
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

struct Library;

// maxLength < 0 asks for upper case; it is made positive in the variable.
void INPUTLINE(Library& lib, const std::string& prompt, std::string& result, int16_t foreground,
               int16_t background, int16_t& maxLength);

}  // namespace termlib
