#include "base/keydecoder.h"

#include <optional>

#include "base/cp437.h"

namespace base {

namespace {

constexpr uint8_t kEsc = 0x1B;

using Kind = KeyInput::Kind;

// ---- the PC's keys -----------------------------------------------------------

// The scan codes of the special keys plain, with Shift, with Ctrl and with
// Alt, as the PC's enhanced keyboard gives them (in SpecialKey's order).
struct ScanCodes {
  int16_t plain, shift, ctrl, alt;
};

constexpr ScanCodes kScan[] = {
    {72, 72, 141, 152},   // Up
    {80, 80, 145, 160},   // Down
    {75, 75, 115, 155},   // Left
    {77, 77, 116, 157},   // Right
    {71, 71, 119, 151},   // Home
    {79, 79, 117, 159},   // End
    {73, 73, 132, 153},   // PgUp
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},    // F2
    {61, 86, 96, 106},    // F3
    {62, 87, 97, 107},    // F4
    {63, 88, 98, 108},    // F5
    {64, 89, 99, 109},    // F6
    {65, 90, 100, 110},   // F7
    {66, 91, 101, 111},   // F8
    {67, 92, 102, 112},   // F9
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
};

// An ASCII byte: itself; DEL is Backspace, NUL scan code 3.
int16_t byteKeyCode(uint8_t ascii) {
  switch (ascii) {
    case 0x7F: return 8;   // terminals send DEL for Backspace
    case 0x00: return -3;  // Ctrl-@ has scan code 3 and no character
    default: return ascii;
  }
}

constexpr bool altModifier(uint8_t modifiers) { return (modifiers & (2 | 8)) != 0; }

// Alt with an ASCII key: its Alt scan code, or no key.
int altKey(uint8_t ascii, Key out[2]) {
  const int16_t scan = altScanCode(ascii);
  if (scan == 0) return 0;
  out[0] = {static_cast<int16_t>(-scan), true};
  return 1;
}

// ---- what the sequences name --------------------------------------------------

// The n-th key counted from first, as F1 + 2 is F3.
constexpr SpecialKey after(SpecialKey first, int n) {
  return static_cast<SpecialKey>(static_cast<int>(first) + n);
}

// CSI n ~ : the number of the key (VT220 and xterm; 7 and 8 from rxvt).
std::optional<SpecialKey> tildeKey(int n) {
  using S = SpecialKey;
  switch (n) {
    case 1: case 7: return S::home;
    case 2: return S::insert;
    case 3: return S::del;
    case 4: case 8: return S::end;
    case 5: return S::pageUp;
    case 6: return S::pageDown;
    case 11: case 12: case 13: case 14: case 15: return after(S::f1, n - 11);
    case 17: case 18: case 19: case 20: case 21: return after(S::f6, n - 17);
    case 23: return S::f11;
    case 24: return S::f12;
    default: return std::nullopt;
  }
}

// The final letter of CSI and SS3 sequences.
std::optional<SpecialKey> letterKey(uint8_t final) {
  using S = SpecialKey;
  switch (final) {
    case 'A': return S::up;
    case 'B': return S::down;
    case 'C': return S::right;
    case 'D': return S::left;
    case 'H': return S::home;
    case 'F': return S::end;
    case 'P': return S::f1;
    case 'Q': return S::f2;
    case 'R': return S::f3;
    case 'S': return S::f4;
    default: return std::nullopt;
  }
}

// Keypad keys in application mode (SS3 M, SS3 j .. SS3 y).
uint8_t keypadKey(uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<uint8_t>('0' + (final - 'p'));
  switch (final) {
    case 'M': return 13;
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return 0;
  }
}

// ---- actions: an input through the program's meaning into the buffer ---------

void give(KeyDecoder& d, Kind kind, char32_t value = 0, uint8_t modifiers = 0) {
  Key out[2];
  const int n = d.meaning(KeyInput{kind, value, modifiers}, out);
  for (int i = 0; i < n; ++i)
    if (d.keys.size() < kKeyBuffer) d.keys.push_back(out[i]);  // a full buffer loses the key, as a PC's does
}

void giveSpecial(KeyDecoder& d, SpecialKey key, int modifiers) {
  // Only xterm's four modifier bits mean anything.
  give(d, Kind::special, static_cast<char32_t>(key), static_cast<uint8_t>(modifiers & 0x0F));
}

// The final byte of ESC [ params final. Numbers separated by ';'; a private
// marker or an intermediate byte makes it something other than a key.
void dispatchCsi(KeyDecoder& d, uint8_t final) {
  int numbers[2] = {0, 0};
  int count = 0;
  for (size_t i = 0; i < d.paramLength; ++i) {
    const char c = d.params[i];
    if (c >= '0' && c <= '9') {
      if (count < 2 && numbers[count] < 1000) numbers[count] = numbers[count] * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
    } else {
      return;
    }
  }
  const int first = numbers[0] == 0 ? 1 : numbers[0];
  const int modifiers = numbers[1] > 1 ? numbers[1] - 1 : 0;
  std::optional<SpecialKey> key;
  if (final == '~') {
    key = tildeKey(first);
  } else if (final == 'Z') {
    give(d, Kind::backTab);
    return;
  } else if (first == 1) {  // a letter with parameters other than 1;m is a report, not a key
    key = letterKey(final);
  }
  if (key) giveSpecial(d, *key, modifiers);
}

// ---- states ------------------------------------------------------------------

void enter(KeyDecoder& d, KeyDecoder::State next, int64_t nowMs) {
  if (next == KeyDecoder::State::csi || next == KeyDecoder::State::ss3) {
    d.paramLength = 0;
    d.overlong = false;
  }
  d.state = next;
  d.deadlineMs = nowMs + d.waitMs;
}

void inGround(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
  if (byte == kEsc) {
    enter(d, KeyDecoder::State::escape, nowMs);
  } else if (byte < 0x80) {
    give(d, Kind::byte, byte);
  } else if (byte >= 0xC0 && byte <= 0xF7) {
    // Could start a character or be a key with the meta bit: the next byte tells.
    d.lead = byte;
    d.continued = false;
    d.continuationLeft = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    d.codePoint = byte & (byte < 0xE0 ? 0x1F : byte < 0xF0 ? 0x0F : 0x07);
    enter(d, KeyDecoder::State::utf8, nowMs);
  } else {
    give(d, Kind::meta, byte & 0x7F);  // never a lead byte: a key with the meta bit
  }
}

void inEscape(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
  if (byte == '[') {
    enter(d, KeyDecoder::State::csi, nowMs);
  } else if (byte == 'O') {
    enter(d, KeyDecoder::State::ss3, nowMs);
  } else if (byte == kEsc) {
    give(d, Kind::escape);  // the first ESC was a key of its own
    enter(d, KeyDecoder::State::escape, nowMs);
  } else if (byte < 0x80) {
    give(d, Kind::alt, byte);
    d.state = KeyDecoder::State::ground;
  } else {
    give(d, Kind::escapeBeforeText);
    d.state = KeyDecoder::State::ground;
    inGround(d, byte, nowMs);
  }
}

void inCsi(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
  if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
    if (d.paramLength < kSequenceLimit)
      d.params[d.paramLength++] = static_cast<char>(byte);
    else
      d.overlong = true;
    d.deadlineMs = nowMs + d.waitMs;
  } else if (byte == '[' && d.paramLength == 0) {
    enter(d, KeyDecoder::State::csiBracket, nowMs);  // the Linux console's F1..F5
  } else if (byte >= 0x40 && byte <= 0x7E) {
    d.state = KeyDecoder::State::ground;
    if (!d.overlong) dispatchCsi(d, byte);
  } else {
    d.state = KeyDecoder::State::ground;  // broken off: the byte starts afresh
    inGround(d, byte, nowMs);
  }
}

