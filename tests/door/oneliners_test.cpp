/*
 * Checks the six-line wall in quilbord.qwb byte by byte through creating, loading, saving,
 * removing and parsing. A typical test builds a file image with place, record and line, runs a
 * door call, then compares the bytes on disk and the fields read back. Slot n starts at (n - 1) *
 * 128 with a two-byte length, low byte first, and the record text follows; slot 1 is the oldest
 * line, slot 6 the newest. The load and save calls share an OnelinerState, while readWall and
 * removeOneliner work on the file without one.
 */
#include "door/oneliners.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "support/fatalcatch.h"
#include "support/scripted.h"
#include "support/search.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

constexpr char kQwb[] = "quilbord.qwb";
// Text, empty author and colour 15, 40 bytes in all. The literal is split before 15 because a hex
// escape takes in the hex digits that follow it, so \x1415 would be read as one character.
const std::string kPlaceholder = "New Install - Welcome To Quillboard!\x12\x14" "15";

// Builds a record's text without its length; record puts those two bytes in front.
std::string line(const std::string& text, const std::string& author, const std::string& colour) {
  return text + '\x12' + author + '\x14' + colour;
}

// The file as the door creates it: six placeholders, each at its slot.
std::string placeholderImage() {
  std::string image;
  for (int n = 0; n < 6; ++n) place(image, n * 128, record(kPlaceholder));
  return image;
}

// Slots count from 1 here, so slot 4 starts at byte 384. In a new file slot 6 has only 42 bytes,
// and a larger count would return just those.
std::string slotBytes(const std::string& image, int n, size_t count) {
  return image.substr((n - 1) * 128, count);
}

// googletest builds a new fixture for each test, so no test sees the state another one left in
// oneliners. The data file and the log have relative names, and the tests count on finding neither
// at the start.
class OnelinerFile : public testing::Test {
 protected:
  door::OnelinerState oneliners;  // the wall as a call holds it
  void SetUp() override { services::scripted::install(); }
  TempDir dir;
};

TEST_F(OnelinerFile, NewInstallCreatesSixPlaceholdersIn682BytesAndLogsTheOpenTwice) {
  door::LOADONELINERS(oneliners);
  EXPECT_EQ(kPlaceholder.size(), 40u);
  const std::string image = readFile(kQwb);
  // 5 * 128 + 2 + 40: the last record isn't padded to a full slot, so the file ends right after
  // its text.
  EXPECT_EQ(image.size(), 682u);
  EXPECT_EQ(image, placeholderImage());
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(door::RAW(oneliners, n), kPlaceholder);
    EXPECT_EQ(door::TEXT(oneliners, n), "New Install - Welcome To Quillboard!");
    EXPECT_EQ(door::AUTHOR(oneliners, n), "");
    EXPECT_EQ(door::COLOR(oneliners, n), "15");
  }
  // The load that creates the file logs the opening twice; a load of an existing file adds one
  // entry, hence 3 below.
  EXPECT_EQ(countOf(readFile("quilbord.log"), "Debug: Opened Quillboard Data File"), 2);

  door::LOADONELINERS(oneliners);  // an existing file is only read
  EXPECT_EQ(readFile(kQwb), image);
  EXPECT_EQ(countOf(readFile("quilbord.log"), "Debug: Opened Quillboard Data File"), 3);
}

TEST_F(OnelinerFile, OneSaveFillsSlotSixAndLeavesThePlaceholderTailBehindIt) {
  door::LOADONELINERS(oneliners);
  door::ADDONELINER(oneliners, "hello", "Jo Bloggs", "12");
  const std::string image = readFile(kQwb);
  EXPECT_EQ(image.size(), 682u);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(slotBytes(image, n, 42), record(kPlaceholder)) << n;
  const std::string saved = line("hello", "Jo Bloggs", "12");
  EXPECT_EQ(saved.size(), 18u);
  // The 18-byte record and its length cover the first 20 of the 42 bytes already in slot 6. The
  // other 22 stay, which is why the size is still 682.
  EXPECT_EQ(image.substr(640), record(saved) + record(kPlaceholder).substr(20));

  // An empty state makes sure the values checked next come from the file and not from what
  // ADDONELINER left in memory.
  oneliners = door::OnelinerState{};
  door::LOADONELINERS(oneliners);
  EXPECT_EQ(door::RAW(oneliners, 6), saved);
  EXPECT_EQ(door::TEXT(oneliners, 6), "hello");
  EXPECT_EQ(door::AUTHOR(oneliners, 6), "Jo Bloggs");
  EXPECT_EQ(door::COLOR(oneliners, 6), "12");
  EXPECT_EQ(door::TEXT(oneliners, 5), "New Install - Welcome To Quillboard!");
}

