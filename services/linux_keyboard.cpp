#include "services/linux_keyboard.h"

#include "base/cp437.h"

namespace services::linuxmachine {

namespace {

constexpr uint8_t kEsc = 0x1B;

// The keys a terminal sends as sequences, with their scan codes plain, with
// Shift, with Ctrl and with Alt, as the PC's enhanced keyboard gives them.
enum Special { up, down, left, right, home, end, pageUp, pageDown, insert, del,
               f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, none };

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

// CSI n ~ : the number of the key (VT220 and xterm; 7 and 8 from rxvt).
Special tildeKey(int n) {
  switch (n) {
    case 1: case 7: return home;
    case 2: return insert;
    case 3: return del;
    case 4: case 8: return end;
    case 5: return pageUp;
    case 6: return pageDown;
    case 11: return f1;
    case 12: return f2;
    case 13: return f3;
    case 14: return f4;
    case 15: return f5;
    case 17: return f6;
    case 18: return f7;
    case 19: return f8;
    case 20: return f9;
    case 21: return f10;
    case 23: return f11;
    case 24: return f12;
    default: return none;
  }
}

// The final letter of CSI and SS3 sequences.
Special letterKey(uint8_t final) {
  switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f2;
    case 'R': return f3;
    case 'S': return f4;
    default: return none;
  }
}

// Keypad keys in application mode (SS3 M, SS3 j .. SS3 y).
int16_t keypadKey(uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<int16_t>('0' + (final - 'p'));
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

}  // namespace

int16_t altScanCode(uint8_t ascii) {
  static constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int16_t kFirst[] = {16, 30, 44};
  uint8_t c = ascii;
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i]; ++i)
      if (kRows[r][i] == c) return static_cast<int16_t>(kFirst[r] + i);
  if (c >= '1' && c <= '9') return static_cast<int16_t>(120 + (c - '1'));
  switch (c) {
    case '0': return 129;
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case ']': return 27;
    case ';': return 39;
    case '\'': return 40;
    case '`': return 41;
    case '\\': return 43;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    case 8: case 0x7F: return 14;  // Backspace
    case 9: return 165;            // Tab
    case 13: return 28;            // Enter
    default: return 0;
  }
}

void KeyDecoder::feed(uint8_t byte, int64_t nowMs) {
  switch (state) {
    case State::ground: ground(byte, nowMs); break;
    case State::escape: escape(byte, nowMs); break;
    case State::csi: csi(byte, nowMs); break;
    case State::csiBracket: csiBracket(byte, nowMs); break;
    case State::ss3: ss3(byte, nowMs); break;
    case State::utf8: utf8(byte, nowMs); break;
  }
}

// A sequence cut short by the wait: what its first bytes alone mean.
void KeyDecoder::expire(int64_t nowMs) {
  if (!partial() || nowMs < deadlineMs) return;
  switch (state) {
    case State::ground: break;
    case State::escape: emit(27, false); break;                    // a lone ESC
    case State::csi:                                               // ESC [ : Alt-[
      if (paramLength == 0 && !overlong) emitAlt('[');
      break;
    case State::csiBracket: break;
    case State::ss3:                                               // ESC O : Alt-O
      if (paramLength == 0) emitAlt('O');
      break;
    case State::utf8:                                              // a meta byte alone
      if (!continued) emitMeta(lead);
      break;
  }
  state = State::ground;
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

void KeyDecoder::reset() { *this = KeyDecoder{}; }

void KeyDecoder::enter(State next, int64_t nowMs) {
  if (next == State::csi || next == State::ss3) {
    paramLength = 0;
    overlong = false;
  }
  state = next;
  deadlineMs = nowMs + kEscapeWaitMs;
}

void KeyDecoder::ground(uint8_t byte, int64_t nowMs) {
  if (byte == kEsc) {
    enter(State::escape, nowMs);
  } else if (byte == 0x7F) {
    emit(8, false);  // terminals send DEL for Backspace
  } else if (byte == 0) {
    emit(-3, false);  // Ctrl-@ has scan code 3 and no character
  } else if (byte < 0x80) {
    emit(byte, false);
  } else if (byte >= 0xC0 && byte <= 0xF7) {
    // Could start a character or be a key with the meta bit: the next byte tells.
    lead = byte;
    continued = false;
    continuationLeft = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    codePoint = byte & (byte < 0xE0 ? 0x1F : byte < 0xF0 ? 0x0F : 0x07);
    enter(State::utf8, nowMs);
  } else {
    emitMeta(byte);  // never a lead byte: a key with the meta bit
  }
}

void KeyDecoder::escape(uint8_t byte, int64_t nowMs) {
  if (byte == '[') {
    enter(State::csi, nowMs);
  } else if (byte == 'O') {
    enter(State::ss3, nowMs);
  } else if (byte == kEsc) {
    emit(27, false);  // the first ESC was a key of its own
    enter(State::escape, nowMs);
  } else if (byte < 0x80 && altScanCode(byte) != 0) {
    emitAlt(byte);
    state = State::ground;
  } else {
    emit(27, false);  // nothing Alt can make of it: ESC, then the key itself
    state = State::ground;
    ground(byte, nowMs);
  }
}

void KeyDecoder::csi(uint8_t byte, int64_t nowMs) {
  if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
    if (paramLength < kSequenceLimit)
      params[paramLength++] = static_cast<char>(byte);
    else
      overlong = true;
    deadlineMs = nowMs + kEscapeWaitMs;
  } else if (byte == '[' && paramLength == 0) {
    enter(State::csiBracket, nowMs);  // the Linux console's F1..F5
  } else if (byte >= 0x40 && byte <= 0x7E) {
    if (!overlong) dispatchCsi(byte);
    state = State::ground;
  } else {
    state = State::ground;  // broken off: the byte starts afresh
    ground(byte, nowMs);
  }
}

