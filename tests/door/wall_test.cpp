// The wall on the scripted machine: a caller on ANSI types at the questions,
// and the test reads the local screen, the data file and the log.
#include "door/wall.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/lockwait.h"
#include "door/oneliners.h"
#include "door/product.h"
#include "services/services.h"
#include "support/doorsetup.h"
#include "support/fatalcatch.h"
#include "support/lockholder.h"
#include "support/scripted.h"
#include "support/tempdir.h"
#include "termlib/codes.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/startup.h"
#include "termlib/status.h"

namespace {

namespace scripted = services::scripted;
using testsupport::readFile;
using testsupport::writeFile;

constexpr char kPlaceholder[] = "New Install - Welcome To Quillboard!";
constexpr char kPicture[] = QUILL_SOURCE_DIR "/share/qugrn.ans";

// A row of the local screen with its trailing blanks removed.
std::string screenRow(int r) {
  std::string row = scripted::row(r);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// A text centred as the wall centres it, from column 1.
std::string centred(const std::string& text) {
  return std::string((80 - text.size()) / 2 - 1, ' ') + text;
}

// Columns 3 to 78 of a row, inside the picture's frame, trailing blanks removed.
std::string inside(int r) {
  std::string row = scripted::row(r).substr(2, 76);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}
std::string centredInside(const std::string& text) { return centred(text).substr(2); }

// The texts of the log's entries, without their time stamps.
std::vector<std::string> logEntries() {
  std::vector<std::string> entries;
  const std::string log = readFile("quilbord.log");
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    const std::string line = log.substr(at, end - at);
    entries.push_back(line.substr(line.find("> ") + 2));
    at = end + 2;
  }
  return entries;
}

// The record text in slot n (1..6) of the data file.
std::string slot(int n) {
  const std::string file = readFile(door::kOnelinerFile);
  const size_t at = static_cast<size_t>(n - 1) * 128;
  const size_t length = static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
  return file.substr(at + 2, length);
}

std::string record(const std::string& text, const std::string& author, const std::string& colour) {
  return text + '\x12' + author + '\x14' + colour;
}

class Wall : public testing::Test {
 protected:
  testsupport::TempDir dir;
  termlib::Library lib;  // the call's library
  door::CallState call;
  door::OnelinerState oneliners;
  config::Settings settings;  // what the passes load, as the main flow holds them

  void SetUp() override {
    scripted::install();
    call = door::CallState{};
    oneliners = door::OnelinerState{};
    settings = {};
    testsupport::setTestCaller(call);
    writeFile("qugrn.ans", readFile(kPicture));
  }

  // The library started for the caller as the main flow starts it.
  void start() {
    lib = termlib::Library{};
    termlib::DOORSTART(lib, testsupport::doorSetup(call));
    scripted::clearSent();
  }

  // A pass with the caller's keys queued up front.
  void pass(const std::string& keys) {
    scripted::callerBytes(keys);
    door::WALLSESSION(lib, call, oneliners, settings);
  }

