// The sysop terminal's bytes decoded into PC keys: ordinary keys as their
// code page 437 code, cursor and function keys as minus the PC scan code,
// Alt (an ESC prefix or the meta bit) with a key as its Alt scan code.
// A partial sequence waits for the rest until a deadline on the caller's
// clock; expire() settles it (a lone ESC becomes key 27).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

namespace services::linuxmachine {

struct Key {
  int16_t code;  // 1..255, or -scan code
  bool alt;      // typed with Alt
};

constexpr size_t kKeyBuffer = 32;       // keys decoded but not yet read
constexpr int64_t kEscapeWaitMs = 50;   // how long a partial sequence waits for its rest
constexpr size_t kSequenceLimit = 16;   // parameter bytes kept of one control sequence

struct KeyDecoder {
  enum class State { ground, escape, csi, csiBracket, ss3, utf8 };

  void feed(uint8_t byte, int64_t nowMs);
  void expire(int64_t nowMs);
  bool partial() const { return state != State::ground; }
  int64_t deadline() const { return deadlineMs; }

  bool hasKey() const { return !keys.empty(); }
  Key front() const { return keys.front(); }
  Key take();
  // Bytes that can be fed without a key being lost to a full buffer.
  size_t room() const;
  void reset();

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

 private:
  void ground(uint8_t byte, int64_t nowMs);
  void escape(uint8_t byte, int64_t nowMs);
  void csi(uint8_t byte, int64_t nowMs);
  void csiBracket(uint8_t byte, int64_t nowMs);
  void ss3(uint8_t byte, int64_t nowMs);
  void utf8(uint8_t byte, int64_t nowMs);
  void enter(State next, int64_t nowMs);
  void dispatchCsi(uint8_t final);
  // A cursor, editing or function key with xterm's modifier bits
  // (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
  void emitSpecial(int key, int modifiers);
  void emit(int16_t code, bool alt);
  void emitAlt(uint8_t ascii);
  void emitMeta(uint8_t byte);
};

// The Alt scan code of an ASCII key (letters of either case, digits, - = and
// the punctuation of the main block); 0 when Alt with it gives nothing.
int16_t altScanCode(uint8_t ascii);

}  // namespace services::linuxmachine