void KeyDecoder::csiBracket(uint8_t byte, int64_t nowMs) {
  state = State::ground;
  if (byte >= 'A' && byte <= 'E') {
    emit(static_cast<int16_t>(-kScan[f1 + (byte - 'A')].plain), false);
  } else if (byte < 0x20 || byte >= 0x7F) {
    ground(byte, nowMs);
  }
}

void KeyDecoder::ss3(uint8_t byte, int64_t nowMs) {
  if (byte >= '0' && byte <= '9') {  // a modifier, as older xterms send it (ESC O 2 P)
    if (paramLength < kSequenceLimit) params[paramLength++] = static_cast<char>(byte);
    deadlineMs = nowMs + kEscapeWaitMs;
    return;
  }
  state = State::ground;
  int modifier = 0;
  for (size_t i = 0; i < paramLength && modifier < 1000; ++i) modifier = modifier * 10 + (params[i] - '0');
  const Special key = letterKey(byte);
  if (key != none) {
    emitSpecial(key, modifier > 1 ? modifier - 1 : 0);
  } else if (int16_t pad = keypadKey(byte)) {
    emit(pad, false);
  } else if (byte < 0x20 || byte >= 0x7F) {
    ground(byte, nowMs);
  }
}

void KeyDecoder::utf8(uint8_t byte, int64_t nowMs) {
  if (byte < 0x80 || byte > 0xBF) {  // the character broke off
    if (!continued) emitMeta(lead);  // its lead alone was a key with the meta bit
    state = State::ground;
    ground(byte, nowMs);
    return;
  }
  continued = true;
  codePoint = (codePoint << 6) | (byte & 0x3F);
  deadlineMs = nowMs + kEscapeWaitMs;
  if (--continuationLeft > 0) return;
  state = State::ground;
  // Overlong forms and code points outside Unicode are no characters at all.
  const bool overlongForm = lead <= 0xC1 || (lead == 0xE0 && codePoint < 0x800) ||
                            (lead == 0xF0 && codePoint < 0x10000);
  const bool outside = codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF);
  if (overlongForm || outside) return;
  const int code = base::UNICODETOCP437(codePoint);
  // The pictures of Backspace, Tab, line feed, Enter and Escape stay pictures:
  // typed or pasted, they must not edit or end a line.
  if (code == 8 || code == 9 || code == 10 || code == 13 || code == 27) return;
  if (code > 0) emit(static_cast<int16_t>(code), false);
}

void KeyDecoder::dispatchCsi(uint8_t final) {
  // Numbers separated by ';'; a private marker or an intermediate byte makes
  // it something other than a key.
  int numbers[2] = {0, 0};
  int count = 0;
  for (size_t i = 0; i < paramLength; ++i) {
    const char c = params[i];
    if (c >= '0' && c <= '9') {
      if (count < 2 && numbers[count] < 1000) numbers[count] = numbers[count] * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
    } else {
      return;
    }
  }
  const int first = numbers[0] == 0 ? 1 : numbers[0];
  const int modifiers = numbers[1] > 1 ? numbers[1] - 1 : 0;  // xterm: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta

  Special key = none;
  if (final == '~') {
    key = tildeKey(first);
  } else if (final == 'Z') {
    emit(-15, false);  // Shift-Tab
    return;
  } else if (first == 1) {  // a letter with parameters other than 1;m is a report, not a key
    key = letterKey(final);
  }
  if (key != none) emitSpecial(key, modifiers);
}

void KeyDecoder::emitSpecial(int key, int modifiers) {
  const ScanCodes& s = kScan[key];
  if (modifiers & (2 | 8))
    emit(static_cast<int16_t>(-s.alt), true);
  else if (modifiers & 4)
    emit(static_cast<int16_t>(-s.ctrl), false);
  else if (modifiers & 1)
    emit(static_cast<int16_t>(-s.shift), false);
  else
    emit(static_cast<int16_t>(-s.plain), false);
}

void KeyDecoder::emit(int16_t code, bool alt) {
  if (keys.size() < kKeyBuffer) keys.push_back(Key{code, alt});  // a full buffer loses the key, as a PC's does
}

void KeyDecoder::emitAlt(uint8_t ascii) {
  if (int16_t scan = altScanCode(ascii)) emit(static_cast<int16_t>(-scan), true);
}

void KeyDecoder::emitMeta(uint8_t byte) { emitAlt(static_cast<uint8_t>(byte & 0x7F)); }

}  // namespace services::linuxmachine
