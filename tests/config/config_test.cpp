#include "config/config.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/fatalcatch.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

constexpr char kCfg[] = "quilbord.cfg";

const char* const kDefaults[10] = {
    "Welcome to Quillboard!", "Fine! Be that way!", "Enter your line:",
    "Is that what you want to save?", "[Slap A Key]", "Ya wanna add a line?",
    "qugrn.ans", "Saving...", "Done!", "78",
};

// The bytes of a file this system creates: each record's length and text at
// its offset, zeros between, nothing after the last text.
std::string createdImage() {
  std::string image;
  for (int n = 1; n <= 10; ++n) place(image, (n - 1) * 128, record(kDefaults[n - 1]));
  for (int n = 11; n <= 25; ++n) place(image, (n - 1) * 128, record("Unused # " + std::to_string(n)));
  return image;
}

std::string recordBytes(const std::string& image, int n) { return image.substr((n - 1) * 128, 128); }

class ConfigFile : public testing::Test {
 protected:
  TempDir dir;
  config::Settings settings;
};

TEST_F(ConfigFile, MissingFileIsCreatedWithDefaultsAndFillerIn3085Bytes) {
  config::LOADCONFIG(settings);
  const std::string image = readFile(kCfg);
  EXPECT_EQ(image.size(), 3085u);
  EXPECT_EQ(image, createdImage());
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(config::setting(settings, n), kDefaults[n - 1]) << "record " << n;
  EXPECT_EQ(settings.opening_line, "Welcome to Quillboard!");
  EXPECT_EQ(settings.line_length, "78");
}

TEST_F(ConfigFile, EmptyFirstRecordResetsEverythingAndOldTailsStay) {
  std::string image;
  place(image, 0, record(""));
  place(image, 128, record(std::string(100, 'X')));
  place(image, 9 * 128, record("sysop's own"));
  place(image, 24 * 128, record(std::string(60, 'Z')));
  writeFile(kCfg, image);

  config::LOADCONFIG(settings);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(config::setting(settings, n), kDefaults[n - 1]);
  const std::string after = readFile(kCfg);
  // Record 2 holds the default and, after it, what is left of the 100 X's.
  const std::string r2 = recordBytes(after, 2);
  EXPECT_EQ(r2.substr(0, 20), record("Fine! Be that way!"));
  EXPECT_EQ(r2.substr(20, 82), std::string(82, 'X'));
  // The file keeps its length: record 25's filler is shorter than what it held.
  EXPECT_EQ(after.size(), image.size());
  EXPECT_EQ(after.substr(24 * 128, 13), record("Unused # 25"));
  EXPECT_EQ(after.substr(24 * 128 + 13), std::string(49, 'Z'));
}

TEST_F(ConfigFile, ShortFileReadsMissingRecordsAsEmptyAndWritesNothing) {
  std::string image = record("Hello there");
  place(image, 128, record("Bye"));
  writeFile(kCfg, image);

  config::LOADCONFIG(settings);
  EXPECT_EQ(settings.opening_line, "Hello there");
  EXPECT_EQ(settings.exit_message, "Bye");
  for (int n = 3; n <= 10; ++n) EXPECT_EQ(config::setting(settings, n), "") << "record " << n;
  EXPECT_EQ(readFile(kCfg), image);
}

TEST_F(ConfigFile, TextCutOffByTheEndOfTheFileIsPaddedWithZeros) {
  std::string image = record("first");
  place(image, 2 * 128, record("abcdefghij").substr(0, 6));  // length 10, only 4 bytes there
  writeFile(kCfg, image);

  config::LOADCONFIG(settings);
  EXPECT_EQ(settings.enter_message_line, std::string("abcd\0\0\0\0\0\0", 10));
  EXPECT_EQ(readFile(kCfg), image);
}

TEST_F(ConfigFile, DamagedLengthWordIsABadRecordLength) {
  struct Case {
    const char* what;
    std::string lengthWord;
    const char* fatal;
  };
  const Case cases[] = {
      {"126 is the most a record holds", std::string("\x7E\x00", 2), ""},
      {"127 does not fit", std::string("\x7F\x00", 2), "Bad record length (quilbord.cfg)"},
      {"high byte set", std::string("\x05\x01", 2), "Bad record length (quilbord.cfg)"},
      {"all ones", "\xFF\xFF", "Bad record length (quilbord.cfg)"},
  };
  for (const Case& c : cases) {
    std::string image = record("first");
    place(image, 3 * 128, c.lengthWord + std::string(126, 'q'));
    writeFile(kCfg, image);
    EXPECT_EQ(fatalTextOf([&] { config::LOADCONFIG(settings); }), c.fatal) << c.what;
  }
}

TEST_F(ConfigFile, LongestTextFillsItsRecordAndOneMoreCannotBeStored) {
  config::LOADCONFIG(settings);
  const std::string longest(126, '#');
  settings.exit_message = longest;
  config::SAVECONFIG(settings);
  const std::string image = readFile(kCfg);
  EXPECT_EQ(recordBytes(image, 2), record(longest));
  settings = {};
  config::LOADCONFIG(settings);
  EXPECT_EQ(settings.exit_message, longest);

  // A save is all or nothing: one text too long and no record changes.
  for (int n = 1; n <= 10; ++n) config::setting(settings, n) = "new " + std::to_string(n);
  settings.save_that_message = std::string(127, '#');
  EXPECT_EQ(fatalTextOf([&] { config::SAVECONFIG(settings); }), "Bad record length (quilbord.cfg)");
  EXPECT_EQ(readFile(kCfg), image);
}

