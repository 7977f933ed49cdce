// The wall shown from the command line with the real door: `quilbord --show`
// in every format on a new install, after real calls saved lines in every
// colour, with hostile names and lines, with damaged or missing files, and
// while fifty nodes save at once. The screens are read back with libvterm
// and compared with what a caller of the same wall received.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/search.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"
#include "support/wallcaller.h"

namespace {

namespace fs = std::filesystem;
using testpty::Process;
using testpty::VtScreen;
using testsupport::becomes;
using testsupport::callerSaw;
using testsupport::countOf;
using testsupport::doorSys;
using testsupport::kColourQuestion;
using testsupport::kPause;
using testsupport::kWait;
using testsupport::place;
using testsupport::processState;
using testsupport::Ran;
using testsupport::readFile;
using testsupport::record;
using testsupport::runSysop;
using testsupport::SavingCaller;
using testsupport::waitsForLock;
using testsupport::writeFile;

constexpr char kPlaceholder[] = "New Install - Welcome To Quillboard!";
constexpr char kColourKeys[] = "123456789ABCDEF";
const std::vector<std::string> kFormats = {"text", "ansi", "utf8", "html", "html-fragment", "json"};
const std::vector<std::string> kScreens = {"ansi", "utf8", "html", "html-fragment"};

std::set<std::string> entries() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::current_path())) names.insert(e.path().filename().string());
  return names;
}

std::string placeholders(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(kPlaceholder) + "\n";
  return out;
}

// The wall as a PC ANSI terminal shows the bytes of --show ansi, and as a
// UTF-8 terminal shows --show utf8 (its rows end in a bare line feed).
VtScreen& ansiScreen(VtScreen& screen, const std::string& bytes) {
  screen.feedCp437(bytes);
  return screen;
}
VtScreen& utf8Screen(VtScreen& screen, const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  screen.feed(crlf);
  return screen;
}

// A cell's colours as the PC shows them: the terminal's default colours
// after a reset are light grey on black.
int pcFg(const VtScreen& s, int r, int c) { return s.fg(r, c) < 0 ? 7 : s.fg(r, c); }
int pcBg(const VtScreen& s, int r, int c) { return s.bg(r, c) < 0 ? 0 : s.bg(r, c); }

// Rows 1 to 16 of two screens: the same text, and on every cell that shows
// something the same colours.
void expectSameWall(const VtScreen& want, const VtScreen& got, const std::string& what) {
  for (int r = 1; r <= 16; ++r) {
    ASSERT_EQ(got.row(r), want.row(r)) << what << ", row " << r << "\n" << got.dump();
    for (int c = 1; c <= 80; ++c) {
      const std::string cell = want.cell(r, c);
      if (cell.empty() || cell == " ") continue;
      ASSERT_EQ(pcFg(got, r, c), pcFg(want, r, c)) << what << ", row " << r << " column " << c;
      ASSERT_EQ(pcBg(got, r, c), pcBg(want, r, c)) << what << ", row " << r << " column " << c;
    }
  }
}

// The class of the span of the page that holds text, "" when no span does.
std::string spanClassOf(const std::string& page, const std::string& text) {
  const size_t at = page.find(text);
  if (at == std::string::npos) return "";
  const size_t open = page.rfind("<span class=\"", at);
  if (open == std::string::npos || page.find("</span>", open) < at) return "";
  const size_t from = open + 13;
  return page.substr(from, page.find('"', from) - from);
}

class Show : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }
};

