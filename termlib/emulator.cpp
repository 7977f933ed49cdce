// The local screen emulator. What the bytes do to the screen are the actions
// in the first half of the file; parsing, in the second half, is one function
// per parser state, each a switch over the byte that sets the next state, and
// one dispatch over the states. Cells are written straight into the text
// memory; scrolling and clearing go through the video services.
#include "termlib/emulator.h"

#include <cstring>

#include "base/cp437.h"
#include "services/services.h"
#include "termlib/state.h"

namespace termlib {

Emulator emu;

namespace {

constexpr uint8_t kBackspace = 8, kTab = 9, kLineFeed = 10, kFormFeed = 12, kReturn = 13;
constexpr uint8_t kMusicEnd = 14;  // ^N
constexpr uint8_t kAvatarLead = 22, kRepeat = 25, kEsc = 27;
constexpr uint8_t kFormFeedAttribute = 3;  // cyan on black
constexpr int kRowBytes = 160;

// ANSI colour index to PC colour number.
constexpr uint8_t kColorMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bytes that are simply drawn while the parser is in plain text.
constexpr std::array<bool, 256> makePlainTable() {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b) plain[b] = true;
  for (uint8_t b : {kBackspace, kTab, kLineFeed, kFormFeed, kReturn, kAvatarLead, kRepeat, kEsc})
    plain[b] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlain = makePlainTable();

bool avatarOn() { return lib.avatarOn != 0; }

// ---------------------------------------------------------------------------
// Actions

// The one place the cursor is limited to the window; it also recomputes the
// cell offset the printing path advances.
void limitCursor() {
  if (emu.row < emu.top) emu.row = emu.top;
  if (emu.row > emu.bottom) emu.row = emu.bottom;
  if (emu.column < emu.left) emu.column = emu.left;
  if (emu.column > emu.right) emu.column = emu.right;
  emu.offset = (emu.row - 1) * kRowBytes + (emu.column - 1) * 2;
}

uint8_t* cellAt(int row, int column) { return emu.video + (row - 1) * kRowBytes + (column - 1) * 2; }

void clearWindow() {
  services::scrollWindow(services::Scroll::Up, 0, emu.attribute, emu.top, emu.left, emu.bottom,
                         emu.right);
  emu.row = emu.top;
  emu.column = emu.left;
  limitCursor();
}

void scrollWindowUp() {
  services::scrollWindow(services::Scroll::Up, 1, emu.attribute, emu.top, emu.left, emu.bottom,
                         emu.right);
}

void lineFeed() {
  if (emu.row < emu.bottom) {
    ++emu.row;
  } else {
    scrollWindowUp();
  }
  limitCursor();
}

// Past the right edge the wrap is immediate: the start of the next line.
[[gnu::noinline]] void wrapLine() {
  emu.column = emu.left;
  lineFeed();
}

// After a cell is stored: the next column, or at once the start of the next line.
void advance() {
  ++emu.column;
  emu.offset += 2;
  if (emu.column > emu.right) wrapLine();
}

void putCell(uint8_t code) {
  uint8_t* cell = emu.video + emu.offset;
  cell[0] = code;
  cell[1] = emu.attribute;
  advance();
}

void printByte(uint8_t code) {
  if (!emu.playing) ++emu.drawn;  // a pattern's bytes are not the text's own
  if (emu.insert && emu.column < emu.right) {
    // Cells from the cursor to the second-to-last column move right; the last is lost.
    uint8_t* from = emu.video + emu.offset;
    std::memmove(from + 2, from, static_cast<size_t>(emu.right - emu.column) * 2);
  }
  putCell(code);
}

void blankCells(int row, int fromColumn, int toColumn, uint8_t attribute, uint8_t code = ' ') {
  uint8_t* cell = cellAt(row, fromColumn);
  for (int c = fromColumn; c <= toColumn; ++c, cell += 2) {
    cell[0] = code;
    cell[1] = attribute;
  }
}

void eraseToLineEnd() { blankCells(emu.row, emu.column, emu.right, emu.attribute); }

void backspace() {
  if (emu.column <= emu.left) return;
  --emu.column;
  limitCursor();
  blankCells(emu.row, emu.column, emu.column, emu.attribute);
}

void tab() {
  emu.column = static_cast<int16_t>((emu.column / 8) * 8 + 8);
  limitCursor();
}

void carriageReturn() {
  emu.column = emu.left;
  limitCursor();
}

void formFeed() {
  emu.attribute = kFormFeedAttribute;
  clearWindow();
}

void moveTo(int row, int column) {
  emu.row = static_cast<int16_t>(row);
  emu.column = static_cast<int16_t>(column);
  limitCursor();
}

void moveBy(int rows, int columns) { moveTo(emu.row + rows, emu.column + columns); }

void saveCursor() {
  emu.savedRow = emu.row;
  emu.savedColumn = emu.column;
}

void restoreCursor() { moveTo(emu.savedRow, emu.savedColumn); }

// What a value of an "m" sequence does to the attribute: the bits it keeps
// and the bits it sets. A table rather than tests of the value, since which
// of reset and bright starts a sequence is as good as random in shaded art.
struct Rendition {
  uint8_t keep = 0xFF;
  uint8_t set = 0;
};
constexpr int kRenditionValues = 48;  // from 48 on, values change nothing

// Reverse (7) is not in the table: it moves bits rather than setting them.
// On a monochrome screen the colours change nothing.
constexpr std::array<Rendition, kRenditionValues> makeRenditions(bool colours) {
  std::array<Rendition, kRenditionValues> table{};
  table[0] = {0x00, 0x07};  // reset
  table[1] = {0xFF, 0x08};  // bright
  table[5] = {0xFF, 0x80};  // blink
  for (int c = 0; colours && c < 8; ++c) {
    table[30 + c] = {0xF8, kColorMap[c]};
    table[40 + c] = {0x8F, static_cast<uint8_t>(kColorMap[c] << 4)};
  }
  return table;
}
constexpr std::array<Rendition, kRenditionValues> kColourRenditions = makeRenditions(true);
constexpr std::array<Rendition, kRenditionValues> kMonochromeRenditions = makeRenditions(false);

// One value of an "m" sequence applied to attribute a.
uint8_t graphicRendition(uint8_t a, int16_t value) {
  if (value == 7)  // reverse, keeping bright and blink
    return static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07));
  if (value < 0 || value >= kRenditionValues) return a;
  const Rendition r = (lib.monochrome ? kMonochromeRenditions : kColourRenditions)[value];
  return static_cast<uint8_t>((a & r.keep) | r.set);
}