TEST_F(ConfigFile, SavingAShorterTextLeavesTheOldTailButReadsOnlyTheNewText) {
  config::LOADCONFIG(settings);
  settings.save_that_message = "Keep?";
  settings.line_length = "-40x";  // the file stores any text unchanged
  config::SAVECONFIG(settings);
  const std::string image = readFile(kCfg);
  EXPECT_EQ(image.substr(3 * 128, 7 + 25),
            record("Keep?") + std::string("that what you want to save?").substr(2));
  EXPECT_EQ(image.size(), 3085u);
  settings = {};
  config::LOADCONFIG(settings);
  EXPECT_EQ(settings.save_that_message, "Keep?");
  EXPECT_EQ(settings.line_length, "-40x");
  EXPECT_EQ(settings.pause_string, "[Slap A Key]");
}

TEST_F(ConfigFile, EmptyOpeningLineSavedMakesTheNextLoadStartAfresh) {
  config::LOADCONFIG(settings);
  settings.opening_line = "";
  settings.done_message = "All set";
  config::SAVECONFIG(settings);
  config::LOADCONFIG(settings);
  EXPECT_EQ(settings.done_message, "Done!");
  // Only the end of the longer "All set" is left behind "Done!".
  std::string expected = createdImage();
  place(expected, 8 * 128 + 7, "et");
  EXPECT_EQ(readFile(kCfg), expected);
}

// Runs f in a child without the rights of root (when the tests run as root,
// as CI does, nothing would be denied), returning what the child reported:
// the fatal text, or "" when f completed.
template <typename F>
std::string asUnprivileged(F f) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    std::string text = fatalTextOf(f);
    if (::write(pipefd[1], text.data(), text.size()) < 0) _exit(4);
    _exit(0);
  }
  ::close(pipefd[1]);
  std::string got;
  char buf[256];
  ssize_t r;
  while ((r = ::read(pipefd[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(r));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return got;
}

TEST_F(ConfigFile, ReadOnlyFileStillLoadsButCannotBeSaved) {
  config::LOADCONFIG(settings);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(kCfg, 0444);
  EXPECT_EQ(asUnprivileged([&] {
              config::Settings read;
              config::LOADCONFIG(read);
              if (read.opening_line != "Welcome to Quillboard!") throw base::FatalReport{"wrong text"};
            }),
            "");
  EXPECT_EQ(asUnprivileged([&] {
              config::LOADCONFIG(settings);
              config::SAVECONFIG(settings);
            }),
            "Path/File access error (quilbord.cfg)");
}

// A save reads the records it writes back around the settings, so it needs
// read access as a load does.
TEST_F(ConfigFile, WriteOnlyFileCanBeNeitherLoadedNorSaved) {
  config::LOADCONFIG(settings);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(kCfg, 0222);
  const std::string before = readFile(kCfg);
  EXPECT_EQ(asUnprivileged([&] { config::SAVECONFIG(settings); }), "Path/File access error (quilbord.cfg)");
  EXPECT_EQ(asUnprivileged([&] { config::LOADCONFIG(settings); }), "Path/File access error (quilbord.cfg)");
  EXPECT_EQ(readFile(kCfg), before);
}

TEST_F(ConfigFile, NoFileInAReadOnlyDirectoryIsPermissionDenied) {
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(asUnprivileged([&] { config::LOADCONFIG(settings); }), "Permission denied (quilbord.cfg)");
}

TEST_F(ConfigFile, ADirectoryInPlaceOfTheFileIsAnAccessError) {
  std::filesystem::create_directory(kCfg);
  EXPECT_EQ(fatalTextOf([&] { config::LOADCONFIG(settings); }), "Path/File access error (quilbord.cfg)");
}

// A FIFO would block the open or the reads, a device feed the reader without
// end: every kind that is not a regular file is refused at once, by name.
TEST_F(ConfigFile, AFileThatIsNotARegularFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    void (*make)();
  };
  const Case cases[] = {
      {"fifo", [] { ASSERT_EQ(::mkfifo(kCfg, 0666), 0); }},
      {"link to a device", [] { std::filesystem::create_symlink("/dev/zero", kCfg); }},
      {"socket", [] {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::strcpy(a.sun_path, kCfg);
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         ::close(s);  // the socket file stays
       }},
      {"directory", [] { std::filesystem::create_directory(kCfg); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(kCfg);
    c.make();
    EXPECT_EQ(fatalTextOf([&] { config::LOADCONFIG(settings); }), "Path/File access error (quilbord.cfg)") << c.what;
    EXPECT_EQ(fatalTextOf([&] { config::SAVECONFIG(settings); }), "Path/File access error (quilbord.cfg)") << c.what;
  }
}

// Sysops link one shared settings file into several door directories.
TEST_F(ConfigFile, ALinkToARegularFileIsFollowed) {
  std::filesystem::create_directory("shared");
  std::filesystem::create_symlink("shared/quilbord.cfg", kCfg);  // dangling: created through it
  config::LOADCONFIG(settings);
  settings.done_message = "Linked";
  config::SAVECONFIG(settings);
  EXPECT_TRUE(std::filesystem::is_symlink(kCfg));
  EXPECT_EQ(recordBytes(readFile("shared/quilbord.cfg"), 9).substr(0, 8), record("Linked"));
}

}  // namespace