  // Settings as the sysop's editor would leave them, for the next pass to read.
  void configure(void (*change)(config::Settings&)) {
    config::Settings edited;
    config::LOADCONFIG(edited);
    change(edited);
    config::SAVECONFIG(edited);
  }
};

// --- Another node's lock -------------------------------------------------------

// Another process holds the lock of the oneliner file: the wall waits for it
// a tick at a time with the caller's line and clock watched, so a hang-up or
// the time used up ends the call as always, and a lock that stays held ends
// it after ten seconds with a report naming the file.
TEST_F(Wall, ALockAnotherProcessHoldsIsWaitedForWithTheLineAndTheClockWatched) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    int code;           // the exit code; -1: the fatal report
  };
  const Case cases[] = {
      {"held on", [] {}, -1},
      {"hang-up", [] { scripted::dropCarrier(scripted::now() + 50); }, 0},
      // 30 minutes are 32,760 ticks; the last seconds of them.
      {"time", [] { scripted::advance(30 * termlib::kTicksPerMinute - 40); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    testsupport::LockHolder holder(door::kOnelinerFile);
    start();
    door::CallLockWait lockWait{lib};
    oneliners.lockWait = &lockWait;
    c.meanwhile();
    const int32_t from = scripted::now();
    int code = -2;
    std::string report;
    try {
      door::WALLSESSION(lib, call, oneliners, settings);
    } catch (const services::ProgramExit& end) {
      code = end.code;
    } catch (const base::FatalReport& e) {
      code = -1;
      report = e.text;
    }
    EXPECT_EQ(code, c.code);
    const int32_t waited = scripted::now() - from;
    if (c.code == -1) {
      EXPECT_EQ(report, "File locked by another process (quilbord.qwb)");
      EXPECT_GE(waited, 182) << "ten seconds of the call's clock";
      EXPECT_LE(waited, 186);
    } else {
      EXPECT_LT(waited, 182);
    }
    EXPECT_EQ(scripted::sent().find("Welcome to Quillboard!"), std::string::npos) << "no wall before the lock";
  }
}

// --- The yes/no toggle -------------------------------------------------------

struct ToggleCase {
  const char* name;
  std::string start;   // "Y" or "N", shown as "Yes" / "No " before the keys
  std::vector<int16_t> sysopKeys;  // local keys first (negative: extended)
  std::string callerKeys;
  std::string answer;
};

class Toggle : public Wall, public testing::WithParamInterface<ToggleCase> {};

TEST_P(Toggle, KeepsTheShownAnswerInStepWithTheValue) {
  const ToggleCase& c = GetParam();
  start();
  termlib::CURSORTO(lib, 1, 1);
  termlib::SENDTEXT(lib, c.start == "Y" ? "Yes" : "No ");
  for (int16_t k : c.sysopKeys) scripted::key(k);
  scripted::callerBytes(c.callerKeys);
  std::string answer = c.start;
  door::YESNOTOGGLE(lib, answer);
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(screenRow(1), c.answer == "Y" ? "Yes" : "No");
  EXPECT_EQ(lib.emulator.column(), 4) << "the cursor stays after the answer";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Toggle,
    testing::Values(
        ToggleCase{"EnterKeepsNo", "N", {}, "\r", "N"},
        ToggleCase{"EnterKeepsYes", "Y", {}, "\r", "Y"},
        ToggleCase{"UpperYSetsYes", "N", {}, "Y\r", "Y"},
        ToggleCase{"LowerYSetsYes", "N", {}, "y\r", "Y"},
        ToggleCase{"LowerNSetsNo", "Y", {}, "n\r", "N"},
        ToggleCase{"YTwiceStaysYes", "N", {}, "YY\r", "Y"},
        ToggleCase{"BlankFlips", "N", {}, " \r", "Y"},
        ToggleCase{"TabFlipsTwice", "Y", {}, "\t\t\r", "Y"},
        ToggleCase{"TabFlipsYesToNo", "Y", {}, "\t\r", "N"},
        ToggleCase{"CursorKeyFlips", "N", {-72}, "\r", "Y"},
        ToggleCase{"ZeroByteFromCallerFlips", "N", {}, std::string("\0\r", 2), "Y"},
        ToggleCase{"OtherKeysAreIgnored", "N", {}, "xq7\x1b\n\r", "N"},
        ToggleCase{"LocalKeysCountToo", "N", {'y', 13}, "", "Y"}),
    [](const testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

// --- The colour choice ---------------------------------------------------------

TEST(ColorChoice, MapsDigitsAndLettersAndTurnsTheRestWhite) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "1"},   {"9", "9"},   {"a", "10"},  {"A", "10"}, {"c", "12"}, {"F", "15"},
      {"f", "15"},  {"0", "15"},  {"G", "15"},  {"!", "15"}, {"", "15"},  {"\xdb", "15"},
  };
  for (const auto& [typed, colour] : cases) EXPECT_EQ(door::colorChoice(typed), colour) << typed;
}

// Through the dialogue: the key typed at the colour prompt decides the stored colour.
TEST_F(Wall, ColourTypedAtThePromptIsTheSavedColour) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a", "10"}, {"A", "10"}, {"7", "7"}, {"0", "15"}, {"G", "15"}, {"!", "15"}, {"", "15"},
  };
  start();
  for (const auto& [typed, colour] : cases) {
    pass("Y\r" + typed + "\rhi\r\r ");
    EXPECT_EQ(slot(6), record("hi", "Jane Doe", colour)) << "typed: " << typed;
  }
}

// --- Whole passes --------------------------------------------------------------