// ^V ^J and ^V ^K: scroll a rectangle, corners limited to the window.
void scrollRectangle(services::Scroll direction, int lines, int top, int left, int bottom, int right) {
  auto limit = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  top = limit(top, emu.top, emu.bottom);
  bottom = limit(bottom, emu.top, emu.bottom);
  left = limit(left, emu.left, emu.right);
  right = limit(right, emu.left, emu.right);
  if (top > bottom || left > right) return;
  if (lines == 0) lines = emu.bottom - emu.top + 1;
  services::scrollWindow(direction, lines, emu.attribute, top, left, bottom, right);
}

// The far corner of a ^V ^L or ^V ^M rectangle, limited to the window.
void farCorner(int lines, int columns, int& bottom, int& right) {
  bottom = emu.row + lines > emu.bottom ? emu.bottom : emu.row + lines;
  right = emu.column + columns > emu.right ? emu.right : emu.column + columns;
}

void clearRectangle(uint8_t attribute, int lines, int columns) {
  int bottom, right;
  farCorner(lines, columns, bottom, right);
  services::scrollWindow(services::Scroll::Up, 0, attribute, emu.row, emu.column, bottom, right);
}

void fillRectangle(uint8_t attribute, uint8_t code, int lines, int columns) {
  int bottom, right;
  farCorner(lines, columns, bottom, right);
  for (int r = emu.row; r <= bottom; ++r) blankCells(r, emu.column, right, attribute, code);
}

void deleteCharacter() {
  uint8_t* at = emu.video + emu.offset;
  std::memmove(at, at + 2, static_cast<size_t>(emu.right - emu.column) * 2);
  blankCells(emu.row, emu.right, emu.right, emu.attribute);
}

// ^Y: drawn and advanced like printed bytes, but never inserted. While a
// pattern plays, the cells count against its budget.
void repeatCharacter(uint8_t code, int times) {
  if (emu.playing) {
    if (times > emu.budget) times = emu.budget;
    emu.budget -= times;
  }
  for (int i = 0; i < times; ++i) putCell(code);
}

