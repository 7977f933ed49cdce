// quconf on a real 80x25 terminal in an empty directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "support/doorcall.h"
#include "support/pty.h"
#include "support/vtscreen.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kRecord = 128;
const std::string kUpArrow = "\x1b[A";
const std::string kBanner = "QU Config Tool v1.1 - Copyright 2004 by Ferngate Development";

// Rows 4 to 14 on the first run.
const char* const kDefaultMenu[] = {
    "    A. Opening Line: Welcome to Quillboard!",
    "    B. Exit Message: Fine! Be that way!",
    "    C. Enter Message Line: Enter your line:",
    "    D. Save That Message: Is that what you want to save?",
    "    E. Pause String: [Slap A Key]",
    "    F. Add A Line Message: Ya wanna add a line?",
    "    G. ANSi File Name: qugrn.ans",
    "    H. Saving Message: Saving...",
    "    I. Done Message: Done!",
    "    J. Line Length: 78",
    "    Q. Quit",
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of record n's text as the file holds them.
std::string recordText(const std::string& file, int n) {
  size_t at = (n - 1) * kRecord;
  size_t len = static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
  return file.substr(at + 2, len);
}

// Writes record n's length and text into a copy of the file's bytes.
void putRecord(std::string& file, int n, const std::string& text) {
  size_t at = (n - 1) * kRecord;
  file[at] = static_cast<char>(text.size() & 0xFF);
  file[at + 1] = static_cast<char>(text.size() >> 8);
  file.replace(at + 2, text.size(), text);
}

class Quconf : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quconf-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    proc.reset();
    fs::remove_all(dir);
  }

  void start(int rows = 25, int cols = 80) {
    testpty::Options o;
    o.program = testsupport::kQuconf;
    o.cwd = dir.string();
    o.rows = rows;
    o.cols = cols;
    screen.emplace(rows, cols);
    fed = prompts = 0;
    proc = std::make_unique<testpty::Process>(o);
  }

  // Reads until the screen satisfies the predicate.
  bool waitScreen(const std::function<bool(const testpty::VtScreen&)>& pred) {
    return proc->waitSysop([&](const std::string& out) {
      screen->feed(out.substr(fed));
      fed = out.size();
      return pred(*screen);
    });
  }
  bool waitRow(int r, const std::string& text) {
    return waitScreen([&](const testpty::VtScreen& s) { return s.row(r) == text; });
  }
  // The menu has been drawn once more since the last look (every key but Q
  // redraws it): a new prompt, its field filled and the cursor back on it.
  bool waitMenu() {
    size_t before = prompts;
    bool ok = waitScreen([&](const testpty::VtScreen& s) {
      return countPrompts(proc->sysopOutput()) > before && s.cell(21, 37) == "\xc2\xa0" &&
             s.cursorRow() == 21 && s.cursorCol() == 37;
    });
    prompts = countPrompts(proc->sysopOutput());
    return ok;
  }
  static size_t countPrompts(const std::string& out) {
    size_t n = 0;
    for (size_t at = out.find("Make a choice: "); at != std::string::npos;
         at = out.find("Make a choice: ", at + 1)) {
      ++n;
    }
    return n;
  }
  void type(const std::string& keys) { proc->typeSysop(keys); }
  fs::path cfg() const { return dir / "quilbord.cfg"; }

  fs::path dir;
  std::unique_ptr<testpty::Process> proc;
  std::optional<testpty::VtScreen> screen;
  size_t fed = 0;
  size_t prompts = 0;
};

