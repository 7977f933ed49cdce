// The texts of the fatal report for failed file operations.
#include "base/fatal.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/tempdir.h"

using namespace testsupport;

namespace {

TEST(FileErrorText, TellsAMissingFileFromAMissingDirectory) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  writeFile("plain.txt", "x");
  struct Case {
    std::string path;
    const char* text;
  };
  // A missing file and a missing directory both fail with ENOENT, so the error number alone can't
  // separate "sub/missing.txt" from "nodir/missing.txt"; the text also depends on the path. A
  // plain file used as a directory fails with ENOTDIR instead, yet must read the same as a missing
  // directory.
  const Case cases[] = {
      {"missing.txt", "File not found"},
      {"sub/missing.txt", "File not found"},
      {"nodir/missing.txt", "Path not found"},
      {"sub/nodir/missing.txt", "Path not found"},
      {"plain.txt/missing.txt", "Path not found"},  // a file where a directory should be
      {(dir.path() / "nodir" / "x").string(), "Path not found"},
      {(dir.path() / "missing").string(), "File not found"},
  };
  for (const Case& c : cases) {
    errno = 0;
    const int fd = ::open(c.path.c_str(), O_RDONLY);
    // An open that succeeds leaves no error number to describe, so the test stops here rather than
    // compare a meaningless text.
    ASSERT_LT(fd, 0) << c.path;
    EXPECT_EQ(base::fileErrorText(errno, c.path), c.text) << c.path;
  }
}

// The name is "x" throughout, so the error number alone makes the texts differ.
TEST(FileErrorText, NamesTheCommonFailures) {
  EXPECT_EQ(base::fileErrorText(EACCES, "x"), "Permission denied");
  EXPECT_EQ(base::fileErrorText(ENOSPC, "x"), "Disk full");
  EXPECT_EQ(base::fileErrorText(EMFILE, "x"), "Too many files");
  EXPECT_EQ(base::fileErrorText(EIO, "x"), "Device I/O error");
  EXPECT_EQ(base::fileErrorText(ENAMETOOLONG, "x"), "Bad file name");
  EXPECT_EQ(base::fileErrorText(ENOMEDIUM, "x"), "Disk not ready");
  EXPECT_EQ(base::fileErrorText(EMEDIUMTYPE, "x"), "Disk-media error");
  EXPECT_EQ(base::fileErrorText(ENOLCK, "x"), "File system does not support locking");
}

TEST(FatalText, NamesTheFileWithItsControlBytesShownAsQuestionMarks) {
  struct Case {
    std::string file;
    const char* report;
  };
  // An empty name leaves out the parentheses too. Each control byte becomes one question mark, DEL
  // included, while the printable rest of an escape sequence stays: ESC "[2J" shows as "?[2J", and
  // CR LF as two marks.
  const Case cases[] = {
      {"", "File not found"},
      {"qugrn.ans", "File not found (qugrn.ans)"},
      // A picture's name typed in quconf, or a drop file's path, with escape codes in it.
      {"\x1b[2J\x1b]0;owned\x07.ans", "File not found (?[2J?]0;owned?.ans)"},
      {"line\r\nbreak\x7f", "File not found (line??break?)"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::fatalText("File not found", c.file), c.report) << c.report;
}

}  // namespace