// Each complete repeat-pattern sequence inside the pattern (22 25 length
// bytes count, length above 0) becomes its bytes written count times; this is
// done once, so sequences inside those bytes stay as they are.
void expandPattern() {
  const uint8_t* p = emu.pattern.data();
  const int n = emu.patternHave;
  std::string& out = emu.expanded;
  out.clear();
  int i = 0;
  while (i < n && static_cast<int>(out.size()) < kRepeatBudget) {
    const int length = i + 2 < n ? p[i + 2] : 0;
    if (length > 0 && p[i] == kAvatarLead && p[i + 1] == kRepeat && i + 3 + length < n) {
      const int times = p[i + 3 + length];
      for (int t = 0; t < times && static_cast<int>(out.size()) < kRepeatBudget; ++t)
        out.append(reinterpret_cast<const char*>(p + i + 3), static_cast<size_t>(length));
      i += 4 + length;
    } else {
      out += static_cast<char>(p[i]);
      ++i;
    }
  }
  if (static_cast<int>(out.size()) > kRepeatBudget) out.resize(kRepeatBudget);
}

// The expanded pattern goes through the whole emulator, count times, within
// the budget. A repeat pattern completed while this one plays is dropped, so
// playing never nests.
void playPattern(int times) {
  expandPattern();
  emu.patternHave = 0;
  emu.playing = true;
  emu.budget = kRepeatBudget;
  const size_t length = emu.expanded.size();
  for (int t = 0; t < times && emu.budget > 0; ++t) {
    for (size_t i = 0; i < length && emu.budget > 0; ++i) {
      --emu.budget;
      EMULATECHAR(static_cast<uint8_t>(emu.expanded[i]));
    }
  }
  emu.playing = false;
  emu.expanded.clear();
}

// ^V commands whose arguments are complete (or that take none).
void runAvatarCommand() {
  const uint8_t* a = emu.arguments.data();
  switch (emu.command) {
    case 1: emu.attribute = a[0]; break;                          // ^A set attribute
    case 2: emu.attribute |= 0x80; break;                         // ^B blink on
    case 3: moveBy(-1, 0); break;                                 // ^C up
    case 4: moveBy(1, 0); break;                                  // ^D down, no scrolling
    case 5: moveBy(0, -1); break;                                 // ^E left
    case 6: moveBy(0, 1); break;                                  // ^F right
    case 7: eraseToLineEnd(); break;                              // ^G clear to line end
    case 8: moveTo(a[0], a[1]); break;                            // ^H goto row, column
    case 9: emu.insert = true; break;                             // ^I insert mode on
    case 10: scrollRectangle(services::Scroll::Up, a[0], a[1], a[2], a[3], a[4]); break;  // ^J scroll up
    case 11: scrollRectangle(services::Scroll::Down, a[0], a[1], a[2], a[3], a[4]); break;  // ^K scroll down
    case 12: clearRectangle(a[0], a[1], a[2]); break;             // ^L clear area
    case 13: fillRectangle(a[0], a[1], a[2], a[3]); break;        // ^M fill area
    case 14: deleteCharacter(); break;                            // ^N delete character
    default: break;
  }
}

// Argument bytes each ^V command takes; -1 for a byte that is no command.
int avatarArgumentCount(uint8_t command) {
  switch (command) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 14: return 0;
    case 1: return 1;
    case 8: return 2;
    case 12: return 3;
    case 13: return 4;
    case 10: case 11: return 5;
    default: return -1;
  }
}

// ---------------------------------------------------------------------------
// Parsing: one function per state, a switch over the byte. Each does what the
// byte means in its state (through the actions above) and sets the state the
// next byte is read in (left alone, it stays); step() is the one dispatch
// over the states. The state is passed in, so that emulateText can keep it in
// a register and EMULATECHAR in emu.state, and an action that ends a state
// function is its last step.

using State = EmulatorState;

[[gnu::always_inline]] inline void onText(State& state, uint8_t code) {
  if (kPlain[code]) {  // nearly every byte: drawn
    printByte(code);
    return;
  }
  switch (code) {
    case kAvatarLead:  // ^V: an AVATAR command follows; dropped with AVATAR off
      if (avatarOn()) state = State::AvatarCommand;
      return;
    case kRepeat:  // ^Y char count; dropped with AVATAR off
      if (!avatarOn()) return;
      state = State::RepeatCharacter;
      emu.argumentsWanted = 2;
      emu.argumentsHave = 0;
      return;
    case kEsc: state = State::Escape; return;
    case kFormFeed: formFeed(); return;
    case kReturn: carriageReturn(); return;
    case kLineFeed: lineFeed(); return;
    case kBackspace: backspace(); return;
    case kTab: tab(); return;
    default: return;
  }
}