TEST_F(OnelinerFile, SevenSavesPushTheFirstOut) {
  door::LOADONELINERS(oneliners);
  for (int i = 1; i <= 7; ++i) door::ADDONELINER(oneliners, "line " + std::to_string(i), "Caller", std::to_string(i));
  oneliners = door::OnelinerState{};
  door::LOADONELINERS(oneliners);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(door::TEXT(oneliners, n), "line " + std::to_string(n + 1));
    EXPECT_EQ(door::COLOR(oneliners, n), std::to_string(n + 1));
  }
  // The search covers the tails too. These records are all 15 bytes long, so each one overwrites
  // the whole of the one before it in its slot.
  EXPECT_EQ(readFile(kQwb).find("line 1\x12"), std::string::npos);
}

// A zero length in slot 1 counts as a file not yet set up, so the good records in slots 2 to 6 are
// dropped as well. A placeholder's 42 bytes cover the 17 that each of them took, which leaves the
// file equal to a new one.
TEST_F(OnelinerFile, EmptyFirstSlotResetsTheWholeFile) {
  std::string image;
  place(image, 0, record(""));
  for (int n = 2; n <= 6; ++n) place(image, (n - 1) * 128, record(line("kept?", "Someone", "4")));
  writeFile(kQwb, image);
  door::LOADONELINERS(oneliners);
  EXPECT_EQ(readFile(kQwb), placeholderImage());
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(door::RAW(oneliners, n), kPlaceholder);
}

// longOne has 101 bytes and shortOne 7, so the save writes 9 bytes at the start of slot 6 and
// leaves 94 of the old 103 behind them. Only the length tells a reader where the record stops.
TEST_F(OnelinerFile, ShorterRecordKeepsTheOldTailButReadsBackAlone) {
  std::string image;
  const std::string longOne = line(std::string(90, 'L'), "Longname", "9");
  for (int n = 1; n <= 6; ++n) place(image, (n - 1) * 128, record(longOne));
  writeFile(kQwb, image);
  door::LOADONELINERS(oneliners);
  door::ADDONELINER(oneliners, "hi", "Al", "3");
  const std::string after = readFile(kQwb);
  const std::string shortOne = line("hi", "Al", "3");
  EXPECT_EQ(after.substr(5 * 128, 2 + shortOne.size()), record(shortOne));
  EXPECT_EQ(after.substr(5 * 128 + 2 + shortOne.size()),
            record(longOne).substr(2 + shortOne.size()));
  door::LOADONELINERS(oneliners);
  EXPECT_EQ(door::RAW(oneliners, 6), shortOne);
}

TEST_F(OnelinerFile, CutOffFileReadsMissingBytesAsZeros) {
  std::string image = placeholderImage().substr(0, 3 * 128 + 10);  // slot 4 cut inside its text
  writeFile(kQwb, image);
  door::LOADONELINERS(oneliners);
  EXPECT_EQ(door::RAW(oneliners, 3), kPlaceholder);
  // The length survives the cut and still says 40, but only 8 text bytes follow it, so 32 zeros
  // make up the rest. Slots 5 and 6 lie past the end, so their lengths read as zero. Slot 1 still
  // holds a record, so nothing is reset.
  EXPECT_EQ(door::RAW(oneliners, 4), kPlaceholder.substr(0, 8) + std::string(32, '\0'));
  EXPECT_EQ(door::RAW(oneliners, 5), "");
  EXPECT_EQ(door::RAW(oneliners, 6), "");
  EXPECT_EQ(readFile(kQwb), image);  // loading writes nothing
}

