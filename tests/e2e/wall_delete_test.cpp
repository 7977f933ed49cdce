// Keeping the wall clean with the real door: `quilbord --wall` lists the lines
// with their slots, `quilbord --delete N` takes one off, asked first on the
// sysop's terminal or told --yes by a script, while callers on other nodes
// save: no line of theirs is lost, and the file changes only where it must.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/search.h"
#include "support/tempdir.h"
#include "support/wallcaller.h"

namespace {

namespace fs = std::filesystem;
using testpty::Process;
using testsupport::becomes;
using testsupport::countOf;
using testsupport::doorOnTerminal;
using testsupport::doorSys;
using testsupport::faultsAtFirstWrite;
using testsupport::kWait;
using testsupport::nodeCallers;
using testsupport::place;
using testsupport::processState;
using testsupport::Ran;
using testsupport::readFile;
using testsupport::record;
using testsupport::runSysop;
using testsupport::SavingCaller;
using testsupport::slotText;
using testsupport::waitsForLock;
using testsupport::writeFile;

const std::string kPlaceholder = "New Install - Welcome To Quillboard!\x12\x14" "15";

std::string oneliner(int n) {
  return "line " + std::to_string(n) + "\x12" "Caller " + std::to_string(n) + "\x14" + std::to_string(n + 8);
}

// Six lines, each slot holding the tail of an older and longer record.
std::string sixLines() {
  std::string image;
  for (int n = 1; n <= 6; ++n) {
    place(image, (n - 1) * 128, record(std::string(100, static_cast<char>('k' + n))));
    place(image, (n - 1) * 128, record(oneliner(n)));
  }
  return image;
}

// The log's entries, without their time stamps.
std::vector<std::string> logEntries() {
  std::vector<std::string> entries;
  if (!fs::exists("quilbord.log")) return entries;
  const std::string log = readFile("quilbord.log");
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    entries.push_back(log.substr(log.find("> ", at) + 2, end - log.find("> ", at) - 2));
  return entries;
}

class Moderation : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { testsupport::writePicture(); }
};