// The byte ends what came before and counts as text.
[[gnu::noinline]] void backToText(State& state, uint8_t code) {
  state = State::Text;
  onText(state, code);
}

void startSequence() {
  emu.accumulator = 0;
  emu.digitSeen = false;
  emu.count = 0;
  emu.parameters.fill(1);
}

[[gnu::always_inline]] inline void onEscape(State& state, uint8_t code) {
  if (code != '[') return backToText(state, code);  // the ESC itself is dropped
  state = State::Csi;
  startSequence();
}

// An empty parameter stores nothing, so the ones after it move up a place.
void storeParameter() {
  if (!emu.digitSeen || emu.count >= kAnsiParameters) return;
  emu.parameters[emu.count++] = emu.accumulator;
  emu.accumulator = 0;
  emu.digitSeen = false;
}

// "m" ends the sequence: each parameter in turn; none at all means 0.
void graphicRenditions() {
  storeParameter();
  if (emu.count == 0) {
    emu.parameters[0] = 0;
    emu.count = 1;
  }
  uint8_t a = emu.attribute;
  for (int i = 0; i < emu.count; ++i) a = graphicRendition(a, emu.parameters[i]);
  emu.attribute = a;
}

int16_t parameterOrOne(int i) { return emu.parameters[i] == 0 ? 1 : emu.parameters[i]; }

// The final bytes of an ANSI sequence but "m": what the sequence does.
[[gnu::noinline]] void finishCsi(State& state, uint8_t code) {
  state = State::Text;
  switch (code) {
    case 'H': case 'f':  // cursor position
      storeParameter();
      moveTo(parameterOrOne(0) + emu.top - 1, parameterOrOne(1) + emu.left - 1);
      return;
    case 'A': storeParameter(); moveBy(-parameterOrOne(0), 0); return;  // up
    case 'B': storeParameter(); moveBy(parameterOrOne(0), 0); return;   // down, no scrolling
    case 'C': storeParameter(); moveBy(0, parameterOrOne(0)); return;   // right
    case 'D': storeParameter(); moveBy(0, -parameterOrOne(0)); return;  // left
    case 's': saveCursor(); return;
    case 'u': restoreCursor(); return;
    case 'J': clearWindow(); return;  // the whole window, whatever the parameter
    case 'K': eraseToLineEnd(); return;
    case 'n': return;  // status report: nobody to answer
    default: onText(state, code); return;  // not ours: dropped, the byte shown
  }
}

// Parameters: digits, separators and the music lead-in stay in the sequence;
// "m" (colours, the commonest by far) and every other byte end it.
[[gnu::always_inline]] inline void onCsi(State& state, uint8_t code) {
  if (code >= '0' && code <= '9') {
    if (emu.accumulator >= kAccumulatorLimit) return backToText(state, code);  // dropped
    emu.accumulator = static_cast<int16_t>(emu.accumulator * 10 + (code - '0'));
    emu.digitSeen = true;
    return;
  }
  switch (code) {
    case ';': storeParameter(); return;
    case 'm': state = State::Text; graphicRenditions(); return;
    case 'M': state = State::MusicStart; return;  // music: ESC [ M F ... ^N
    default: finishCsi(state, code); return;
  }
}

void onMusicStart(State& state, uint8_t code) {
  if (code == 'F') {
    state = State::Music;
  } else {
    backToText(state, code);
  }
}

void onMusic(State& state, uint8_t code) {
  switch (code) {
    case kMusicEnd: state = State::Text; return;
    case kEsc: state = State::Escape; return;  // abandons the music
    default: return;                           // the tune is not played
  }
}

void onAvatarCommand(State& state, uint8_t code) {
  if (code == kRepeat) {  // ^V ^Y length pattern count
    state = State::PatternLength;
    return;
  }
  const int wanted = avatarArgumentCount(code);
  if (wanted < 0) return backToText(state, code);  // no command: the byte is text, insert mode stays
  if (code != 9) emu.insert = false;
  emu.command = code;
  emu.argumentsWanted = static_cast<uint8_t>(wanted);
  emu.argumentsHave = 0;
  if (wanted > 0) {
    state = State::AvatarArguments;
    return;
  }
  state = State::Text;
  runAvatarCommand();
}

void onAvatarArguments(State& state, uint8_t code) {
  emu.arguments[emu.argumentsHave++] = code;
  if (emu.argumentsHave < emu.argumentsWanted) return;
  state = State::Text;
  runAvatarCommand();
}