// A slot has room for 126 bytes after its length, so 127 is the smallest length that can't be
// right. ADDONELINER reads the slots again before it writes, so the save ends with the same report
// and the file stays as it was.
TEST_F(OnelinerFile, DamagedLengthWordEndsTheLoadAndTheSaveBeforeAnyWrite) {
  std::string image = placeholderImage();
  // The explicit size keeps the zero byte, which would otherwise end the string.
  place(image, 3 * 128, std::string("\x7F\x00", 2));  // slot 4 claims 127 bytes
  writeFile(kQwb, image);
  EXPECT_EQ(fatalTextOf([&] { door::LOADONELINERS(oneliners); }), "Bad record length (quilbord.qwb)");
  EXPECT_EQ(fatalTextOf([&] { door::ADDONELINER(oneliners, "x", "y", "1"); }), "Bad record length (quilbord.qwb)");
  EXPECT_EQ(readFile(kQwb), image);
}

TEST_F(OnelinerFile, RecordTooLongForASlotIsRefusedWithTheFileUntouched) {
  door::LOADONELINERS(oneliners);
  const std::string before = readFile(kQwb);
  // 100 + 1 + 22 + 1 + 2 = 126 fits; one more byte does not.
  door::ADDONELINER(oneliners, std::string(100, 'a'), std::string(22, 'b'), "15");
  EXPECT_EQ(door::RAW(oneliners, 6).size(), 126u);
  const std::string fits = readFile(kQwb);
  // 100 + 1 + 23 + 1 + 2 = 127. Comparing with the file as the fitting save left it would also
  // show older lines moved before the length was checked.
  EXPECT_EQ(fatalTextOf([&] { door::ADDONELINER(oneliners, std::string(100, 'a'), std::string(23, 'b'), "15"); }),
            "Bad record length (quilbord.qwb)");
  EXPECT_EQ(readFile(kQwb), fits);
  EXPECT_NE(fits, before);
}

// The name is taken but can't be opened as a file, so the load must neither treat it as a new
// install nor report it as missing.
TEST_F(OnelinerFile, ADirectoryInPlaceOfTheFileIsAnAccessError) {
  std::filesystem::create_directory(kQwb);
  EXPECT_EQ(fatalTextOf([&] { door::LOADONELINERS(oneliners); }), "Path/File access error (quilbord.qwb)");
}

// The save has to bring back a whole file, with placeholders in slots 1 to 5, and not just write
// its own record.
TEST_F(OnelinerFile, SaveAfterTheFileVanishedKeepsTheNewLine) {
  door::LOADONELINERS(oneliners);
  std::filesystem::remove(kQwb);
  door::ADDONELINER(oneliners, "still here", "Jo", "2");
  door::LOADONELINERS(oneliners);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(door::RAW(oneliners, n), kPlaceholder);
  EXPECT_EQ(door::TEXT(oneliners, 6), "still here");
}

// A save has to start from the records now in the file. The copy in memory still has a placeholder
// in slot 6, and saving from it would lose "theirs". The checks before the second load show that
// the save also refreshes the state in memory.
TEST_F(OnelinerFile, SaveKeepsALineAnotherNodeStoredSinceTheLoad) {
  door::LOADONELINERS(oneliners);
  // Another node saves while our caller types: it writes the file directly.
  std::string image = readFile(kQwb);
  place(image, 5 * 128, record(line("theirs", "Node 2", "5")));
  writeFile(kQwb, image);
  door::ADDONELINER(oneliners, "ours", "Node 1", "6");
  EXPECT_EQ(door::TEXT(oneliners, 5), "theirs");
  EXPECT_EQ(door::TEXT(oneliners, 6), "ours");
  door::LOADONELINERS(oneliners);
  EXPECT_EQ(door::TEXT(oneliners, 5), "theirs");
  EXPECT_EQ(door::TEXT(oneliners, 6), "ours");
}