TEST_F(Show, EveryFormatOnANewInstallShowsSixPlaceholdersAndCreatesNothing) {
  const std::set<std::string> before = entries();
  for (const std::string& format : kFormats) {
    const Ran r = runSysop({"--show", format});
    EXPECT_EQ(r.code, 0) << format << ": " << r.err;
    EXPECT_EQ(r.err, "") << format;
    EXPECT_EQ(countOf(r.out, kPlaceholder), 6) << format << "\n" << r.out;
    EXPECT_EQ(entries(), before) << format << ": no file created, no log";
  }
  EXPECT_EQ(runSysop({"--show"}).out, placeholders(6));
  EXPECT_EQ(runSysop({"--show", "text"}).out, placeholders(6));

  std::string json = "{\n  \"picture\": \"qugrn.ans\",\n  \"opening_line\": \"Welcome to Quillboard!\",\n  \"lines\": [\n";
  for (int n = 1; n <= 6; ++n)
    json += "    {\"slot\": " + std::to_string(n) + ", \"author\": \"\", \"text\": \"" + kPlaceholder +
            "\", \"color\": 15, \"color_name\": \"white\"}" + (n < 6 ? "," : "") + "\n";
  json += "  ]\n}\n";
  EXPECT_EQ(runSysop({"--show", "json"}).out, json);

  VtScreen ansi, utf8;
  ansiScreen(ansi, runSysop({"--show", "ansi"}).out);
  utf8Screen(utf8, runSysop({"--show", "utf8"}).out);
  for (VtScreen* s : {&ansi, &utf8}) {
    EXPECT_EQ(s->row(1), std::string(16, ' ') + "Quillboard v1.0 (c) 2006 Ferngate Development");
    EXPECT_NE(s->row(4).find("Welcome to Quillboard!"), std::string::npos) << s->dump();
    EXPECT_EQ(s->fg(4, 29), 12);  // the opening line in light red
    for (int r = 6; r <= 16; r += 2) {
      EXPECT_EQ(s->text(r, 22, 36), kPlaceholder) << "row " << r << "\n" << s->dump();
      EXPECT_EQ(s->fg(r, 22), 15);
    }
  }
  expectSameWall(ansi, utf8, "utf8 against ansi");
  // The ANSI screen leaves the caller's terminal in grey, below the wall.
  EXPECT_EQ(ansi.cursorRow(), 17);
  EXPECT_EQ(ansi.cursorCol(), 1);

  const std::string page = runSysop({"--show", "html"}).out;
  const std::string fragment = runSysop({"--show", "html-fragment"}).out;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<title>Welcome to Quillboard!</title>"), std::string::npos);
  EXPECT_NE(page.find(fragment), std::string::npos) << "the page holds the fragment";
  EXPECT_EQ(fragment.find("<html"), std::string::npos);
  EXPECT_EQ(countOf(fragment, "<span class=\"qb-f15 qb-b0\">" + std::string(kPlaceholder) + "</span>"), 6);
}

