// Reading a number from a text: the leading decimal number after leading
// blanks, with an optional sign, rounded to an integer (halves to even); a
// text without digits gives 0. What a number too wide for its integer becomes
// is the caller's rule.
#pragma once
#include <cstdint>
#include <string_view>

namespace base {

// A signed integer of `bits` bits (at most 63) and what happens to a number
// outside its range: held to the nearest end, or wrapped modulo 2^bits.
struct NumberFit {
  enum class Overflow : uint8_t { clamp, wrap };
  Overflow overflow;
  int bits;
};

constexpr NumberFit clampedTo(int bits) { return {NumberFit::Overflow::clamp, bits}; }
constexpr NumberFit wrappedTo(int bits) { return {NumberFit::Overflow::wrap, bits}; }

int64_t readNumber(std::string_view text, NumberFit fit);

}  // namespace base