void inCsiBracket(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
  d.state = KeyDecoder::State::ground;
  if (byte >= 'A' && byte <= 'E') {
    giveSpecial(d, after(SpecialKey::f1, byte - 'A'), 0);
  } else if (byte < 0x20 || byte >= 0x7F) {
    inGround(d, byte, nowMs);
  }
}

void inSs3(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
  if (byte >= '0' && byte <= '9') {  // a modifier, as older xterms send it (ESC O 2 P)
    if (d.paramLength < kSequenceLimit) d.params[d.paramLength++] = static_cast<char>(byte);
    d.deadlineMs = nowMs + d.waitMs;
    return;
  }
  d.state = KeyDecoder::State::ground;
  int modifier = 0;
  for (size_t i = 0; i < d.paramLength && modifier < 1000; ++i)
    modifier = modifier * 10 + (d.params[i] - '0');
  if (const auto key = letterKey(byte)) {
    giveSpecial(d, *key, modifier > 1 ? modifier - 1 : 0);
  } else if (const uint8_t pad = keypadKey(byte)) {
    give(d, Kind::keypad, pad);
  } else if (byte < 0x20 || byte >= 0x7F) {
    inGround(d, byte, nowMs);
  }
}

void inUtf8(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
  if (byte < 0x80 || byte > 0xBF) {  // the character broke off
    // Its lead alone was a key with the meta bit; after a continuation byte
    // it was a broken character.
    if (d.continued) {
      give(d, Kind::malformed);
    } else {
      give(d, Kind::meta, d.lead & 0x7F);
    }
    d.state = KeyDecoder::State::ground;
    inGround(d, byte, nowMs);
    return;
  }
  d.continued = true;
  d.codePoint = (d.codePoint << 6) | (byte & 0x3F);
  d.deadlineMs = nowMs + d.waitMs;
  if (--d.continuationLeft > 0) return;
  d.state = KeyDecoder::State::ground;
  // Overlong forms and code points outside Unicode are no characters at all.
  const char32_t cp = d.codePoint;
  const bool overlongForm =
      d.lead <= 0xC1 || (d.lead == 0xE0 && cp < 0x800) || (d.lead == 0xF0 && cp < 0x10000);
  const bool outside = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
  give(d, overlongForm || outside ? Kind::malformed : Kind::character, cp);
}

}  // namespace