TEST_F(Quconf, FirstRunCreatesTheFileAndShowsTheMenuOfDefaults) {
  start();
  ASSERT_TRUE(waitMenu()) << screen->dump();
  // LOADCONFIG ran before the menu appeared.
  EXPECT_EQ(fs::file_size(cfg()), 3085u);

  EXPECT_EQ(screen->row(1), std::string(10, ' ') + kBanner);
  EXPECT_EQ(screen->fg(1, 11), 5);
  EXPECT_EQ(screen->bg(1, 11), 0);
  EXPECT_EQ(screen->row(2), "");
  EXPECT_EQ(screen->row(3), "");

  for (int i = 0; i < 11; ++i) EXPECT_EQ(screen->row(4 + i), kDefaultMenu[i]) << screen->dump();
  for (int r = 15; r <= 25; ++r) {
    if (r != 21) {
      EXPECT_EQ(screen->row(r), "") << r;
    }
  }
  // Labels red, texts light red, all on black.
  EXPECT_EQ(screen->fg(4, 5), 4);
  EXPECT_EQ(screen->fg(4, 21), 4);  // the label's last blank
  EXPECT_EQ(screen->fg(4, 22), 12);
  EXPECT_EQ(screen->bg(4, 22), 0);
  EXPECT_EQ(screen->fg(14, 5), 4);

  // The one-keystroke field sits right after the prompt, filled with 255.
  EXPECT_EQ(screen->text(21, 22, 16), "Make a choice: \xc2\xa0");
  EXPECT_EQ(screen->fg(21, 22), 4);
  EXPECT_EQ(screen->fg(21, 37), 12);
  EXPECT_TRUE(screen->cursorVisible());
}

TEST_F(Quconf, EditedSettingsShowInTheMenuAndQSavesThem) {
  start();
  ASSERT_TRUE(waitMenu());
  std::string before = readFile(cfg());

  type("a");
  ASSERT_TRUE(waitRow(22, "Enter new string:")) << screen->dump();
  EXPECT_EQ(screen->fg(22, 1), 5);
  EXPECT_EQ(screen->cursorRow(), 23);
  EXPECT_EQ(screen->cursorCol(), 1);
  // é has a code page 437 form (130); € has none and is refused with the bell.
  int bells = screen->bells();
  type("Hi th");
  ASSERT_TRUE(waitRow(23, "Hi th"));
  EXPECT_EQ(screen->fg(23, 1), 13);
  EXPECT_EQ(screen->bg(23, 1), 0);
  type("\xc3\xa9re\xe2\x82\xac\r");
  ASSERT_TRUE(waitMenu()) << screen->dump();
  EXPECT_EQ(screen->row(4), "    A. Opening Line: Hi th\xc3\xa9re");
  EXPECT_EQ(screen->bells(), bells + 1);
  EXPECT_EQ(screen->row(22), "");  // the redraw cleared the editing rows

  type("J");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  type("40\r");
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(screen->row(13), "    J. Line Length: 40");

  // Keys that are no menu key redraw the menu unchanged: a letter, Enter, an arrow.
  std::string menu = screen->dump();
  for (const std::string key : {"x", "\r", kUpArrow.c_str(), "k"}) {
    type(key);
    ASSERT_TRUE(waitMenu()) << "after key " << key.size();
    EXPECT_EQ(screen->dump(), menu);
  }
  EXPECT_EQ(readFile(cfg()), before);  // nothing saved yet

  type("q");
  testpty::ExitStatus st = proc->waitExit();
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_TRUE(proc->terminalRestored());

  // Records 1 and 10 new; record 1's old tail stays after the shorter text.
  std::string expected = before;
  putRecord(expected, 1, "Hi th\x82re");
  putRecord(expected, 10, "40");
  std::string after = readFile(cfg());
  EXPECT_EQ(after, expected);
  EXPECT_EQ(after.substr(2 + 9, 13), "o Quillboard!");
  EXPECT_EQ(recordText(after, 11), "Unused # 11");
  EXPECT_EQ(recordText(after, 25), "Unused # 25");
}

TEST_F(Quconf, EnterAtOnceSetsTheEmptyText) {
  start();
  ASSERT_TRUE(waitMenu());
  std::string before = readFile(cfg());
  type("b");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  type("\r");
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(screen->row(5), "    B. Exit Message:");
  type("Q");
  EXPECT_EQ(proc->waitExit().code, 0);
  std::string expected = before;
  putRecord(expected, 2, "");
  EXPECT_EQ(readFile(cfg()), expected);
}