TEST_F(Wall, NewInstallShowsSixPlaceholdersInWhiteAndDeclining) {
  start();
  pass("\r");

  EXPECT_EQ(screenRow(1), centred("Quillboard v1.0 (c) 2006 Ferngate Development"));
  EXPECT_EQ(screenRow(2), centred("www.ferngate.example"));
  EXPECT_EQ(scripted::attr(1, 20), 5);
  EXPECT_NE(screenRow(4).find("Welcome to Quillboard!"), std::string::npos);
  for (int n = 1; n <= 6; ++n) {
    const int authorRow = 3 + 2 * n, textRow = authorRow + 1;
    // Between the frame's sides the author row is empty, the line centred.
    EXPECT_EQ(scripted::row(authorRow).substr(2, 76), std::string(76, ' ')) << authorRow;
    EXPECT_EQ(scripted::row(textRow).substr(21, 36), kPlaceholder) << textRow;
    EXPECT_EQ(scripted::attr(textRow, 22), 15) << textRow;
  }
  EXPECT_EQ(screenRow(22), "Fine! Be that way!");
  EXPECT_EQ(scripted::attr(22, 1), 2);
  EXPECT_EQ(scripted::row(18).substr(0, 25), std::string(25, ' ')) << "the question is wiped";
  EXPECT_FALSE(call.REDOWALL);
  EXPECT_EQ(logEntries(),
            (std::vector<std::string>{"Debug: Opened Quillboard Data File",
                                      "Debug: Opened Quillboard Data File", "Debug: Displayed ANSi",
                                      "User entered no line."}));
}

TEST_F(Wall, SavedLineInColourCComesBackAtTheBottomOfTheNextPass) {
  start();
  pass("Y\rc\rhello there\r\r ");

  EXPECT_EQ(slot(6), record("hello there", "Jane Doe", "12"));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(slot(n), door::kPlaceholderRecord) << n;
  EXPECT_TRUE(call.REDOWALL);
  const std::string sent = scripted::sent();
  EXPECT_NE(sent.find("Color Chart: "), std::string::npos);
  EXPECT_NE(sent.find("Choose a color (1-F): "), std::string::npos);
  EXPECT_NE(sent.find("Enter your line: \r\n"), std::string::npos);
  EXPECT_NE(sent.find("Is that what you want to save? "), std::string::npos);
  EXPECT_NE(sent.find("Saving..."), std::string::npos);
  EXPECT_NE(sent.find(" Done!     "), std::string::npos);
  EXPECT_LT(sent.find(" Done!     "), sent.find("[Slap A Key]"));
  const std::vector<std::string> log = logEntries();
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"User entered Line:", "hello there", "Line Saved."}));

  call.REDOWALL = false;
  termlib::CLEARSCREEN(lib);
  pass("\r");
  EXPECT_EQ(inside(15), centredInside("Jane Doe Said:"));
  EXPECT_EQ(scripted::attr(15, 34), 2);
  EXPECT_EQ(inside(16), centredInside("hello there"));
  EXPECT_EQ(scripted::attr(16, 35), 12);
  EXPECT_EQ(scripted::row(14).substr(21, 36), kPlaceholder);
}

// The after-save command hears of a line once it is stored, as stored, and
// of nothing else; one that cannot start leaves a log entry and the call goes on.
TEST_F(Wall, AStoredLineIsAnnouncedToTheAfterSaveCommandAndNothingElseIs) {
  call.node = "3";
  call.USERNAME = "Jane\x12 Doe";  // a separator in the name is stored as a blank
  start();
  pass("\r");
  pass("Y\r5\rnot this one\rN\r");
  pass("Y\r3\r\r");
  EXPECT_TRUE(scripted::savedLines().empty());
  scripted::failAfterSave("Permission denied (/srv/after-save)");
  pass("Y\rc\r$(rm -rf /) `x` \"q\" 'a'\r\r ");
  ASSERT_EQ(scripted::savedLines().size(), 1u);
  const services::SavedLine& told = scripted::savedLines().front();
  EXPECT_EQ(told.text, "$(rm -rf /) `x` \"q\" 'a'");
  EXPECT_EQ(told.author, "Jane  Doe");
  EXPECT_EQ(told.colour, 12);
  EXPECT_EQ(told.node, "3");
  EXPECT_EQ(slot(6), record(told.text, told.author, "12"));
  const std::vector<std::string> log = logEntries();
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{"Line Saved.", "After-save command not started: Permission denied (/srv/after-save)"}));
  EXPECT_NE(scripted::sent().find("[Slap A Key]"), std::string::npos) << "the call goes on";
}

