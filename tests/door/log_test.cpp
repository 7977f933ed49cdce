/*
 * Checks the door's log: how an entry is formatted, how it is appended to quilbord.log, what
 * happens when the log cannot be opened, and that several processes can write to it at once.
 * logEntry is tested as plain text from a given time, LOGLINE and logFatalReport through the real
 * file in a temporary directory. The scripted clock supplies the time, so whole files can be
 * compared byte for byte.
 */
#include "door/log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "support/fatalcatch.h"
#include "support/scripted.h"
#include "support/tempdir.h"

using namespace testsupport;
using services::DateTime;

namespace {

// Fifty hundredths or more add a second, and the carry runs through seconds and minutes into the
// hour: 21:59:59.99 becomes 22:00:00. It stops there, so half a second before midnight gives hour
// 24 with the date unchanged.
TEST(LogEntry, StampsRoundToTheNearestSecondWithoutWrappingTheHour) {
  struct Case {
    DateTime when;
    const char* entry;
  };
  const Case cases[] = {
      {{2006, 3, 7, 21, 5, 7, 60}, " <03-07-2006 21:05:08> x\r\n"},
      {{2006, 3, 7, 21, 5, 7, 49}, " <03-07-2006 21:05:07> x\r\n"},
      {{2006, 3, 7, 21, 5, 59, 50}, " <03-07-2006 21:06:00> x\r\n"},
      {{2006, 3, 7, 21, 59, 59, 99}, " <03-07-2006 22:00:00> x\r\n"},
      {{1999, 12, 31, 23, 59, 59, 50}, " <12-31-1999 24:00:00> x\r\n"},  // same date, hour 24
      {{1999, 12, 31, 23, 59, 59, 49}, " <12-31-1999 23:59:59> x\r\n"},
      {{2026, 1, 2, 0, 0, 0, 0}, " <01-02-2026 00:00:00> x\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(door::logEntry("x", c.when), c.entry);
}

TEST(LogEntry, ControlBytesShowAsQuestionMarksSoAnEntryStaysOneLine) {
  const DateTime when{2006, 3, 7, 21, 5, 7, 60};
  const std::string prefix = " <03-07-2006 21:05:08> ";
  struct Case {
    std::string text, shown;
  };
  // The row with a NUL passes its length, 13, because a plain C string would end after "nul". CR
  // and LF are replaced one by one, so a line break in the text becomes two question marks.
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"two\r\nlines", "two??lines"},
      {std::string("nul\0tab\tbell\a", 13), "nul?tab?bell?"},
      {"\x1b[2J\x7f", "?[2J?"},
      {"\x80\xE9\xFF ok", "\x80\xE9\xFF ok"},  // the upper half is text of the PC character set
  };
  for (const Case& c : cases) EXPECT_EQ(door::logEntry(c.text, when), prefix + c.shown + "\r\n");
}

class LogFile : public testing::Test {
 protected:
  void SetUp() override { services::scripted::install(); }
  TempDir dir;
};

TEST_F(LogFile, EntriesAppendToTheFileWithTheMachinesTime) {
  services::scripted::setLocalTime({2006, 3, 7, 21, 5, 7, 60});
  door::LOGLINE("Quillboard opened, command: Local Mode");
  services::scripted::setLocalTime({2006, 3, 7, 23, 59, 59, 50});
  door::LOGLINE("");
  EXPECT_EQ(readFile("quilbord.log"),
            " <03-07-2006 21:05:08> Quillboard opened, command: Local Mode\r\n"
            " <03-07-2006 24:00:00> \r\n");
  door::LOGLINE("more");
  // The stamp with its blanks takes 23 bytes and the line end 2, so texts of 38, 0 and 4 bytes
  // give 63, 25 and 29.
  EXPECT_EQ(readFile("quilbord.log").size(), 63u + 25u + 29u);
}

TEST_F(LogFile, ExistingLogIsOnlyAppendedTo) {
  writeFile("quilbord.log", "older lines\r\n");
  services::scripted::setLocalTime({2006, 3, 7, 21, 5, 7, 0});
  door::LOGLINE("new");
  EXPECT_EQ(readFile("quilbord.log"), "older lines\r\n <03-07-2006 21:05:07> new\r\n");
}

TEST_F(LogFile, LogThatCannotBeOpenedIsFatal) {
  // A directory with the log's name makes the open fail whatever rights the test runs with.
  std::filesystem::create_directory("quilbord.log");
  EXPECT_EQ(fatalTextOf([] { door::LOGLINE("x"); }), "Path/File access error (quilbord.log)");
}

TEST_F(LogFile, AFatalReportIsLoggedAndALogThatFailsDoesNotHideIt) {
  services::scripted::setLocalTime({2006, 3, 7, 21, 5, 7, 0});
  const std::string report = fatalTextOf([] { base::fatalError("File not found", "qugrn.ans"); });
  EXPECT_EQ(report, "File not found (qugrn.ans)");
  door::logFatalReport(report);
  EXPECT_EQ(readFile("quilbord.log"), " <03-07-2006 21:05:07> Fatal error: File not found (qugrn.ans)\r\n");

  std::filesystem::remove("quilbord.log");
  std::filesystem::create_directory("quilbord.log");
  // An empty result means that no second fatal error was raised: logFatalReport swallows the
  // failure that is still fatal for LOGLINE on the next check.
  EXPECT_EQ(fatalTextOf([] { door::logFatalReport("Disk full (quilbord.qwb)"); }), "")
      << "the report to show is still the one being logged";
  EXPECT_EQ(fatalTextOf([] { door::LOGLINE("x"); }), "Path/File access error (quilbord.log)");
}

// Nodes log into one file at once: every entry must arrive whole, on its own line.
TEST_F(LogFile, EntriesOfConcurrentNodesNeverInterleave) {
  constexpr int kNodes = 8;
  constexpr int kEntries = 200;
  const std::string filler(300, '=');
  std::vector<pid_t> children;
  for (int i = 0; i < kNodes; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit on both paths. Returning or throwing would run the rest of
    // the test and the fixture's clean-up a second time, and could remove the directory while
    // other nodes still write.
    if (pid == 0) {
      try {
        for (int k = 0; k < kEntries; ++k) door::LOGLINE("node " + std::to_string(i) + " " + filler);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  // Every child is waited for before the file is read, otherwise entries could still be missing.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(readFile("quilbord.log"));
  std::string entry;
  int perNode[kNodes] = {};
  int lines = 0;
  while (std::getline(in, entry, '\n')) {
    ++lines;
    ASSERT_EQ(entry.substr(0, 23), " <12-23-2026 10:00:00> ");
    ASSERT_EQ(entry.back(), '\r');
    // getline removed the LF but not the CR, so the text is the entry without its 23 stamp bytes
    // and that last byte.
    const std::string body = entry.substr(23, entry.size() - 24);
    // The text starts with "node " and one digit, so this works for at most ten nodes.
    const int node = body[5] - '0';
    ASSERT_TRUE(node >= 0 && node < kNodes) << body;
    ASSERT_EQ(body, "node " + std::to_string(node) + " " + filler);
    ++perNode[node];
  }
  EXPECT_EQ(lines, kNodes * kEntries);
  for (int count : perNode) EXPECT_EQ(count, kEntries);
}

}  // namespace
