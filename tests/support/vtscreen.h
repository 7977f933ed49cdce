// An independent terminal for reading what a program put on a screen: the
// bytes are fed to libvterm and the test asks for rows, colours and the cursor.
#pragma once
#include <string>

struct VTerm;
struct VTermScreen;

namespace testpty {

class VtScreen {
 public:
  explicit VtScreen(int rows = 25, int cols = 80);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // The sysop's terminal: UTF-8 text with xterm escape sequences.
  void feed(const std::string& utf8);
  // The caller's terminal: code page 437 text with ANSI sequences. Bytes of
  // 128 and above, and the control bytes a PC shows as pictures, become
  // their glyphs; BEL, BS, TAB, LF, CR and ESC stay controls, so escape
  // sequences reach the terminal intact.
  void feedCp437(const std::string& cp437);

  // What the terminal answered to what it was fed (a cursor position
  // report, for one), since the last call: what it sends back.
  std::string takeAnswers();

  // Back to an empty screen, as a new terminal.
  void reset();

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Rows and columns count from 1, as on the PC screen.
  // A row's text in UTF-8, trailing blanks removed; empty cells read as blanks.
  std::string row(int r) const;
  // Exactly len cells from (r, c), blanks kept.
  std::string text(int r, int c, int len) const;
  // The character in one cell, UTF-8 ("" for an empty cell).
  std::string cell(int r, int c) const;
  // Colours of a cell as PC colour numbers (0 black, 1 blue, 4 red, 12 light
  // red, ...), bold counting as high intensity for the eight basic colours;
  // -1 for the terminal's default colour.
  int fg(int r, int c) const;
  int bg(int r, int c) const;
  // The raw palette index as libvterm holds it (ANSI order), -1 for default.
  int ansiFg(int r, int c) const;
  bool bold(int r, int c) const;

  int cursorRow() const;
  int cursorCol() const;
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }

  // All rows, one per line, for failure messages.
  std::string dump() const;

  // Callbacks from libvterm (public for the C callback table only).
  void noteCursorVisible(bool v) { cursorVisible_ = v; }
  void noteBell() { ++bells_; }
  void noteAnswer(const char* bytes, size_t n) { answers_.append(bytes, n); }

 private:
  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
  int bells_ = 0;
  std::string answers_;
};

// PC colour number <-> ANSI palette index: red and blue swap places.
int pcColourFromAnsi(int ansi);

}  // namespace testpty