// Records written before names were made safe may hold escape codes; they
// reach the caller with the control bytes shown as '?'.
TEST_F(Wall, StoredRecordsAreShownWithoutTheirControlBytes) {
  std::string image;
  for (int n = 1; n <= 6; ++n)
    testsupport::place(image, (n - 1) * 128, testsupport::record(door::kPlaceholderRecord));
  testsupport::place(image, 5 * 128, testsupport::record("hi\x1b[2J\x12" "Evil\x1b[6n\x07\x14" "12"));
  writeFile("quilbord.qwb", image);
  start();
  pass("\r");
  const std::string sent = scripted::sent();
  EXPECT_EQ(sent.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
  EXPECT_NE(sent.find("Evil?[6n? Said:"), std::string::npos);
  EXPECT_NE(sent.find("hi?[2J"), std::string::npos);
}

TEST_F(Wall, ColourChartShowsFifteenLabelledBlocks) {
  start();
  pass("Y\r\r\r");  // colour and line left empty
  const std::string chart = scripted::row(18);
  EXPECT_EQ(chart.substr(0, 13), "Color Chart: ");
  EXPECT_EQ(chart.substr(13, 8), " 1=\xdb 2=\xdb");
  EXPECT_EQ(chart.substr(13 + 4 * 14, 4), " F=\xdb");
  EXPECT_EQ(chart.find_last_not_of(' '), 72u) << "73 columns wide";
  for (int colour = 1; colour <= 15; ++colour) {
    EXPECT_EQ(scripted::attr(18, 13 + 4 * colour), colour);
    EXPECT_EQ(scripted::attr(18, 13 + 4 * colour - 2), 3);
  }
}

TEST_F(Wall, SaveAnsweredNoWritesNothingButShowsTheWallAgain) {
  start();
  pass("\r");  // creates the file
  const std::string before = readFile(door::kOnelinerFile);
  pass("Y\r5\rnot this one\rN\r");
  EXPECT_EQ(readFile(door::kOnelinerFile), before);
  EXPECT_TRUE(call.REDOWALL);
  EXPECT_EQ(screenRow(22).substr(0, 18), "Fine! Be that way!") << "over the save question";
  EXPECT_EQ(scripted::sent().find("[Slap A Key]"), std::string::npos);
  EXPECT_EQ(logEntries().back(), "Line not saved.");
}

TEST_F(Wall, EmptyLineIsRefusedWithoutTheSaveQuestion) {
  start();
  pass("Y\r3\r\r");
  EXPECT_FALSE(call.REDOWALL);
  EXPECT_EQ(scripted::sent().find("Is that what you want to save?"), std::string::npos);
  EXPECT_EQ(screenRow(22), "Fine! Be that way!");
  const std::vector<std::string> log = logEntries();
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{"User entered Line:", ""}));
  EXPECT_EQ(slot(6), door::kPlaceholderRecord);
}

TEST_F(Wall, SettingsAreReadAfreshOnEveryPass) {
  start();
  pass("\r");
  configure([](config::Settings& s) {
    s.opening_line = "Hello from the sysop";
    s.exit_message = "Bye then";
    s.add_line_message = "Add one?";
  });
  termlib::CLEARSCREEN(lib);
  pass("\r");
  EXPECT_EQ(inside(4), centredInside("Hello from the sysop"));
  EXPECT_EQ(screenRow(22), "Bye then");
  EXPECT_NE(scripted::sent().find("Add one? "), std::string::npos);
}

TEST_F(Wall, NegativeLineLengthUpperCasesTheTypedLine) {
  start();
  configure([](config::Settings& s) { s.line_length = "-5"; });
  pass("Y\r2\rabcdefgh\r\r ");
  EXPECT_EQ(slot(6), record("ABCDE", "Jane Doe", "2"));
}

// --- The record limit ----------------------------------------------------------

TEST(RecordFit, RecordAlwaysFitsAndTheAuthorIsCutOnlyWhenItLeavesTooLittle) {
  struct Case {
    size_t text, author;
    std::string colour;
    size_t wantText, wantAuthor;
  };
  const std::vector<Case> cases = {
      {78, 10, "12", 78, 10},    // fits as it is
      {78, 44, "12", 78, 44},    // exactly 126
      {78, 45, "7", 78, 45},     // exactly 126 with a one-digit colour
      {78, 50, "12", 72, 50},    // line cut, author whole
      {124, 0, "7", 123, 0},     // no author: the whole room is the line's
      {78, 102, "12", 20, 102},  // author leaves exactly 20
      {78, 110, "12", 20, 102},  // author leaves too little: the author is cut
      {10, 110, "12", 10, 110},  // a short line fits beside a long name
      {30, 110, "12", 20, 102},
      {5, 200, "12", 5, 117},
      {0, 200, "12", 0, 122},
  };
  for (const Case& c : cases) {
    std::string text(c.text, 't'), author(c.author, 'a');
    door::fitRecord(text, author, c.colour);
    EXPECT_EQ(text.size(), c.wantText) << c.text << "/" << c.author;
    EXPECT_EQ(author.size(), c.wantAuthor) << c.text << "/" << c.author;
    EXPECT_LE(text.size() + author.size() + 2 + c.colour.size(), door::kRecordLimit);
  }
}

