// The bytes a terminal sends for keys, decoded into PC keys: the sysop's keys
// in the door and the keyboard of quconf. The parser turns bytes into inputs
// (what the terminal said); a program's meaning turns each input into keys.
// A partial sequence waits for its rest until a deadline on the caller's
// clock, the wait given by the caller; then it means what its bytes mean alone
// (a lone ESC is the Esc key).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "base/ascii.h"

namespace base {

// The keys a terminal sends as sequences.
enum class SpecialKey : uint8_t { up, down, left, right, home, end, pageUp, pageDown, insert, del,
                                  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12 };

// What the terminal's bytes said, before a program gives it a meaning.
struct KeyInput {
  enum class Kind : uint8_t {
    byte,              // an ASCII byte typed as itself (value)
    escape,            // the Esc key: an ESC alone, or the first of two
    escapeBeforeText,  // an ESC right before a byte of 128 or more
    alt,               // ESC and an ASCII byte (value) other than [ and O
    cutShort,          // ESC [ or ESC O alone when the wait ran out (value '[' or 'O')
    meta,              // a byte of 128 or more that starts no character (value its lower 7 bits)
    special,           // a cursor, editing or function key (value a SpecialKey) with modifiers
    backTab,           // ESC [ Z
    keypad,            // a key of the keypad in application mode (value its ASCII key)
    character,         // a whole UTF-8 character (value its code point)
    malformed,         // a UTF-8 character that is overlong, outside Unicode, or broken off
  };
  Kind kind;
  char32_t value = 0;
  uint8_t modifiers = 0;  // xterm's bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
};

// A key as the PC reports it: a code page 437 code 1..255, or minus the scan
// code of a key without a character; alt when typed with Alt.
struct Key {
  int16_t code;
  bool alt;
};
// A key the program refuses (quconf sounds the bell for it); the door has none.
constexpr int16_t kRefusedKey = 0;

// The text a program reads for a key: its one code page 437 character, or NUL
// and the scan code; empty for no key (code 0).
std::string keyText(int16_t code);

// How long both programs let a partial sequence of the sysop's keys wait for
// its rest: an ESC alone after this long is the Esc key.
constexpr int64_t kEscapeWaitMs = 50;

// A program's meaning of one input: writes up to two keys, returns how many.
using KeyMeaning = int (*)(const KeyInput& input, Key out[2]);

// The door's meaning: the PC's enhanced keyboard, with Alt for every key of
// the main block and the pictures of the editing controls taken as no key.
int pcKeys(const KeyInput& input, Key out[2]);

// What quconf shares of that meaning: the scan code of a special key with
// xterm's modifier bits.
int16_t scanCode(SpecialKey key, uint8_t modifiers);

// The Alt scan code of an ASCII key (letters of either case, digits, - = and
// the punctuation of the main block); 0 when Alt with it gives nothing. The
// door's Alt keys read as minus this code, its hot keys among them.
constexpr int16_t altScanCode(uint8_t ascii) {
  constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int16_t kFirst[] = {16, 30, 44};
  uint8_t c = ascii;
  c = static_cast<uint8_t>(lowerCase(static_cast<char>(c)));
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

constexpr size_t kKeyBuffer = 32;      // keys decoded but not yet read
constexpr size_t kSequenceLimit = 16;  // parameter bytes kept of one control sequence

struct KeyDecoder {
  enum class State : uint8_t { ground, escape, csi, csiBracket, ss3, utf8 };

  KeyDecoder(int64_t waitMs, KeyMeaning meaning) : waitMs(waitMs), meaning(meaning) {}

  void feed(uint8_t byte, int64_t nowMs);
  // Settles a partial sequence once its deadline has come.
  void expire(int64_t nowMs);
  // The wait is over: a partial sequence means what its bytes mean alone.
  void settle();
  bool partial() const { return state != State::ground; }
  int64_t deadline() const { return deadlineMs; }

  bool hasKey() const { return !keys.empty(); }
  Key front() const { return keys.front(); }
  Key take();
  // Bytes that can be fed without a key being lost to a full buffer.
  size_t room() const;
  // Drops a partial sequence and the keys not yet read; the wait and the meaning stay.
  void reset() { *this = KeyDecoder(waitMs, meaning); }

  int64_t waitMs;  // how long a partial sequence waits for its rest
  KeyMeaning meaning;
  State state = State::ground;
  int64_t deadlineMs = 0;
  // Control sequence being read: its parameter bytes, or too long to keep.
  char params[kSequenceLimit] = {};
  size_t paramLength = 0;
  bool overlong = false;
  // UTF-8 character being read.
  uint8_t lead = 0;
  char32_t codePoint = 0;
  int continuationLeft = 0;
  bool continued = false;  // a continuation byte came: not a meta key
  std::deque<Key> keys;
};

}  // namespace base
