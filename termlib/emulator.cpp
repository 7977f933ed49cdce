// The local screen emulator. What the bytes do to the screen are the actions
// in the first half of the file; parsing, in the second half, is one function
// per parser state, each a switch over the byte that sets the next state, and
// one dispatch over the states. Everything it draws, scrolls and clears is in
// the cells it was given.
#include "termlib/emulator.h"

#include <cstring>

#include "base/cp437.h"
#include "base/pccolours.h"
#include "base/textcells.h"

namespace termlib {

namespace {

constexpr uint8_t kBackspace = 8, kTab = 9, kLineFeed = 10, kFormFeed = 12, kReturn = 13;
constexpr uint8_t kMusicEnd = 14;  // ^N
constexpr uint8_t kAvatarLead = 22, kRepeat = 25, kEsc = 27;
constexpr uint8_t kFormFeedAttribute = 3;  // cyan on black
using base::kRowBytes;
using Data = EmulatorData;
using State = EmulatorState;

// Bytes that are simply drawn while the parser is in plain text.
constexpr std::array<bool, 256> makePlainTable() {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b) plain[b] = true;
  for (uint8_t b : {kBackspace, kTab, kLineFeed, kFormFeed, kReturn, kAvatarLead, kRepeat, kEsc})
    plain[b] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlain = makePlainTable();

// What a value of an "m" sequence does to the attribute: the bits it keeps
// and the bits it sets. A table rather than tests of the value, since which
// of reset and bright starts a sequence is as good as random in shaded art.
struct Rendition {
  uint8_t keep = 0xFF;
  uint8_t set = 0;
};
constexpr int kRenditionValues = 48;  // from 48 on, values change nothing

// Reverse (7) is not in the table: it moves bits rather than setting them.
constexpr std::array<Rendition, kRenditionValues> makeRenditions() {
  std::array<Rendition, kRenditionValues> table{};
  table[0] = {0x00, 0x07};  // reset
  table[1] = {0xFF, 0x08};  // bright
  table[5] = {0xFF, 0x80};  // blink
  for (int c = 0; c < 8; ++c) {
    const auto pc = static_cast<uint8_t>(base::pcColour(c));
    table[30 + c] = {0xF8, pc};
    table[40 + c] = {0x8F, static_cast<uint8_t>(pc << 4)};
  }
  return table;
}
constexpr std::array<Rendition, kRenditionValues> kRenditions = makeRenditions();

// One value of an "m" sequence applied to attribute a.
uint8_t graphicRendition(uint8_t a, int16_t value) {
  if (value == 7)  // reverse, keeping bright and blink
    return static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07));
  if (value < 0 || value >= kRenditionValues) return a;
  const Rendition r = kRenditions[value];
  return static_cast<uint8_t>((a & r.keep) | r.set);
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
// Actions

// The one place the cursor is limited to the window; it also recomputes the
// cell offset the printing path advances.
void limitCursor(Data& e) {
  if (e.row < e.top) e.row = e.top;
  if (e.row > e.bottom) e.row = e.bottom;
  if (e.column < e.left) e.column = e.left;
  if (e.column > e.right) e.column = e.right;
  e.offset = (e.row - 1) * kRowBytes + (e.column - 1) * 2;
}

uint8_t* cellAt(Data& e, int row, int column) { return e.cells + (row - 1) * kRowBytes + (column - 1) * 2; }

void clearWindow(Data& e) {
  base::scrollCells(e.cells, base::Scroll::Up, 0, e.attribute, e.top, e.left, e.bottom, e.right);
  e.row = e.top;
  e.column = e.left;
  limitCursor(e);
}

void scrollWindowUp(Data& e) {
  base::scrollCells(e.cells, base::Scroll::Up, 1, e.attribute, e.top, e.left, e.bottom, e.right);
}

void lineFeed(Data& e) {
  if (e.row < e.bottom) {
    ++e.row;
  } else {
    scrollWindowUp(e);
  }
  limitCursor(e);
}

// Past the right edge the wrap is immediate: the start of the next line.
[[gnu::noinline]] void wrapLine(Data& e) {
  e.column = e.left;
  lineFeed(e);
}

// After a cell is stored: the next column, or at once the start of the next line.
void advance(Data& e) {
  ++e.column;
  e.offset += 2;
  if (e.column > e.right) wrapLine(e);
}

void putCell(Data& e, uint8_t code) {
  uint8_t* cell = e.cells + e.offset;
  cell[0] = code;
  cell[1] = e.attribute;
  advance(e);
}

void printByte(Data& e, uint8_t code) {
  if (!e.playing) ++e.drawn;  // a pattern's bytes are not the text's own
  if (e.insert && e.column < e.right) {
    // Cells from the cursor to the second-to-last column move right; the last is lost.
    uint8_t* from = e.cells + e.offset;
    std::memmove(from + 2, from, static_cast<size_t>(e.right - e.column) * 2);
  }
  putCell(e, code);
}

void blankCells(Data& e, int row, int fromColumn, int toColumn, uint8_t attribute, uint8_t code = ' ') {
  uint8_t* cell = cellAt(e, row, fromColumn);
  for (int c = fromColumn; c <= toColumn; ++c, cell += 2) {
    cell[0] = code;
    cell[1] = attribute;
  }
}

void eraseToLineEnd(Data& e) { blankCells(e, e.row, e.column, e.right, e.attribute); }

void backspace(Data& e) {
  if (e.column <= e.left) return;
  --e.column;
  limitCursor(e);
  blankCells(e, e.row, e.column, e.column, e.attribute);
}

void tab(Data& e) {
  e.column = static_cast<int16_t>((e.column / 8) * 8 + 8);
  limitCursor(e);
}

void carriageReturn(Data& e) {
  e.column = e.left;
  limitCursor(e);
}

void formFeed(Data& e) {
  e.attribute = kFormFeedAttribute;
  clearWindow(e);
}

void moveTo(Data& e, int row, int column) {
  e.row = static_cast<int16_t>(row);
  e.column = static_cast<int16_t>(column);
  limitCursor(e);
}

void moveBy(Data& e, int rows, int columns) { moveTo(e, e.row + rows, e.column + columns); }

void saveCursor(Data& e) {
  e.savedRow = e.row;
  e.savedColumn = e.column;
}

void restoreCursor(Data& e) { moveTo(e, e.savedRow, e.savedColumn); }

// ^V ^J and ^V ^K: scroll a rectangle, corners limited to the window.
void scrollRectangle(Data& e, base::Scroll direction, int lines, int top, int left, int bottom, int right) {
  auto limit = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  top = limit(top, e.top, e.bottom);
  bottom = limit(bottom, e.top, e.bottom);
  left = limit(left, e.left, e.right);
  right = limit(right, e.left, e.right);
  if (top > bottom || left > right) return;
  if (lines == 0) lines = e.bottom - e.top + 1;
  base::scrollCells(e.cells, direction, lines, e.attribute, top, left, bottom, right);
}

// The far corner of a ^V ^L or ^V ^M rectangle, limited to the window.
void farCorner(Data& e, int lines, int columns, int& bottom, int& right) {
  bottom = e.row + lines > e.bottom ? e.bottom : e.row + lines;
  right = e.column + columns > e.right ? e.right : e.column + columns;
}

void clearRectangle(Data& e, uint8_t attribute, int lines, int columns) {
  int bottom, right;
  farCorner(e, lines, columns, bottom, right);
  base::scrollCells(e.cells, base::Scroll::Up, 0, attribute, e.row, e.column, bottom, right);
}

void fillRectangle(Data& e, uint8_t attribute, uint8_t code, int lines, int columns) {
  int bottom, right;
  farCorner(e, lines, columns, bottom, right);
  for (int r = e.row; r <= bottom; ++r) blankCells(e, r, e.column, right, attribute, code);
}

void deleteCharacter(Data& e) {
  uint8_t* at = e.cells + e.offset;
  std::memmove(at, at + 2, static_cast<size_t>(e.right - e.column) * 2);
  blankCells(e, e.row, e.right, e.right, e.attribute);
}

// ^Y: drawn and advanced like printed bytes, but never inserted. While a
// pattern plays, the cells count against its budget.
void repeatCharacter(Data& e, uint8_t code, int times) {
  if (e.playing) {
    if (times > e.budget) times = e.budget;
    e.budget -= times;
  }
  for (int i = 0; i < times; ++i) putCell(e, code);
}

// Each complete repeat-pattern sequence inside the pattern (22 25 length
// bytes count, length above 0) becomes its bytes written count times; this is
// done once, so sequences inside those bytes stay as they are.
void expandPattern(Data& e) {
  const uint8_t* p = e.pattern.data();
  const int n = e.patternHave;
  std::string& out = e.expanded;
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

void emulateChar(Data& e, State& state, uint8_t code);

// The expanded pattern goes through the whole emulator from plain text, count
// times, within the budget; the parser's state its last byte leaves is
// returned. A repeat pattern completed while this one plays is dropped, so
// playing never nests.
State playPattern(Data& e, int times) {
  expandPattern(e);
  e.patternHave = 0;
  e.playing = true;
  e.budget = kRepeatBudget;
  const size_t length = e.expanded.size();
  State state = State::Text;
  for (int t = 0; t < times && e.budget > 0; ++t) {
    for (size_t i = 0; i < length && e.budget > 0; ++i) {
      --e.budget;
      emulateChar(e, state, static_cast<uint8_t>(e.expanded[i]));
    }
  }
  e.playing = false;
  e.expanded.clear();
  return state;
}

// ^V commands whose arguments are complete (or that take none).
void runAvatarCommand(Data& e) {
  const uint8_t* a = e.arguments.data();
  switch (e.command) {
    case 1: e.attribute = a[0]; break;                          // ^A set attribute
    case 2: e.attribute |= 0x80; break;                         // ^B blink on
    case 3: moveBy(e, -1, 0); break;                                 // ^C up
    case 4: moveBy(e, 1, 0); break;                                  // ^D down, no scrolling
    case 5: moveBy(e, 0, -1); break;                                 // ^E left
    case 6: moveBy(e, 0, 1); break;                                  // ^F right
    case 7: eraseToLineEnd(e); break;                              // ^G clear to line end
    case 8: moveTo(e, a[0], a[1]); break;                            // ^H goto row, column
    case 9: e.insert = true; break;                             // ^I insert mode on
    case 10: scrollRectangle(e, base::Scroll::Up, a[0], a[1], a[2], a[3], a[4]); break;  // ^J scroll up
    case 11: scrollRectangle(e, base::Scroll::Down, a[0], a[1], a[2], a[3], a[4]); break;  // ^K scroll down
    case 12: clearRectangle(e, a[0], a[1], a[2]); break;             // ^L clear area
    case 13: fillRectangle(e, a[0], a[1], a[2], a[3]); break;        // ^M fill area
    case 14: deleteCharacter(e); break;                            // ^N delete character
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Parsing: one function per state, a switch over the byte. Each does what the
// byte means in its state (through the actions above) and sets the state the
// next byte is read in (left alone, it stays); step() is the one dispatch
// over the states. The state is passed in: between two texts it is kept in
// the emulator, while a text lasts in a register of the entry point, while a
// pattern plays in playPattern's own; an action that ends a state function is
// its last step.

[[gnu::always_inline]] inline void onText(Data& e, State& state, uint8_t code) {
  if (kPlain[code]) {  // nearly every byte: drawn
    printByte(e, code);
    return;
  }
  switch (code) {
    case kAvatarLead:  // ^V: an AVATAR command follows; dropped with AVATAR off
      if (e.avatar) state = State::AvatarCommand;
      return;
    case kRepeat:  // ^Y char count; dropped with AVATAR off
      if (!e.avatar) return;
      state = State::RepeatCharacter;
      e.argumentsWanted = 2;
      e.argumentsHave = 0;
      return;
    case kEsc: state = State::Escape; return;
    case kFormFeed: formFeed(e); return;
    case kReturn: carriageReturn(e); return;
    case kLineFeed: lineFeed(e); return;
    case kBackspace: backspace(e); return;
    case kTab: tab(e); return;
    default: return;
  }
}

// The byte ends what came before and counts as text.
[[gnu::noinline]] void backToText(Data& e, State& state, uint8_t code) {
  state = State::Text;
  onText(e, state, code);
}

void startSequence(Data& e) {
  e.accumulator = 0;
  e.digitSeen = false;
  e.count = 0;
  e.parameters.fill(1);
}

[[gnu::always_inline]] inline void onEscape(Data& e, State& state, uint8_t code) {
  if (code != '[') return backToText(e, state, code);  // the ESC itself is dropped
  state = State::Csi;
  startSequence(e);
}

// An empty parameter stores nothing, so the ones after it move up a place.
void storeParameter(Data& e) {
  if (!e.digitSeen || e.count >= kAnsiParameters) return;
  e.parameters[e.count++] = e.accumulator;
  e.accumulator = 0;
  e.digitSeen = false;
}

// "m" ends the sequence: each parameter in turn; none at all means 0.
[[gnu::always_inline]] inline void graphicRenditions(Data& e) {
  storeParameter(e);
  if (e.count == 0) {
    e.parameters[0] = 0;
    e.count = 1;
  }
  uint8_t a = e.attribute;
  for (int i = 0; i < e.count; ++i) a = graphicRendition(a, e.parameters[i]);
  e.attribute = a;
}

int16_t parameterOrOne(Data& e, int i) { return e.parameters[i] == 0 ? 1 : e.parameters[i]; }

// The final bytes of an ANSI sequence but "m": what the sequence does.
[[gnu::noinline]] void finishCsi(Data& e, State& state, uint8_t code) {
  state = State::Text;
  switch (code) {
    case 'H': case 'f':  // cursor position
      storeParameter(e);
      moveTo(e, parameterOrOne(e, 0) + e.top - 1, parameterOrOne(e, 1) + e.left - 1);
      return;
    case 'A': storeParameter(e); moveBy(e, -parameterOrOne(e, 0), 0); return;  // up
    case 'B': storeParameter(e); moveBy(e, parameterOrOne(e, 0), 0); return;   // down, no scrolling
    case 'C': storeParameter(e); moveBy(e, 0, parameterOrOne(e, 0)); return;   // right
    case 'D': storeParameter(e); moveBy(e, 0, -parameterOrOne(e, 0)); return;  // left
    case 's': saveCursor(e); return;
    case 'u': restoreCursor(e); return;
    case 'J': clearWindow(e); return;  // the whole window, whatever the parameter
    case 'K': eraseToLineEnd(e); return;
    case 'n': return;  // status report: nobody to answer
    default: onText(e, state, code); return;  // not ours: dropped, the byte shown
  }
}

// Parameters: digits, separators and the music lead-in stay in the sequence;
// "m" (colours, the commonest by far) and every other byte end it.
[[gnu::always_inline]] inline void onCsi(Data& e, State& state, uint8_t code) {
  if (code >= '0' && code <= '9') {
    if (e.accumulator >= kAccumulatorLimit) return backToText(e, state, code);  // dropped
    e.accumulator = static_cast<int16_t>(e.accumulator * 10 + (code - '0'));
    e.digitSeen = true;
    return;
  }
  switch (code) {
    case ';': storeParameter(e); return;
    case 'm': state = State::Text; graphicRenditions(e); return;
    case 'M': state = State::MusicStart; return;  // music: ESC [ M F ... ^N
    default: finishCsi(e, state, code); return;
  }
}

void onMusicStart(Data& e, State& state, uint8_t code) {
  if (code == 'F') {
    state = State::Music;
  } else {
    backToText(e, state, code);
  }
}

void onMusic(Data&, State& state, uint8_t code) {
  switch (code) {
    case kMusicEnd: state = State::Text; return;
    case kEsc: state = State::Escape; return;  // abandons the music
    default: return;                           // the tune is not played
  }
}

void onAvatarCommand(Data& e, State& state, uint8_t code) {
  if (code == kRepeat) {  // ^V ^Y length pattern count
    state = State::PatternLength;
    return;
  }
  const int wanted = avatarArgumentCount(code);
  if (wanted < 0) return backToText(e, state, code);  // no command: the byte is text, insert mode stays
  if (code != 9) e.insert = false;
  e.command = code;
  e.argumentsWanted = static_cast<uint8_t>(wanted);
  e.argumentsHave = 0;
  if (wanted > 0) {
    state = State::AvatarArguments;
    return;
  }
  state = State::Text;
  runAvatarCommand(e);
}

void onAvatarArguments(Data& e, State& state, uint8_t code) {
  e.arguments[e.argumentsHave++] = code;
  if (e.argumentsHave < e.argumentsWanted) return;
  state = State::Text;
  runAvatarCommand(e);
}

void onRepeatCharacter(Data& e, State& state, uint8_t code) {
  e.arguments[e.argumentsHave++] = code;
  if (e.argumentsHave < 2) return;
  state = State::Text;
  repeatCharacter(e, e.arguments[0], e.arguments[1]);
}

// A length of 0 would leave nothing to collect: the sequence ends there.
void onPatternLength(Data& e, State& state, uint8_t code) {
  e.patternLength = code;
  e.patternHave = 0;
  state = code == 0 ? State::Text : State::PatternBytes;
}

void onPatternBytes(Data& e, State& state, uint8_t code) {
  e.pattern[e.patternHave++] = code;
  if (e.patternHave == e.patternLength) state = State::PatternCount;
}

// The pattern plays from plain text and leaves the parser where its last
// byte left it. No nesting while a pattern plays: the inner one is dropped.
[[gnu::noinline]] void onPatternCount(Data& e, State& state, uint8_t code) {
  if (e.playing) {
    e.patternHave = 0;
    state = State::Text;
    return;
  }
  state = playPattern(e, code);
}

// The one dispatch over the states, built into both entry points so that
// the escape and parameter bytes run without a call. The three states of
// colour codes are plain tests: in shaded art they take turns nearly byte by
// byte, which a jump table's one indirect branch predicts worse.
[[gnu::always_inline]] inline void step(Data& e, State& state, uint8_t code) {
  if (state == State::Csi) return onCsi(e, state, code);
  if (state == State::Text) return onText(e, state, code);
  if (state == State::Escape) return onEscape(e, state, code);
  switch (state) {
    case State::Text: case State::Escape: case State::Csi: return;  // above
    case State::MusicStart: return onMusicStart(e, state, code);
    case State::Music: return onMusic(e, state, code);
    case State::AvatarCommand: return onAvatarCommand(e, state, code);
    case State::AvatarArguments: return onAvatarArguments(e, state, code);
    case State::RepeatCharacter: return onRepeatCharacter(e, state, code);
    case State::PatternLength: return onPatternLength(e, state, code);
    case State::PatternBytes: return onPatternBytes(e, state, code);
    case State::PatternCount: return onPatternCount(e, state, code);
  }
}

// The short road: plain text, what nearly all of a picture is, drawn at once;
// every other byte goes to its state's function.
[[gnu::always_inline]] inline void feed(Data& e, State& state, uint8_t code) {
  if (state == State::Text && kPlain[code] && !e.insert) return putCell(e, code);
  step(e, state, code);
}

[[gnu::noinline]] void emulateChar(Data& e, State& state, uint8_t code) { feed(e, state, code); }

}  // namespace

Emulator::Emulator(uint8_t* cells, EmulatorOptions options) {
  Data& e = data_;
  e.cells = cells;
  e.avatar = options.avatar;
  const int16_t rows = options.windowRows;
  e.bottom = rows < 1 || rows > base::kCellRows ? base::kCellRows : rows;
  e.row = e.savedRow = e.top;
  e.column = e.savedColumn = e.left;
  limitCursor(e);
}

bool Emulator::sameState(const Emulator& other) const {
  const Data& a = data_;
  const Data& b = other.data_;
  return a.avatar == b.avatar && a.top == b.top && a.left == b.left && a.bottom == b.bottom &&
         a.right == b.right && a.row == b.row && a.column == b.column &&
         a.savedRow == b.savedRow && a.savedColumn == b.savedColumn && a.attribute == b.attribute &&
         a.offset == b.offset && a.state == b.state && a.insert == b.insert &&
         a.accumulator == b.accumulator && a.digitSeen == b.digitSeen && a.count == b.count &&
         a.parameters == b.parameters && a.command == b.command &&
         a.argumentsWanted == b.argumentsWanted && a.argumentsHave == b.argumentsHave &&
         a.arguments == b.arguments && a.patternLength == b.patternLength &&
         a.patternHave == b.patternHave && a.pattern == b.pattern && a.playing == b.playing;
}

void Emulator::EMULATECHAR(uint8_t code) { feed(data_, data_.state, code); }

// The parser's state stays in a register while the text lasts.
void Emulator::emulateText(const std::string& text) {
  Data& e = data_;
  State state = e.state;
  for (const char byte : text) feed(e, state, static_cast<uint8_t>(byte));
  e.state = state;
}

void Emulator::emulateTextForUtf8(const std::string& text, std::string& utf8) {
  Data& e = data_;
  State state = e.state;
  for (const char byte : text) {
    const auto code = static_cast<uint8_t>(byte);
    if (state == State::Text && kPlain[code] && !e.insert) {
      putCell(e, code);
      utf8 += base::utf8Glyph(code);
      continue;
    }
    const uint32_t drawn = e.drawn;
    step(e, state, code);
    if (e.drawn != drawn)
      utf8 += base::utf8Glyph(code);
    else
      utf8 += byte;
  }
  e.state = state;
}

void Emulator::moveCursor(int16_t row, int16_t column) { moveTo(data_, row, column); }

}  // namespace termlib