TEST_F(Wall, LongNameKeepsItsRecordInsideTheSlot) {
  const std::string name(60, 'N');
  call.USERNAME = name;
  start();
  configure([](config::Settings& s) { s.line_length = "120"; });
  pass("Y\rb\r" + std::string(100, 'x') + "\r\r ");
  EXPECT_EQ(slot(6), record(std::string(62, 'x'), name, "11"));
  EXPECT_EQ(slot(5), door::kPlaceholderRecord) << "the neighbouring slot is whole";
  EXPECT_EQ(readFile(door::kOnelinerFile).size(), 5u * 128 + 128);
}

TEST_F(Wall, NameTooLongForAnyLineIsCutInTheRecordOnly) {
  const std::string name(115, 'N');
  call.USERNAME = name;
  start();
  pass("Y\r9\r" + std::string(40, 'x') + "\r\r ");
  EXPECT_EQ(slot(6), record(std::string(20, 'x'), name.substr(0, 103), "9"));
  EXPECT_EQ(call.USERNAME, name);
}

// --- The picture and the banner ------------------------------------------------

TEST_F(Wall, PictureIsSentWithoutLineEndsUpToTheCtrlZ) {
  start();
  writeFile("pic.ans", "one\r\ntwo\rthree\nfour\r\n\r\nfive\x1ahidden\r\nSAUCE00");
  door::SHOWFILE(lib, "pic.ans");
  EXPECT_EQ(scripted::sent(), "onetwothree\nfourfive");
}

TEST_F(Wall, ALineEndAcrossTheReadsOfAPictureIsTakenOutWhole) {
  start();
  const std::string lines = std::string(4095, 'a') + "\r\nb\r\r\nc";  // the line feed starts the second read
  writeFile("pic.ans", lines + std::string(4096 - 5, 'd') + "\r\ne\x1a\r\nf");
  door::SHOWFILE(lib, "pic.ans");
  EXPECT_EQ(scripted::sent(), std::string(4095, 'a') + "bc" + std::string(4096 - 5, 'd') + "e");
}

TEST_F(Wall, PictureWithoutLineEndsIsSentWhole) {
  start();
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "\x1b[0m" + std::to_string(i % 10);
  writeFile("big.ans", big);
  door::SHOWFILE(lib, "big.ans");
  EXPECT_EQ(scripted::sent(), big);
}

TEST_F(Wall, MissingPictureEndsTheProgramWithFileNotFound) {
  start();
  configure([](config::Settings& s) { s.ansi_file_name = "gone.ans"; });
  scripted::callerBytes("\r");
  EXPECT_EQ(testsupport::fatalTextOf([&] { door::WALLSESSION(lib, call, oneliners, settings); }),
            "File not found (gone.ans)");
}

TEST_F(Wall, DefaultPictureLeavesTheTextRowsFreeAndStaysInItsRows) {
  start();
  termlib::CLEARSCREEN(lib);
  termlib::CURSORTO(lib, 3, 1);
  door::SHOWFILE(lib, "qugrn.ans");
  for (int r : {1, 2, 18, 19, 20, 21, 22, 23}) EXPECT_EQ(screenRow(r), "") << r;
  for (int r = 4; r <= 16; ++r) EXPECT_EQ(scripted::row(r).substr(2, 76), std::string(76, ' ')) << r;
  EXPECT_EQ(scripted::ch(3, 1), 0xC9);
  EXPECT_EQ(scripted::ch(17, 80), 0xBC);
  EXPECT_EQ(scripted::attr(10, 1) & 0x0F, 2) << "a green frame";
  const std::string file = readFile("qugrn.ans");
  const size_t eof = file.find('\x1a');
  ASSERT_NE(eof, std::string::npos);
  EXPECT_EQ(file.size() - eof - 1, 128u);
  EXPECT_EQ(file.substr(eof + 1, 7), "SAUCE00");
}

}  // namespace
