// A caller's name in capitalised form: "o'neil-smith jr." -> "O'Neil-Smith Jr.".
#pragma once
#include <string>

namespace termlib {

std::string PROPERNAME(std::string& text);

}  // namespace termlib