// An empty opening line makes the file count as new: the next start writes the defaults.
TEST_F(Quconf, AnEmptyOpeningLineBringsTheDefaultsBackAtTheNextStart) {
  start();
  ASSERT_TRUE(waitMenu());
  type("e");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  type("Hit it\r");
  ASSERT_TRUE(waitMenu());
  type("a");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  type("\r");
  ASSERT_TRUE(waitMenu());
  type("q");
  ASSERT_EQ(proc->waitExit().code, 0);
  EXPECT_EQ(recordText(readFile(cfg()), 5), "Hit it");

  proc.reset();
  start();
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(screen->row(4), "    A. Opening Line: Welcome to Quillboard!");
  EXPECT_EQ(screen->row(8), "    E. Pause String: [Slap A Key]");
  type("q");
  EXPECT_EQ(proc->waitExit().code, 0);
}

// 70 two-character keys would make 140 bytes, more than a record holds: the
// field takes 63 of them and refuses the rest, and the save succeeds.
TEST_F(Quconf, ASettingNeverGrowsPastWhatARecordHolds) {
  start();
  ASSERT_TRUE(waitMenu());
  type("c");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  int bells = screen->bells();
  std::string arrows;
  for (int i = 0; i < 70; ++i) arrows += kUpArrow;
  type(arrows + "\r");
  ASSERT_TRUE(waitMenu()) << screen->dump();
  EXPECT_EQ(screen->bells(), bells + 7);
  type("q");
  testpty::ExitStatus st = proc->waitExit();
  EXPECT_EQ(st.code, 0) << proc->sysopOutput().substr(proc->sysopOutput().size() - 200);
  std::string text = recordText(readFile(cfg()), 3);
  ASSERT_EQ(text.size(), 126u);
  for (size_t i = 0; i < text.size(); i += 2) EXPECT_EQ(text.substr(i, 2), std::string("\0H", 2));
}

TEST_F(Quconf, ASignalRestoresTheTerminalAndSavesNothing) {
  for (int sig : {SIGTERM, SIGINT}) {
    start();
    ASSERT_TRUE(waitMenu());
    std::string before = readFile(cfg());
    type("a");
    ASSERT_TRUE(waitRow(22, "Enter new string:"));
    type("changed\r");
    ASSERT_TRUE(waitMenu());
    proc->sendSignal(sig);
    testpty::ExitStatus st = proc->waitExit();
    EXPECT_EQ(st.signal, sig);
    EXPECT_TRUE(proc->terminalRestored()) << sig;
    EXPECT_EQ(readFile(cfg()), before);
    proc.reset();
  }
}

TEST_F(Quconf, CtrlCAtTheKeyboardEndsWithoutSaving) {
  start();
  ASSERT_TRUE(waitMenu());
  std::string before = readFile(cfg());
  type("d");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  type("abc\x03");
  testpty::ExitStatus st = proc->waitExit();
  EXPECT_EQ(st.signal, SIGINT);
  EXPECT_TRUE(proc->terminalRestored());
  EXPECT_EQ(readFile(cfg()), before);
}

TEST_F(Quconf, AFileErrorIsReportedWithTheTerminalRestored) {
  fs::create_directory(cfg());  // a directory where the file should be
  start();
  testpty::ExitStatus st = proc->waitExit();
  EXPECT_TRUE(st.exited);
  EXPECT_NE(st.code, 0);
  EXPECT_TRUE(proc->terminalRestored());
  EXPECT_NE(proc->sysopOutput().find("Path/File access error"), std::string::npos)
      << proc->sysopOutput();
}

