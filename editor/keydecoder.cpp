#include "editor/keydecoder.h"

#include <cstring>

#include "base/cp437.h"

namespace editor {

namespace {

constexpr size_t kMaxParams = 16;  // longer CSI sequences are no key we know
constexpr uint8_t kEsc = 27;

// PC scan codes of the keys that have no character.
enum Scan : uint8_t {
  F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  HOME = 71, UP = 72, PGUP = 73, LEFT = 75, RIGHT = 77, END = 79, DOWN = 80, PGDN = 81,
  INS = 82, DEL = 83, F11 = 133, F12 = 134,
};

// ---- actions ---------------------------------------------------------------

void emitChar(KeyDecoder& d, uint8_t ch) {
  d.ready.push_back({KeyEvent::Kind::key, std::string(1, static_cast<char>(ch))});
}

void emitScan(KeyDecoder& d, uint8_t scan) {
  std::string text(1, '\0');
  text.push_back(static_cast<char>(scan));
  d.ready.push_back({KeyEvent::Kind::key, text});
}

void emitRefused(KeyDecoder& d) { d.ready.push_back({KeyEvent::Kind::refused, {}}); }

void emitUnicode(KeyDecoder& d, char32_t ch) {
  int b = base::UNICODETOCP437(ch);
  // The pictures of bytes 8 and 13 (typed or pasted) would act as Backspace
  // and Enter.
  if (b < 0 || b == 8 || b == 13) {
    emitRefused(d);
  } else {
    emitChar(d, static_cast<uint8_t>(b));
  }
}

// Alt with a letter or digit, as the PC reports it.
void emitAlt(KeyDecoder& d, uint8_t ch) {
  static const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t firstScan[] = {16, 30, 44};
  uint8_t lower = (ch >= 'A' && ch <= 'Z') ? static_cast<uint8_t>(ch + 32) : ch;
  for (int r = 0; r < 3; ++r) {
    if (const char* at = std::strchr(rows[r], lower); at && lower) {
      emitScan(d, static_cast<uint8_t>(firstScan[r] + (at - rows[r])));
      return;
    }
  }
  if (ch >= '1' && ch <= '9') emitScan(d, static_cast<uint8_t>(120 + ch - '1'));
  if (ch == '0') emitScan(d, 129);
  // Alt with anything else gives no key.
}

// A final letter that names a key after ESC [ (with modifiers too: ESC [ 1 ; m P)
// and after ESC O. Returns whether it was one.
bool emitLetterKey(KeyDecoder& d, uint8_t final) {
  switch (final) {
    case 'A': emitScan(d, UP); return true;
    case 'B': emitScan(d, DOWN); return true;
    case 'C': emitScan(d, RIGHT); return true;
    case 'D': emitScan(d, LEFT); return true;
    case 'H': emitScan(d, HOME); return true;
    case 'F': emitScan(d, END); return true;
    case 'P': emitScan(d, F1); return true;
    case 'Q': emitScan(d, F2); return true;
    case 'R': emitScan(d, F3); return true;
    case 'S': emitScan(d, F4); return true;
    default: return false;
  }
}

// The final byte of ESC [ params final.
void emitCsi(KeyDecoder& d, uint8_t final) {
  if (emitLetterKey(d, final)) return;
  if (final != '~') return;  // not a key (or one the PC lacks)
  // ESC [ n ~ and ESC [ n ; modifiers ~: the number names the key.
  int n = 0;
  for (char c : d.params) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  switch (n) {
    case 1: case 7: emitScan(d, HOME); return;
    case 2: emitScan(d, INS); return;
    case 3: emitScan(d, DEL); return;
    case 4: case 8: emitScan(d, END); return;
    case 5: emitScan(d, PGUP); return;
    case 6: emitScan(d, PGDN); return;
    case 11: case 12: case 13: case 14: case 15: emitScan(d, static_cast<uint8_t>(F1 + n - 11)); return;
    case 17: case 18: case 19: case 20: case 21: emitScan(d, static_cast<uint8_t>(F6 + n - 17)); return;
    case 23: emitScan(d, F11); return;
    case 24: emitScan(d, F12); return;
    default: return;
  }
}

// ESC O final.
void emitSs3(KeyDecoder& d, uint8_t final) {
  if (emitLetterKey(d, final)) return;
  if (final == 'M') emitChar(d, 13);  // keypad Enter
}

// A plain byte: a character or a control key.
void emitPlain(KeyDecoder& d, uint8_t b) {
  switch (b) {
    case 0x7F: emitChar(d, 8); return;  // the Backspace key of most terminals
    case 0x00: emitScan(d, 3); return;  // Ctrl-@
    default: emitChar(d, b); return;
  }
}

// ---- states ----------------------------------------------------------------

void toGround(KeyDecoder& d) {
  d.state = KeyDecoder::State::ground;
  d.params.clear();
  d.overlong = false;
}

void startUtf8(KeyDecoder& d, uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    d.codepoint = lead & 0x1F;
    d.least = 0x80;
    d.continuationLeft = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    d.codepoint = lead & 0x0F;
    d.least = 0x800;
    d.continuationLeft = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    d.codepoint = lead & 0x07;
    d.least = 0x10000;
    d.continuationLeft = 3;
  } else {
    emitRefused(d);  // not a UTF-8 lead byte
    return;
  }
  d.state = KeyDecoder::State::utf8;
}

void inGround(KeyDecoder& d, uint8_t b) {
  if (b == kEsc) {
    d.state = KeyDecoder::State::escape;
  } else if (b >= 0x80) {
    startUtf8(d, b);
  } else {
    emitPlain(d, b);
  }
}

void inEscape(KeyDecoder& d, uint8_t b) {
  switch (b) {
    case '[': d.state = KeyDecoder::State::csi; return;
    case 'O': d.state = KeyDecoder::State::ss3; return;
    case kEsc:  // Escape pressed twice: the first is a key of its own
      emitChar(d, kEsc);
      return;
    default:
      toGround(d);
      if (b >= 0x80) {
        startUtf8(d, b);  // Alt with a non-ASCII character: taken as the character
      } else {
        emitAlt(d, b);
      }
      return;
  }
}

void inCsi(KeyDecoder& d, uint8_t b) {
  if (b >= 0x20 && b <= 0x3F) {  // parameter or intermediate byte
    if (d.params.size() < kMaxParams) {
      d.params.push_back(static_cast<char>(b));
    } else {
      d.overlong = true;
    }
    return;
  }
  bool known = !d.overlong;
  if (b >= 0x40 && b <= 0x7E && known) emitCsi(d, b);
  toGround(d);
  if (b < 0x20 || b > 0x7E) inGround(d, b);  // a sequence cut short: the byte starts anew
}

void inSs3(KeyDecoder& d, uint8_t b) {
  toGround(d);
  if (b >= 0x40 && b <= 0x7E) {
    emitSs3(d, b);
  } else {
    inGround(d, b);
  }
}

void inUtf8(KeyDecoder& d, uint8_t b) {
  if (b < 0x80 || b > 0xBF) {  // the character broke off
    emitRefused(d);
    toGround(d);
    inGround(d, b);
    return;
  }
  d.codepoint = (d.codepoint << 6) | (b & 0x3F);
  if (--d.continuationLeft == 0) {
    toGround(d);
    if (d.codepoint < d.least) {
      emitRefused(d);  // an overlong form, such as a disguised Enter
    } else {
      emitUnicode(d, d.codepoint);
    }
  }
}

}  // namespace

void feedKeyByte(KeyDecoder& d, uint8_t b) {
  switch (d.state) {
    case KeyDecoder::State::ground: inGround(d, b); return;
    case KeyDecoder::State::escape: inEscape(d, b); return;
    case KeyDecoder::State::csi: inCsi(d, b); return;
    case KeyDecoder::State::ss3: inSs3(d, b); return;
    case KeyDecoder::State::utf8: inUtf8(d, b); return;
  }
}

bool keySequencePending(const KeyDecoder& d) { return d.state != KeyDecoder::State::ground; }

void keyTimeout(KeyDecoder& d) {
  switch (d.state) {
    case KeyDecoder::State::ground: return;
    case KeyDecoder::State::escape: emitChar(d, kEsc); break;
    case KeyDecoder::State::utf8: emitRefused(d); break;
    case KeyDecoder::State::csi:
    case KeyDecoder::State::ss3: break;  // an unfinished sequence is no key
  }
  toGround(d);
}

}  // namespace editor