// What --show ansi prints is what the call sends for its first wall, up to
// the add question; on top of that only the colour reset and the move below.
TEST_F(Show, TheAnsiScreenIsByteForByteWhatTheCallSendsForItsWall) {
  writeFile("DOOR.SYS", doorSys("First Caller"));
  SavingCaller caller;
  caller.reachQuestion();
  const Ran shown = runSysop({"--show", "ansi"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  const std::string tail = "\x1b[0m\x1b[37m\x1b[17;1H";
  ASSERT_GE(shown.out.size(), tail.size());
  EXPECT_EQ(shown.out.substr(shown.out.size() - tail.size()), tail);
  const std::string wall = shown.out.substr(0, shown.out.size() - tail.size());
  EXPECT_NE(caller.process().callerOutput().find(wall + "\x1b[18;1H"), std::string::npos)
      << "the call's bytes do not hold the shown wall";
  caller.leave();
}

// Saves in all fifteen colours by a real caller; after each six, every
// format shows the six lines in their colours, and the screens are the
// caller's own.
TEST_F(Show, AfterSavesInEveryColourEachFormatShowsTheLinesInTheirColours) {
  writeFile("DOOR.SYS", doorSys("Rainbow Caller"));
  SavingCaller caller;
  caller.reachQuestion();
  int saved = 0;
  for (int checkpoint : {6, 12, 15}) {
    for (; saved < checkpoint; ++saved)
      caller.save(kColourKeys[saved], "colour " + std::to_string(saved + 1) + " line");
    const std::string what = "after " + std::to_string(saved) + " saves";

    std::string text;
    for (int colour = saved - 5; colour <= saved; ++colour)
      text += "Rainbow Caller: colour " + std::to_string(colour) + " line\n";
    EXPECT_EQ(runSysop({"--show", "text"}).out, text) << what;

    const std::string json = runSysop({"--show", "json"}).out;
    const char* names[] = {"", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey",
                           "light blue", "light green", "light cyan", "light red", "light magenta", "yellow",
                           "white"};
    for (int slot = 1; slot <= 6; ++slot) {
      const int colour = saved - 6 + slot;
      const std::string line = "{\"slot\": " + std::to_string(slot) +
                               ", \"author\": \"Rainbow Caller\", \"text\": \"colour " + std::to_string(colour) +
                               " line\", \"color\": " + std::to_string(colour) + ", \"color_name\": \"" +
                               names[colour] + "\"}";
      EXPECT_NE(json.find(line), std::string::npos) << what << ": " << line << "\n" << json;
    }

    VtScreen callers, ansi, utf8;
    caller.screen(callers);
    ansiScreen(ansi, runSysop({"--show", "ansi"}).out);
    utf8Screen(utf8, runSysop({"--show", "utf8"}).out);
    expectSameWall(callers, ansi, what + ", ansi");
    expectSameWall(callers, utf8, what + ", utf8");
    for (int slot = 1; slot <= 6; ++slot) {
      const int r = 4 + 2 * slot;
      const int colour = saved - 6 + slot;
      const int c = (80 - static_cast<int>(("colour " + std::to_string(colour) + " line").size())) / 2;
      EXPECT_EQ(ansi.text(r, c, 6), "colour") << what << ", row " << r;
      EXPECT_EQ(ansi.fg(r, c), colour) << what << ", row " << r;
      EXPECT_EQ(ansi.fg(r - 1, 30), 2) << what << ": the author in green";
    }

    const std::string fragment = runSysop({"--show", "html-fragment"}).out;
    for (int colour = saved - 5; colour <= saved; ++colour) {
      const std::string text = "colour " + std::to_string(colour) + " line";
      EXPECT_EQ(spanClassOf(fragment, text), "qb-f" + std::to_string(colour) + " qb-b0") << what << ": " << text;
    }
  }
  caller.leave();
}

// Names and lines made to break out: markup, quotes and (in records another
// program wrote) control bytes. Each format keeps them text.
TEST_F(Show, HostileNamesAndLinesStayTextInEveryFormat) {
  std::string image;
  for (int n = 1; n <= 6; ++n) place(image, (n - 1) * 128, record(std::string(kPlaceholder) + "\x12\x14" "15"));
  // A record that no caller could type, as an older version could store it.
  place(image, 4 * 128, record("bell\x07 esc\x1b[31m nul\x01 end\x12Old \x1b]0;owned\x07Tool\x14" "12"));
  writeFile("quilbord.qwb", image);
  // Already in the capitalised form the door gives a name.
  const std::string name = "Eve <tag> & \"quote\" O'Neil";
  const std::string line = "<b>&amp; \"quoted\" 'single'</b> $(rm) `x`";
  writeFile("DOOR.SYS", doorSys(name));
  SavingCaller caller;
  caller.reachQuestion();
  caller.save('C', line);
  caller.leave();

  const std::string text = runSysop({"--show", "text"}).out;
  EXPECT_NE(text.find("Old ?]0;owned?Tool: bell? esc?[31m nul? end\n"), std::string::npos) << text;
  EXPECT_NE(text.find(name + ": " + line + "\n"), std::string::npos) << text;

  const std::string json = runSysop({"--show", "json"}).out;
  EXPECT_NE(json.find("\"author\": \"Eve \\u003ctag\\u003e \\u0026 \\\"quote\\\" O'Neil\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"text\": \"\\u003cb\\u003e\\u0026amp; \\\"quoted\\\" 'single'\\u003c/b\\u003e $(rm) `x`\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"text\": \"bell? esc?[31m nul? end\", \"color\": 12"), std::string::npos) << json;

  const std::string page = runSysop({"--show", "html"}).out;
  EXPECT_NE(page.find("Eve &lt;tag&gt; &amp; &quot;quote&quot; O&#39;Neil Said:"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;&amp;amp; &quot;quoted&quot; &#39;single&#39;&lt;/b&gt; $(rm) `x`"),
            std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<tag>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);

  for (const char* format : {"text", "json", "html", "html-fragment"}) {
    const std::string out = runSysop({"--show", format}).out;
    for (unsigned char c : out) ASSERT_TRUE(c >= 32 || c == '\n') << format << ": control byte " << int(c);
  }
  // On the screens a control byte of a record is a '?': the only escapes are
  // colour codes (utf8), and the title sequence never gets through (ansi).
  const std::string utf8 = runSysop({"--show", "utf8"}).out;
  for (size_t at = utf8.find('\x1b'); at != std::string::npos; at = utf8.find('\x1b', at + 1)) {
    const size_t end = utf8.find_first_not_of("0123456789;", at + 2);
    ASSERT_TRUE(utf8.compare(at, 2, "\x1b[") == 0 && end != std::string::npos && utf8[end] == 'm')
        << "not a colour code at " << at;
  }
  const std::string ansi = runSysop({"--show", "ansi"}).out;
  EXPECT_EQ(ansi.find("\x1b]"), std::string::npos);
  EXPECT_EQ(ansi.find('\x07'), std::string::npos);
  VtScreen screen;
  ansiScreen(screen, ansi);
  // The old record has moved up to slot 4 with the caller's save.
  EXPECT_NE(screen.row(11).find("Old ?]0;owned?Tool Said:"), std::string::npos) << screen.dump();
  EXPECT_NE(screen.row(12).find("bell? esc?[31m nul? end"), std::string::npos) << screen.dump();
}

TEST_F(Show, ADamagedOrMissingFileIsNamedWithCodeOneAndNothingIsCreated) {
  std::string damaged;
  for (int n = 1; n <= 6; ++n) place(damaged, (n - 1) * 128, record(std::string(kPlaceholder) + "\x12\x14" "15"));
  place(damaged, 2 * 128, std::string("\xC8\x00", 2));  // slot 3 claims 200 bytes
  writeFile("quilbord.qwb", damaged);
  std::set<std::string> before = entries();
  for (const std::string& format : kFormats) {
    const Ran r = runSysop({"--show", format});
    EXPECT_EQ(r.code, 1) << format;
    EXPECT_EQ(r.out, "") << format;
    EXPECT_EQ(r.err, "quilbord: Bad record length (quilbord.qwb)\n") << format;
  }
  const Ran listed = runSysop({"--wall"});
  EXPECT_EQ(listed.code, 1);
  EXPECT_EQ(listed.err, "quilbord: Bad record length (quilbord.qwb)\n");
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(readFile("quilbord.qwb"), damaged);

  // The picture matters only to the screens.
  fs::remove("quilbord.qwb");
  fs::remove("qugrn.ans");
  before = entries();
  for (const std::string& format : kScreens) {
    const Ran r = runSysop({"--show", format});
    EXPECT_EQ(r.code, 1) << format;
    EXPECT_EQ(r.out, "") << format;
    EXPECT_EQ(r.err, "quilbord: File not found (qugrn.ans)\n") << format;
  }
  EXPECT_EQ(runSysop({"--show", "text"}).code, 0);
  EXPECT_EQ(runSysop({"--show", "json"}).code, 0);
  EXPECT_EQ(entries(), before);

  // A settings file with a damaged record: every format that uses it.
  testsupport::writePicture();
  std::string settings;
  place(settings, 0, record("Welcome!"));
  place(settings, 128, std::string("\xFF\x00", 2));
  writeFile("quilbord.cfg", settings);
  for (const char* format : {"json", "ansi", "html"}) {
    const Ran r = runSysop({"--show", format});
    EXPECT_EQ(r.code, 1) << format;
    EXPECT_EQ(r.err, "quilbord: Bad record length (quilbord.cfg)\n") << format;
  }
  EXPECT_EQ(runSysop({"--show", "text"}).out, placeholders(6));

  // A FIFO in place of the data file is refused at once, not waited on.
  fs::remove("quilbord.cfg");
  ASSERT_EQ(mkfifo("quilbord.qwb", 0600), 0);
  const Ran fifo = runSysop({"--show"});
  EXPECT_EQ(fifo.code, 1);
  EXPECT_EQ(fifo.err, "quilbord: Path/File access error (quilbord.qwb)\n");
}

// A save stopped with half of its one write on the disk, the exclusive lock
// held: a show started then waits for the lock, never printing the half it
// could read, and prints the whole new wall once the save goes on.
TEST_F(Show, AShowDuringASaveCaughtHalfOnTheDiskWaitsAndPrintsTheWholeNewWall) {
  std::string image;
  for (int n = 1; n <= 6; ++n)
    place(image, (n - 1) * 128, record("old line " + std::to_string(n) + "\x12" "Old Caller\x14" "7"));
  writeFile("quilbord.qwb", image);
  writeFile("DOOR.SYS", doorSys("Half Done"));
  SavingCaller caller("DOOR.SYS", testsupport::faultsAtFirstWrite());
  caller.reachQuestion();
  caller.typeLine('3', "the new line");
  caller.confirm();
  const pid_t saver = caller.process().pid();
  ASSERT_TRUE(becomes([&] { return processState(saver) == 'T'; })) << "the save did not stop";
  // The disk holds half of each: slot 1 already moved up, slot 6 not yet.
  const std::string half = readFile("quilbord.qwb");
  ASSERT_EQ(testsupport::slotText(half, 1), "old line 2\x12" "Old Caller\x14" "7");
  ASSERT_EQ(testsupport::slotText(half, 6), "old line 6\x12" "Old Caller\x14" "7");

  Process show(testsupport::sysopScript({"--show"}));
  ASSERT_TRUE(becomes([&] { return waitsForLock(show.pid()); })) << show.callerOutput();
  EXPECT_EQ(show.callerOutput(), "");
  ASSERT_EQ(kill(saver, SIGCONT), 0);
  const testpty::ExitStatus end = show.waitExit(kWait);
  EXPECT_EQ(end.code, 0) << show.sysopOutput();
  std::string wall;
  for (int n = 2; n <= 6; ++n) wall += "Old Caller: old line " + std::to_string(n) + "\n";
  EXPECT_EQ(show.callerOutput(), wall + "Half Done: the new line\n");
  caller.afterSave();
  caller.leave();
}

// Fifty nodes on at once save while sysop's scripts show the wall over and over:
// every wall shown is one the file held between two saves. A save shifts
// every slot up, so half of one and half of the next would show a line twice.
TEST_F(Show, DuringFiftySavesAtOnceNoShowPrintsAHalfWrittenWall) {
  constexpr int kNodes = 50;
  constexpr int kLoops = 4;
  std::vector<std::unique_ptr<SavingCaller>> callers = testsupport::nodeCallers(kNodes, "Saver");
  for (auto& c : callers) c->reachQuestion();
  // Every node up to its save question; then all of them confirm at once.
  for (int i = 0; i < kNodes; ++i) callers[i]->typeLine(kColourKeys[i % 15], "line of saver " + std::to_string(i + 1));
  std::vector<std::unique_ptr<Process>> loops;
  for (int l = 1; l <= kLoops; ++l) {
    testpty::Options o = testsupport::sysopScript({});
    o.program = "/bin/sh";
    // Says "showing" once its first wall is out, and how many it showed at the end.
    const std::string show = "\"$0\" --show > show." + std::to_string(l) + ".$n 2>&1 || echo $? > failed." +
                             std::to_string(l) + ".$n";
    // A test killed before it says stop takes its folder with it: the loops
    // end when the wall file is gone too, and after a bounded number of shows.
    o.args = {"-c",
              "n=1; " + show +
                  "; echo showing; while [ ! -e stop ] && [ -e quilbord.qwb ] && [ $n -lt 100000 ]; do n=$((n+1)); " +
                  show + "; done; echo $n",
              testsupport::kDoor};
    loops.push_back(std::make_unique<Process>(o));
  }

  // The loops are showing (each has written a wall) before the saves go.
  for (auto& l : loops) ASSERT_TRUE(l->waitCallerText("showing\n", kWait));
  // In waves of five saves at once, so the shows meet the wall at many stages.
  for (int wave = 0; wave < kNodes; wave += 5) {
    for (int i = wave; i < wave + 5; ++i) callers[i]->confirm();
    for (int i = wave; i < wave + 5; ++i) ASSERT_TRUE(callerSaw(callers[i]->process(), kPause, 1));
  }
  writeFile("stop", "");
  int shows = 0;
  for (auto& l : loops) {
    ASSERT_EQ(l->waitExit(kWait).code, 0);
    shows += std::stoi(l->callerOutput().substr(8));
  }
  for (auto& c : callers) {
    c->afterSave();
    c->leave();
  }

  int seen = 0;
  for (const auto& e : fs::directory_iterator(fs::current_path())) {
    const std::string file = e.path().filename().string();
    ASSERT_NE(file.rfind("failed.", 0), 0u) << file << ": " << readFile(file);
    if (file.rfind("show.", 0) != 0) continue;
    ++seen;
    const std::string wall = readFile(file);
    ASSERT_EQ(countOf(wall, "\n"), 6) << file << "\n" << wall;
    std::set<std::string> distinct;
    bool saverSeen = false;
    for (size_t at = 0, end; (end = wall.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string one = wall.substr(at, end - at);
      if (one == kPlaceholder) {
        ASSERT_FALSE(saverSeen) << file << ": a placeholder below a saved line\n" << wall;
        continue;
      }
      saverSeen = true;
      ASSERT_EQ(one.rfind("Saver ", 0), 0u) << file << "\n" << wall;
      ASSERT_TRUE(distinct.insert(one).second) << file << ": a line twice\n" << wall;
    }
  }
  EXPECT_EQ(seen, shows);
  const std::string final = runSysop({"--show"}).out;
  EXPECT_EQ(countOf(final, "Saver "), 6);
  EXPECT_EQ(countOf(readFile("quilbord.log"), "> Line Saved.\r\n"), kNodes);
}

}  // namespace