// A settings file quconf may not write: refused at its start with the
// reason, before the sysop edits anything that Q could not save.
TEST_F(Quconf, AFileItCannotWriteIsRefusedAtTheStart) {
  const std::string settings(3085, 'x');
  {
    std::ofstream out(cfg(), std::ios::binary);
    out << settings;
  }
  testpty::Options o;
  o.cwd = dir.string();
  if (geteuid() == 0) {  // root writes any file: quconf runs as another user
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    o.program = "/usr/bin/setpriv";
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", testsupport::kQuconf};
  } else {
    o.program = testsupport::kQuconf;
  }
  fs::permissions(cfg(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  proc = std::make_unique<testpty::Process>(o);
  const testpty::ExitStatus st = proc->waitExit();
  ASSERT_TRUE(st.exited);
  EXPECT_EQ(st.code, 1);
  EXPECT_NE(proc->sysopOutput().find("quconf: Permission denied (quilbord.cfg)"), std::string::npos)
      << proc->sysopOutput();
  EXPECT_EQ(proc->sysopOutput().find("Make a choice"), std::string::npos) << "the menu came first";
  EXPECT_TRUE(proc->terminalRestored());
  EXPECT_EQ(readFile(cfg()), settings);
}

struct Size {
  int rows, cols;
};

class QuconfOnTerminal : public Quconf, public testing::WithParamInterface<Size> {};

// Line feeds typed into the field at row 23 run past the terminal's last row
// (row 25 at most): only the menu's rows scroll, the banner stays, and a
// setting's line feeds come back unchanged in the menu.
TEST_P(QuconfOnTerminal, OnlyTheMenuRowsScroll) {
  const int bottom = std::min(GetParam().rows, 25);
  const int scrolled = 4 - (bottom - 23);
  start(GetParam().rows, GetParam().cols);
  ASSERT_TRUE(waitMenu()) << screen->dump();
  type("a");
  ASSERT_TRUE(waitRow(22, "Enter new string:"));
  type("\n\n\n\nx");
  ASSERT_TRUE(waitScreen([&](const testpty::VtScreen& s) { return s.cell(bottom, 1) == "x"; }))
      << screen->dump();
  EXPECT_EQ(screen->row(1), std::string(10, ' ') + kBanner);
  EXPECT_EQ(screen->row(2), "");
  EXPECT_EQ(screen->row(3), "");
  EXPECT_EQ(screen->row(4), kDefaultMenu[scrolled]) << screen->dump();
  EXPECT_EQ(screen->cursorRow(), bottom);
  EXPECT_EQ(screen->cursorCol(), 2);
  for (int r = bottom + 1; r <= GetParam().rows; ++r) EXPECT_EQ(screen->row(r), "") << r;

  type("\r");
  ASSERT_TRUE(waitMenu()) << screen->dump();
  EXPECT_EQ(screen->row(4), "    A. Opening Line:");
  EXPECT_EQ(screen->row(8), std::string(21, ' ') + "x");
  EXPECT_EQ(screen->row(9), kDefaultMenu[1]);
  type("q");
  EXPECT_EQ(proc->waitExit().code, 0);
  EXPECT_EQ(recordText(readFile(cfg()), 1), "\n\n\n\nx");
}

INSTANTIATE_TEST_SUITE_P(Sizes, QuconfOnTerminal,
                         testing::Values(Size{25, 80}, Size{24, 80}, Size{23, 80}, Size{30, 100}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

// Too small for the editor's rows and columns: it says so and touches nothing.
TEST_F(Quconf, ATerminalTooSmallIsRefusedBeforeAnythingIsDone) {
  for (Size size : {Size{25, 79}, Size{22, 80}}) {
    start(size.rows, size.cols);
    testpty::ExitStatus st = proc->waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 1);
    EXPECT_TRUE(proc->terminalRestored());
    EXPECT_NE(proc->sysopOutput().find("at least 80 columns and 23 rows"), std::string::npos)
        << proc->sysopOutput();
    EXPECT_EQ(proc->sysopOutput().find('\x1b'), std::string::npos) << "the screen was drawn on";
    EXPECT_FALSE(fs::exists(cfg()));
  }
}

}  // namespace
