// Turns the bytes a UTF-8 terminal sends for keys into the PC's key texts:
// one code page 437 character, or NUL and a scan code for keys without one.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace editor {

struct KeyEvent {
  enum class Kind { key, refused };  // refused: a character with no CP437 form
  Kind kind;
  std::string text;  // the key text (1 or 2 bytes) for Kind::key
};

struct KeyDecoder {
  enum class State { ground, escape, csi, ss3, utf8 };
  State state = State::ground;
  std::string params;      // CSI parameter and intermediate bytes
  bool overlong = false;   // params passed their limit: the sequence is dropped
  char32_t codepoint = 0;  // UTF-8 character being collected
  char32_t least = 0;      // below this it was an overlong form
  int continuationLeft = 0;
  std::deque<KeyEvent> ready;
};

// One byte from the terminal; finished keys are queued in decoder.ready.
void feedKeyByte(KeyDecoder& decoder, uint8_t byte);
// True while a sequence is incomplete: the reader then waits only briefly.
bool keySequencePending(const KeyDecoder& decoder);
// Nothing more came in time: a lone ESC is the Escape key, any other
// unfinished sequence is dropped (an unfinished character is refused).
void keyTimeout(KeyDecoder& decoder);

}  // namespace editor