void onRepeatCharacter(State& state, uint8_t code) {
  emu.arguments[emu.argumentsHave++] = code;
  if (emu.argumentsHave < 2) return;
  state = State::Text;
  repeatCharacter(emu.arguments[0], emu.arguments[1]);
}

// A length of 0 would leave nothing to collect: the sequence ends there.
void onPatternLength(State& state, uint8_t code) {
  emu.patternLength = code;
  emu.patternHave = 0;
  state = code == 0 ? State::Text : State::PatternBytes;
}

void onPatternBytes(State& state, uint8_t code) {
  emu.pattern[emu.patternHave++] = code;
  if (emu.patternHave == emu.patternLength) state = State::PatternCount;
}

// The pattern plays through EMULATECHAR from plain text and leaves the parser
// where its last byte left it. No nesting while a pattern plays: the inner
// one is dropped.
[[gnu::noinline]] void onPatternCount(State& state, uint8_t code) {
  state = State::Text;
  emu.state = State::Text;
  if (emu.playing) {
    emu.patternHave = 0;
    return;
  }
  playPattern(code);
  state = emu.state;
}

// The one dispatch over the states, built into both entry points so that
// the escape and parameter bytes run without a call. The three states of
// colour codes are plain tests: in shaded art they take turns nearly byte by
// byte, which a jump table's one indirect branch predicts worse.
[[gnu::always_inline]] inline void step(State& state, uint8_t code) {
  if (state == State::Csi) return onCsi(state, code);
  if (state == State::Text) return onText(state, code);
  if (state == State::Escape) return onEscape(state, code);
  switch (state) {
    case State::Text: case State::Escape: case State::Csi: return;  // above
    case State::MusicStart: return onMusicStart(state, code);
    case State::Music: return onMusic(state, code);
    case State::AvatarCommand: return onAvatarCommand(state, code);
    case State::AvatarArguments: return onAvatarArguments(state, code);
    case State::RepeatCharacter: return onRepeatCharacter(state, code);
    case State::PatternLength: return onPatternLength(state, code);
    case State::PatternBytes: return onPatternBytes(state, code);
    case State::PatternCount: return onPatternCount(state, code);
  }
}

// The short road: plain text, what nearly all of a picture is, drawn at once;
// every other byte goes to its state's function.
[[gnu::always_inline]] inline void feed(State& state, uint8_t code) {
  if (state == State::Text && kPlain[code] && !emu.insert) return putCell(code);
  step(state, code);
}

// Before EMULATORINIT (some tests draw without it) the cells go to the text memory.
void findVideo() {
  if (!emu.video) emu.video = services::videoMemory();
}

[[gnu::noinline]] void firstByte(uint8_t code) {
  findVideo();
  feed(emu.state, code);
}

}  // namespace

void EMULATORINIT() {
  emu = Emulator{};
  const int16_t rows = lib.lastRow;
  emu.bottom = rows < 1 || rows > 25 ? 25 : rows;
  emu.video = services::videoMemory();
  emu.row = emu.savedRow = emu.top;
  emu.column = emu.savedColumn = emu.left;
  limitCursor();
}

void EMULATECHAR(uint8_t code) {
  if (!emu.video) return firstByte(code);  // kept apart, so that no byte pays for the call
  feed(emu.state, code);
}

// The parser's state stays in a register while the text lasts; only a
// pattern being played (which runs EMULATECHAR) reads emu.state, and that
// starts from plain text.
void emulateText(const std::string& text) {
  findVideo();
  State state = emu.state;
  for (const char byte : text) feed(state, static_cast<uint8_t>(byte));
  emu.state = state;
}

void emulateTextForUtf8(const std::string& text, std::string& utf8) {
  findVideo();
  State state = emu.state;
  for (const char byte : text) {
    const auto code = static_cast<uint8_t>(byte);
    if (state == State::Text && kPlain[code] && !emu.insert) {
      putCell(code);
      utf8 += base::utf8Glyph(code);
      continue;
    }
    const uint32_t drawn = emu.drawn;
    step(state, code);
    if (emu.drawn != drawn)
      utf8 += base::utf8Glyph(code);
    else
      utf8 += byte;
  }
  emu.state = state;
}

void emulatorMove(int16_t row, int16_t column) { moveTo(row, column); }

void emulatorAttribute(uint8_t attribute) { emu.attribute = attribute; }

}  // namespace termlib
