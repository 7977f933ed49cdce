#include "editor/fieldkeys.h"

#include <cstdint>

#include "base/cp437.h"

namespace editor {

namespace {

int refused(base::Key out[2]) {
  out[0] = {base::kRefusedKey, false};
  return 1;
}

bool letterOrDigit(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

int fieldKeys(const base::KeyInput& in, base::Key out[2]) {
  using Kind = base::KeyInput::Kind;
  const auto ascii = static_cast<uint8_t>(in.value);
  switch (in.kind) {
    case Kind::byte:
    case Kind::escape: return base::pcKeys(in, out);
    case Kind::alt:  // Alt with anything but a letter or digit gives no key, nor does its ESC
      return letterOrDigit(ascii) ? base::pcKeys(in, out) : 0;
    case Kind::escapeBeforeText:  // Alt with a character is the character
    case Kind::cutShort:
    case Kind::backTab: return 0;
    case Kind::special:
      out[0] = {static_cast<int16_t>(-base::scanCode(static_cast<base::SpecialKey>(in.value), 0)), false};
      return 1;
    case Kind::keypad:  // of the keypad keys only Enter
      if (ascii != 13) return 0;
      out[0] = {13, false};
      return 1;
    case Kind::meta:  // the terminal speaks UTF-8: a lone high byte is a broken character
    case Kind::malformed: return refused(out);
    case Kind::character: {
      const int code = base::unicodeToCp437(in.value);
      // The pictures of bytes 8 and 13 (typed or pasted) would act as
      // Backspace and Enter.
      if (code < 0 || code == 8 || code == 13) return refused(out);
      out[0] = {static_cast<int16_t>(code), false};
      return 1;
    }
  }
  return 0;
}

}  // namespace editor
