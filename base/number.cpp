#include "base/number.h"

namespace base {

namespace {

// Past this a number is beyond every width a caller asks for: clamping holds
// it at the end of the range, wrapping needs only the low bits.
constexpr uint64_t kHuge = uint64_t{1} << 62;

int64_t fit(uint64_t magnitude, bool huge, bool negative, NumberFit to) {
  const uint64_t span = uint64_t{1} << to.bits;
  const int64_t max = static_cast<int64_t>(span / 2 - 1);
  if (to.overflow == NumberFit::Overflow::clamp) {
    if (huge || magnitude > static_cast<uint64_t>(max)) return negative ? -max - 1 : max;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  const uint64_t low = (negative ? 0 - magnitude : magnitude) & (span - 1);
  return low > static_cast<uint64_t>(max) ? static_cast<int64_t>(low) - static_cast<int64_t>(span)
                                          : static_cast<int64_t>(low);
}

}  // namespace

int64_t readNumber(std::string_view text, NumberFit to) {
  size_t i = 0;
  auto digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

  uint64_t whole = 0;  // modulo 2^64, with `huge` telling a number past kHuge
  bool huge = false;
  for (; digit(); ++i) {
    const auto d = static_cast<uint64_t>(text[i] - '0');
    huge = huge || whole > (kHuge - 1 - d) / 10;  // whole * 10 + d reaches kHuge
    whole = whole * 10 + d;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digit()) {
      const int first = text[i++] - '0';
      bool moreAfter = false;
      for (; digit(); ++i) moreAfter = moreAfter || text[i] != '0';
      if (first > 5 || (first == 5 && (moreAfter || (whole & 1) != 0))) ++whole;
    }
  }
  return fit(whole, huge, negative, to);
}

}  // namespace base