std::string keyText(int16_t code) {
  if (code > 0) return std::string(1, static_cast<char>(code));
  if (code < 0) return std::string{'\0', static_cast<char>(-code)};
  return {};
}

// ---- the door's meaning --------------------------------------------------------

int16_t scanCode(SpecialKey key, uint8_t modifiers) {
  const ScanCodes& s = kScan[static_cast<int>(key)];
  if (altModifier(modifiers)) return s.alt;
  if (modifiers & 4) return s.ctrl;
  if (modifiers & 1) return s.shift;
  return s.plain;
}

int pcKeys(const KeyInput& in, Key out[2]) {
  const auto ascii = static_cast<uint8_t>(in.value);
  switch (in.kind) {
    case Kind::byte: out[0] = {byteKeyCode(ascii), false}; return 1;
    case Kind::escape:
    case Kind::escapeBeforeText: out[0] = {27, false}; return 1;  // ESC, then the byte on its own
    case Kind::alt:
      if (altKey(ascii, out)) return 1;
      out[0] = {27, false};  // nothing Alt can make of it: ESC, then the key itself
      out[1] = {byteKeyCode(ascii), false};
      return 2;
    case Kind::cutShort:  // Alt-[ or Alt-O
    case Kind::meta: return altKey(ascii, out);
    case Kind::special: {
      const int16_t scan = scanCode(static_cast<SpecialKey>(in.value), in.modifiers);
      out[0] = {static_cast<int16_t>(-scan), altModifier(in.modifiers)};
      return 1;
    }
    case Kind::backTab: out[0] = {-15, false}; return 1;
    case Kind::keypad: out[0] = {ascii, false}; return 1;
    case Kind::character: {
      const int code = unicodeToCp437(in.value);
      // The pictures of Backspace, Tab, line feed, Enter and Escape stay
      // pictures: typed or pasted, they must not edit or end a line.
      if (code <= 0 || code == 8 || code == 9 || code == 10 || code == 13 || code == 27) return 0;
      out[0] = {static_cast<int16_t>(code), false};
      return 1;
    }
    case Kind::malformed: return 0;
  }
  return 0;
}

// ---- the decoder ----------------------------------------------------------------

void KeyDecoder::feed(uint8_t byte, int64_t nowMs) {
  switch (state) {
    case State::ground: inGround(*this, byte, nowMs); break;
    case State::escape: inEscape(*this, byte, nowMs); break;
    case State::csi: inCsi(*this, byte, nowMs); break;
    case State::csiBracket: inCsiBracket(*this, byte, nowMs); break;
    case State::ss3: inSs3(*this, byte, nowMs); break;
    case State::utf8: inUtf8(*this, byte, nowMs); break;
  }
}

void KeyDecoder::expire(int64_t nowMs) {
  if (partial() && nowMs >= deadlineMs) settle();
}

// A sequence cut short by the wait: what its first bytes alone mean.
void KeyDecoder::settle() {
  const State was = state;
  state = State::ground;
  switch (was) {
    case State::ground: break;
    case State::escape: give(*this, Kind::escape); break;  // a lone ESC
    case State::csi:
      if (paramLength == 0 && !overlong) give(*this, Kind::cutShort, '[');
      break;
    case State::csiBracket: break;
    case State::ss3:
      if (paramLength == 0) give(*this, Kind::cutShort, 'O');
      break;
    case State::utf8:  // a meta byte alone, or a character cut short
      give(*this, continued ? Kind::malformed : Kind::meta, continued ? 0 : lead & 0x7F);
      break;
  }
}

Key KeyDecoder::take() {
  Key k = keys.front();
  keys.pop_front();
  return k;
}

size_t KeyDecoder::room() const {
  // One byte may settle a pending key and give its own: keep one spare.
  const size_t free = kKeyBuffer - keys.size();
  return free > 1 ? free - 1 : 0;
}

}  // namespace base
