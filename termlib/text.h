// Small text helpers shared by the library and the door.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace termlib {

// Decimal text, "-" before negative numbers, no blanks.
std::string NUMTEXT(int16_t n);

// Splits text at delimiter into elements[1], elements[2], ... (elements[0] is
// unused; the vector grows as needed). count: in, the most elements to fill;
// out, the number filled. Elements past the count are left unchanged.
void SPLITTEXT(const std::string& text, std::vector<std::string>& elements, int16_t& count,
               const std::string& delimiter);

}  // namespace termlib