// The reader of the sysop's commands: what a call would show, and nothing
// written, logged or ended, whatever the file holds.
TEST_F(OnelinerFile, ReadingTheWallShowsWhatACallWouldWithoutWritingLoggingOrEnding) {
  const struct {
    const char* what;
    bool present;
    // An empty image with present set makes a file of no bytes; with present false there is no
    // file at all.
    std::string image;
    std::string error;     // the report's text, "" when it reads
    std::string sixth;     // the text of slot 6 when it reads
  } cases[] = {
      {"no file: a new install", false, "", "", "New Install - Welcome To Quillboard!"},
      {"an empty file", true, "", "", "New Install - Welcome To Quillboard!"},
      {"an empty slot 1 resets", true,
       [] {
         std::string i = placeholderImage();
         place(i, 0, std::string(2, '\0'));
         place(i, 5 * 128, record(line("lost", "Jo", "3")));
         return i;
       }(),
       "", "New Install - Welcome To Quillboard!"},
      {"a saved line", true,
       [] {
         std::string i = placeholderImage();
         place(i, 5 * 128, record(line("kept", "Jo", "3")));
         return i;
       }(),
       "", "kept"},
      {"a damaged slot 4", true,
       [] {
         std::string i = placeholderImage();
         place(i, 3 * 128, std::string("\x7F\x00", 2));
         return i;
       }(),
       "Bad record length", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(kQwb);
    if (c.present) writeFile(kQwb, c.image);
    const door::Wall wall = door::readWall();
    EXPECT_EQ(wall.error.text, c.error) << c.what;
    if (c.error.empty()) {
      // slots counts from 0, unlike TEXT and RAW, so index 5 is slot 6.
      EXPECT_EQ(wall.slots[5].text, c.sixth) << c.what;
    } else {
      EXPECT_EQ(wall.error.file, kQwb) << c.what;
    }
    // Where a load would create or reset the file, the reader only returns the placeholders: a
    // missing file stays missing, and a zero length in slot 1 stays in place.
    EXPECT_EQ(std::filesystem::exists(kQwb), c.present) << c.what;
    if (c.present) {
      EXPECT_EQ(readFile(kQwb), c.image) << c.what;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("quilbord.log"));
}

TEST_F(OnelinerFile, ADirectoryInPlaceOfTheFileIsAnAccessErrorToTheReaderToo) {
  std::filesystem::create_directory(kQwb);
  const door::Wall wall = door::readWall();
  EXPECT_EQ(base::fatalText(wall.error.text, wall.error.file), "Path/File access error (quilbord.qwb)");
}

// Six lines of earlier callers whose slots hold old longer records' tails.
std::string wallWithTails() {
  std::string image;
  for (int n = 1; n <= 6; ++n) {
    // The real record then covers the first 19 of these 92 bytes and leaves 73 letters. Each slot
    // has its own letter, b to g, so a tail that moved along with its line would show.
    place(image, (n - 1) * 128, record(std::string(90, static_cast<char>('a' + n))));
    place(image, (n - 1) * 128, record(line("line " + std::to_string(n), "Caller " + std::to_string(n), "4")));
  }
  return image;
}

TEST_F(OnelinerFile, RemovingALineMovesTheOlderOnesDownPutsThePlaceholderOnTopAndChangesNothingElse) {
  const std::string before = wallWithTails();
  writeFile(kQwb, before);
  const door::Removal removal = door::removeOneliner(4);
  ASSERT_FALSE(removal.error) << removal.error.text;
  EXPECT_FALSE(removal.moved);
  EXPECT_EQ(removal.removed.text, "line 4");
  EXPECT_EQ(removal.removed.author, "Caller 4");
  std::string expected = before;
  place(expected, 0, record(kPlaceholder));
  for (int n = 2; n <= 4; ++n) {
    const std::string older = std::to_string(n - 1);
    place(expected, (n - 1) * 128, record(line("line " + older, "Caller " + older, "4")));
  }
  EXPECT_EQ(readFile(kQwb), expected);  // slots 5 and 6 and every tail as they were
  EXPECT_FALSE(std::filesystem::exists("quilbord.log"));  // the command logs, not the file's code
}

TEST_F(OnelinerFile, RemovingChangesNothingWhenTheLineShownHasMovedOrTheFileIsMissing) {
  const std::string before = wallWithTails();
  writeFile(kQwb, before);
  const std::string shown = line("line 2", "Caller 2", "4");  // what the sysop confirmed for slot 3
  const door::Removal removal = door::removeOneliner(3, &shown);
  EXPECT_FALSE(removal.error);
  EXPECT_TRUE(removal.moved);
  EXPECT_EQ(readFile(kQwb), before);

  std::filesystem::remove(kQwb);
  const door::Removal missing = door::removeOneliner(1);
  EXPECT_EQ(base::fatalText(missing.error.text, missing.error.file), "File not found (quilbord.qwb)");
  EXPECT_FALSE(std::filesystem::exists(kQwb));
}

// The expected fields follow from cutting the colour off at the last \x14 and then the author at
// the last \x12 of what is left. That keeps separators typed into the text, and turns x\x14y\x12z
// into text x, no author and colour y\x12z. Colour 15 stands in only when \x14 is missing; an
// empty colour after it stays empty.
TEST(OnelinerParse, SplitsWellFormedRecordsAndShowsOddOnesAsTheyAre) {
  struct Case {
    const char* what;
    std::string raw, text, author, color;
  };
  const Case cases[] = {
      {"well formed", line("hello", "Jo Bloggs", "12"), "hello", "Jo Bloggs", "12"},
      {"placeholder", kPlaceholder, "New Install - Welcome To Quillboard!", "", "15"},
      {"empty fields", line("", "", ""), "", "", ""},
      {"empty slot", "", "", "", "15"},
      {"no separators", "just words", "just words", "", "15"},
      {"no colour separator", "words\x12" "Jo", "words", "Jo", "15"},
      {"no author separator", "words\x14" "3", "words", "", "3"},
      {"separators typed into the line", line("a\x14" "b\x12" "c", "Jo", "7"), "a\x14" "b\x12" "c", "Jo",
       "7"},
      {"separators in the wrong order", "x\x14y\x12z", "x", "", "y\x12z"},
      {"separator at the very end", "text\x12", "text", "", "15"},
  };
  for (const Case& c : cases) {
    const door::Oneliner one = door::parseOneliner(c.raw);
    EXPECT_EQ(one.raw, c.raw) << c.what;
    EXPECT_EQ(one.text, c.text) << c.what;
    EXPECT_EQ(one.author, c.author) << c.what;
    EXPECT_EQ(one.color, c.color) << c.what;
  }
}

// Eight nodes each load the wall, wait until all have loaded, then save at the
// same moment: every save must survive, so the file ends with six of them,
// each once, and no placeholder (a save written from a stale copy would bring
// placeholders back).
TEST_F(OnelinerFile, EightNodesSavingAtOnceKeepAllEightSaves) {
  // Creating the file before the forks means the nodes compete over their saves and not over a new
  // install.
  door::LOADONELINERS(oneliners);
  constexpr int kNodes = 8;
  // Each child writes one byte to ready once it has loaded. Nothing is ever written to go: closing
  // its last write end is the signal.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kNodes; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child has to close its own copy of go's write end. While any process holds one open, the
    // reads below never see the end of file and the nodes wait for ever.
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      // No exception may leave the child, or it would carry on as a second test run. _exit also
      // skips destructors, so the child doesn't tear down the fixture it shares with the parent.
      // Codes 2 and 3 tell a failed door call from a failed write.
      try {
        door::LOADONELINERS(oneliners);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) _exit(3);
        while (::read(go[0], &c, 1) > 0) {
        }  // end of file: everyone is loaded
        door::ADDONELINER(oneliners, "node " + std::to_string(i), "Node " + std::to_string(i), "7");
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c;
  // Blocks until all eight children have loaded, so each of them saves with a copy from before the
  // first save.
  for (int i = 0; i < kNodes; ++i) ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(go[1]);  // all at once
  ::close(ready[0]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  door::LOADONELINERS(oneliners);
  std::set<std::string> seen;
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(door::TEXT(oneliners, n).rfind("node ", 0), 0u) << "slot " << n << ": " << door::TEXT(oneliners, n);
    // Text and author differ only in their first letter, so "node 3" needs "Node 3"; a slot mixed
    // from two saves would fail.
    EXPECT_EQ(door::AUTHOR(oneliners, n), "N" + door::TEXT(oneliners, n).substr(1));
    seen.insert(door::TEXT(oneliners, n));
  }
  EXPECT_EQ(seen.size(), 6u);
  // The log has each node's opening once, plus ours.
  EXPECT_EQ(countOf(readFile("quilbord.log"), "Debug: Opened Quillboard Data File"), 2 + kNodes + 1);
}

}  // namespace