TEST_F(Moderation, WallListsTheSixLinesWithTheirSlotsAuthorsAndColours) {
  std::string image = sixLines();
  place(image, 128, record("bell\x07 line\x12" "Old \x1b[2JTool\x14" "99"));
  writeFile("quilbord.qwb", image);
  const Ran r = runSysop({"--wall"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Slot  Author                  Color          Line\n"
            "   1  Caller 1                9 light blue   line 1\n"
            "   2  Old ?[2JTool            15 white       bell? line\n"
            "   3  Caller 3                11 light cyan  line 3\n"
            "   4  Caller 4                12 light red   line 4\n"
            "   5  Caller 5                13 light magenta line 5\n"
            "   6  Caller 6                14 yellow      line 6\n");
  EXPECT_EQ(readFile("quilbord.qwb"), image);
  EXPECT_FALSE(fs::exists("quilbord.log"));

  fs::remove("quilbord.qwb");
  EXPECT_EQ(countOf(runSysop({"--wall"}).out, "  -                       15 white       New Install - Welcome To Quillboard!\n"),
            6)
      << "a new install";
  EXPECT_FALSE(fs::exists("quilbord.qwb"));
}

TEST_F(Moderation, DeleteMovesTheOlderLinesDownPutsThePlaceholderOnTopAndLogsSlotAndAuthor) {
  const std::string before = sixLines();
  writeFile("quilbord.qwb", before);
  const Ran r = runSysop({"--delete", "4", "--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Deleted line 4, by Caller 4: line 4\n");
  std::string expected = before;
  place(expected, 0, record(kPlaceholder));
  for (int n = 2; n <= 4; ++n) place(expected, (n - 1) * 128, record(oneliner(n - 1)));
  EXPECT_EQ(readFile("quilbord.qwb"), expected) << "slots 5 and 6, and every tail, as they were";
  EXPECT_EQ(logEntries(), std::vector<std::string>{"Sysop deleted line 4 by Caller 4: line 4"});
  EXPECT_EQ(runSysop({"--show"}).out,
            "New Install - Welcome To Quillboard!\nCaller 1: line 1\nCaller 2: line 2\nCaller 3: line 3\n"
            "Caller 5: line 5\nCaller 6: line 6\n");

  // The placeholder itself can go too; its record names no author.
  EXPECT_EQ(runSysop({"--delete", "-y", "1"}).out, "Deleted line 1, by no one: New Install - Welcome To Quillboard!\n");
  EXPECT_EQ(logEntries().back(), "Sysop deleted line 1 by no one: New Install - Welcome To Quillboard!");
  EXPECT_EQ(readFile("quilbord.qwb"), expected);
}

TEST_F(Moderation, DeleteAsksOnTheSysopsTerminalAndAScriptMustSayYes) {
  const std::string before = sixLines();
  writeFile("quilbord.qwb", before);
  const Ran script = runSysop({"--delete", "2"});
  EXPECT_EQ(script.code, 1);
  EXPECT_EQ(script.err, "quilbord: --delete asks before it deletes: run it on a terminal, or add --yes\n");
  EXPECT_EQ(readFile("quilbord.qwb"), before);

  {
    Process sysop(doorOnTerminal({"--delete", "2"}));
    ASSERT_TRUE(sysop.waitSysopText("Delete line 2, by Caller 2: line 2\r\nDelete it? [y/N] ", kWait))
        << sysop.sysopOutput();
    sysop.typeSysop("n\r");
    const testpty::ExitStatus end = sysop.waitExit(kWait);
    EXPECT_EQ(end.code, 1);
    EXPECT_NE(sysop.sysopOutput().find("Nothing deleted."), std::string::npos);
  }
  EXPECT_EQ(readFile("quilbord.qwb"), before);
  EXPECT_TRUE(logEntries().empty());

  Process sysop(doorOnTerminal({"--delete", "2"}));
  ASSERT_TRUE(sysop.waitSysopText("Delete it? [y/N] ", kWait));
  sysop.typeSysop("y\r");
  EXPECT_EQ(sysop.waitExit(kWait).code, 0);
  EXPECT_NE(sysop.sysopOutput().find("Deleted line 2, by Caller 2: line 2"), std::string::npos);
  EXPECT_EQ(slotText(readFile("quilbord.qwb"), 2), oneliner(1));
}

// While the sysop reads the question a caller saves a line: every line moves
// up a slot, so the one confirmed is no longer at its number. Nothing is
// deleted then, rather than the wrong line.
TEST_F(Moderation, ALineThatMovedWhileTheSysopWasAskedIsNotDeleted) {
  writeFile("quilbord.qwb", sixLines());
  writeFile("DOOR.SYS", doorSys("Meanwhile"));
  Process sysop(doorOnTerminal({"--delete", "3"}));
  ASSERT_TRUE(sysop.waitSysopText("Delete it? [y/N] ", kWait));
  SavingCaller caller;
  caller.reachQuestion();
  caller.save('2', "saved meanwhile");
  const std::string saved = readFile("quilbord.qwb");
  sysop.typeSysop("y\r");
  EXPECT_EQ(sysop.waitExit(kWait).code, 1);
  EXPECT_NE(sysop.sysopOutput().find("Line 3 changed while you were asked"), std::string::npos)
      << sysop.sysopOutput();
  EXPECT_EQ(readFile("quilbord.qwb"), saved);
  caller.leave();
  for (const std::string& entry : logEntries()) EXPECT_EQ(entry.find("Sysop deleted"), std::string::npos);
}

TEST_F(Moderation, DeleteOnAMissingOrDamagedFileSaysSoAndCreatesNothing) {
  Ran r = runSysop({"--delete", "1", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quilbord: File not found (quilbord.qwb)\n");
  EXPECT_FALSE(fs::exists("quilbord.qwb"));
  EXPECT_FALSE(fs::exists("quilbord.log"));

  std::string damaged = sixLines();
  place(damaged, 5 * 128, std::string("\x90\x00", 2));
  writeFile("quilbord.qwb", damaged);
  r = runSysop({"--delete", "1", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quilbord: Bad record length (quilbord.qwb)\n");
  EXPECT_EQ(readFile("quilbord.qwb"), damaged);
  EXPECT_FALSE(fs::exists("quilbord.log"));
}

// A save caught with half its write on the disk holds the exclusive lock: a
// delete started then waits for it and works on the saved wall.
TEST_F(Moderation, ADeleteDuringASaveWaitsForItAndKeepsTheSavedLine) {
  writeFile("quilbord.qwb", sixLines());
  writeFile("DOOR.SYS", doorSys("Half Done"));
  SavingCaller caller("DOOR.SYS", faultsAtFirstWrite());
  caller.reachQuestion();
  caller.typeLine('3', "the saved line");
  caller.confirm();
  const pid_t saver = caller.process().pid();
  ASSERT_TRUE(becomes([&] { return processState(saver) == 'T'; }));
  Process remove(testsupport::sysopScript({"--delete", "5", "--yes"}));
  ASSERT_TRUE(becomes([&] { return waitsForLock(remove.pid()); }));
  ASSERT_EQ(kill(saver, SIGCONT), 0);
  EXPECT_EQ(remove.waitExit(kWait).code, 0) << remove.sysopOutput();
  // The save moved every line up a slot: slot 5 held line 6 then.
  EXPECT_EQ(remove.callerOutput(), "Deleted line 5, by Caller 6: line 6\n");
  const std::string file = readFile("quilbord.qwb");
  EXPECT_EQ(slotText(file, 1), kPlaceholder);
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(slotText(file, n), oneliner(n));
  EXPECT_EQ(slotText(file, 6), "the saved line\x12" "Half Done\x14" "3");
  caller.afterSave();
  caller.leave();
}

// A delete caught with half its write on the disk: the caller's save waits
// for it and stores its line on the wall the delete left.
TEST_F(Moderation, ASaveDuringADeleteWaitsForItAndLosesNothing) {
  writeFile("quilbord.qwb", sixLines());
  writeFile("DOOR.SYS", doorSys("Waiting Saver"));
  SavingCaller caller;
  caller.reachQuestion();
  caller.typeLine('5', "saved after the delete");
  testpty::Options o = testsupport::sysopScript({"--delete", "6", "--yes"});
  o.env = faultsAtFirstWrite();
  Process remove(o);
  ASSERT_TRUE(becomes([&] { return processState(remove.pid()) == 'T'; }));
  caller.confirm();
  ASSERT_TRUE(becomes([&] { return waitsForLock(caller.process().pid()); }));
  ASSERT_EQ(kill(remove.pid(), SIGCONT), 0);
  EXPECT_EQ(remove.waitExit(kWait).code, 0) << remove.sysopOutput();
  caller.afterSave();
  const std::string file = readFile("quilbord.qwb");
  // After the delete: placeholder, lines 1 to 5; after the save: lines 1 to 5 and the new one.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(slotText(file, n), oneliner(n));
  EXPECT_EQ(slotText(file, 6), "saved after the delete\x12" "Waiting Saver\x14" "5");
  caller.leave();
}

// Nodes saving while scripts delete the top line over and over. On a wall of
// placeholders five saves leave the top slot a placeholder at every moment,
// so each delete takes a placeholder: all five lines must be on the wall.
TEST_F(Moderation, DeletesWhileNodesSaveLoseNoneOfTheirLines) {
  constexpr int kNodes = 5;
  for (int round = 1; round <= 4; ++round) {
    const std::string what = "round " + std::to_string(round);
    fs::remove("stop");
    fs::remove("quilbord.qwb");
    std::vector<std::unique_ptr<SavingCaller>> callers = nodeCallers(kNodes, "Node");
    for (auto& c : callers) c->reachQuestion();
    for (int i = 0; i < kNodes; ++i) callers[i]->typeLine('9', "round " + std::to_string(round) + " node " + std::to_string(i + 1));
    std::vector<std::unique_ptr<Process>> loops;
    for (int l = 0; l < 2; ++l) {
      testpty::Options o = testsupport::sysopScript({});
      o.program = "/bin/sh";
      o.args = {"-c",
                "\"$0\" --delete 1 --yes || exit 1; echo deleting; while [ ! -e stop ]; do \"$0\" --delete 1 --yes || exit 1; done",
                testsupport::kDoor};
      loops.push_back(std::make_unique<Process>(o));
    }
    for (auto& l : loops) ASSERT_TRUE(l->waitCallerText("deleting\n", kWait)) << l->sysopOutput();
    for (auto& c : callers) c->confirm();
    for (auto& c : callers) c->afterSave();
    writeFile("stop", "");
    for (auto& l : loops) EXPECT_EQ(l->waitExit(kWait).code, 0) << what << ": " << l->sysopOutput();
    const std::string file = readFile("quilbord.qwb");
    EXPECT_EQ(slotText(file, 1), kPlaceholder) << what;
    for (int i = 1; i <= kNodes; ++i) {
      const std::string line = "round " + std::to_string(round) + " node " + std::to_string(i);
      EXPECT_EQ(countOf(file, line + "\x12" "Node " + std::to_string(i) + "\x14" "9"), 1) << what << ": " << line;
    }
    for (auto& c : callers) c->leave();
  }
  int deletes = 0;
  for (const std::string& entry : logEntries()) deletes += entry.rfind("Sysop deleted line 1 by no one: ", 0) == 0;
  EXPECT_GE(deletes, 8);
}

}  // namespace
