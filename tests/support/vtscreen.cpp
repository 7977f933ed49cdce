/*
 * Turns bytes into a screen of cells by way of libvterm, and the cells back into text and colours.
 * Both feeds end in the same UTF-8 terminal, code page 437 being converted first. While it parses,
 * libvterm calls the free functions below, which cast user back to the VtScreen and change its
 * cursor flag, bell count or answers. Cell readers go through getCell, which turns positions
 * counted from 1 into libvterm's from 0.
 */
#include "support/vtscreen.h"

#include <vterm.h>

#include <stdexcept>

#include "base/cp437.h"

namespace testpty {

namespace {

int onSetTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtScreen*>(user)->noteCursorVisible(val->boolean);
  return 1;
}

void onOutput(const char* bytes, size_t n, void* user) {
  static_cast<VtScreen*>(user)->noteAnswer(bytes, n);
}

int onBell(void* user) {
  static_cast<VtScreen*>(user)->noteBell();
  return 1;
}

// Entries are matched by position, so they have to keep the order of libvterm's struct.
const VTermScreenCallbacks kCallbacks = {
    nullptr,  // damage
    nullptr,  // moverect
    nullptr,  // movecursor
    onSetTermProp,
    onBell,
    nullptr,  // resize
    nullptr,  // sb_pushline
    nullptr,  // sb_popline
};

// Controls that a PC terminal acts on; the other bytes below 32 are pictures there.
bool isPcControl(unsigned char b) {
  return b == 7 || b == 8 || b == 9 || b == 10 || b == 13 || b == 27;
}

}  // namespace

int pcColourFromAnsi(int ansi) {
  // The -1 of a default colour and palette indexes above 15 pass through unchanged.
  if (ansi < 0 || ansi > 15) return ansi;
  // Bits 1 and 3 stay while bits 0 and 2 change places: 3 (0011) becomes 6 (0110), 9 (1001)
  // becomes 12 (1100).
  return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
}

VtScreen::VtScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  if (!vt_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, onOutput, this);
  VTermState* state = vterm_obtain_state(vt_);
  vterm_state_set_bold_highbright(state, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

// This frees the state and screen layers too, so screen_ needs no call of its own.
VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::reset() {
  vterm_screen_reset(screen_, 1);
  cursorVisible_ = true;
  bells_ = 0;
  answers_.clear();
}

std::string VtScreen::takeAnswers() {
  std::string answers;
  answers.swap(answers_);
  return answers;
}

void VtScreen::feed(const std::string& utf8) {
  if (!utf8.empty()) vterm_input_write(vt_, utf8.data(), utf8.size());
  vterm_screen_flush_damage(screen_);
}

void VtScreen::feedCp437(const std::string& cp437) {
  std::string out;
  for (unsigned char b : cp437) {
    // 0x7F is DEL in ASCII but a picture on the PC, so it is converted like the bytes from 128 up.
    if (b < 0x80 && (b >= 0x20 || isPcControl(b)) && b != 0x7F) {
      out.push_back(static_cast<char>(b));
    } else if (b == 0) {
      // NUL is a blank cell on the PC; libvterm would ignore it.
      out.push_back(' ');
    } else {
      base::appendUtf8(out, base::cp437ToUnicode(b));
    }
  }
  feed(out);
}

namespace {

VTermScreenCell getCell(VTermScreen* screen, int rows, int cols, int r, int c) {
  if (r < 1 || r > rows || c < 1 || c > cols) throw std::out_of_range("cell outside the screen");
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{r - 1, c - 1}, &cell);
  return cell;
}

}  // namespace

std::string VtScreen::cell(int r, int c) const {
  VTermScreenCell cl = getCell(screen_, rows_, cols_, r, c);
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cl.chars[i]; ++i) {
    base::appendUtf8(out, static_cast<char32_t>(cl.chars[i]));
  }
  return out;
}

std::string VtScreen::text(int r, int c, int len) const {
  std::string out;
  // Stops at the right edge, where cell() would throw: from column 78 of 80, a len of 10 gives
  // three cells.
  for (int i = 0; i < len && c + i <= cols_; ++i) {
    std::string ch = cell(r, c + i);
    out += ch.empty() ? " " : ch;
  }
  return out;
}

std::string VtScreen::row(int r) const {
  std::string out = text(r, 1, cols_);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int VtScreen::ansiFg(int r, int c) const {
  VTermScreenCell cl = getCell(screen_, rows_, cols_, r, c);
  // Direct RGB colours have no palette index and give -1 as well.
  if (VTERM_COLOR_IS_DEFAULT_FG(&cl.fg) || !VTERM_COLOR_IS_INDEXED(&cl.fg)) return -1;
  return cl.fg.indexed.idx;
}

bool VtScreen::bold(int r, int c) const { return getCell(screen_, rows_, cols_, r, c).attrs.bold; }

int VtScreen::fg(int r, int c) const {
  int idx = ansiFg(r, c);
  // With bold as high brightness libvterm may already hold the raised index, so 8 is added only
  // below 8: bold red, held as 1 or as 9, ends as 12 either way.
  if (idx >= 0 && idx < 8 && bold(r, c)) idx += 8;
  return pcColourFromAnsi(idx);
}

int VtScreen::bg(int r, int c) const {
  VTermScreenCell cl = getCell(screen_, rows_, cols_, r, c);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cl.bg) || !VTERM_COLOR_IS_INDEXED(&cl.bg)) return -1;
  return pcColourFromAnsi(cl.bg.indexed.idx);
}

int VtScreen::cursorRow() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.row + 1;
}

int VtScreen::cursorCol() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col + 1;
}

std::string VtScreen::dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + row(r) + "\n";
  }
  return out;
}

}  // namespace testpty
