/*
 * Runs the door's main flow against scripted services: prepareCall reads the drop file and builds
 * the library's set-up, logCallStart writes the first log entries, and runCall carries the call to
 * its end. The fixture makes a temporary directory the current one, because the drop files, the
 * log and the data files are opened by relative names. Keys and a lost carrier are scripted before
 * the run, and the results are read back from the log, the screen and the exit code.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "door/callsetup.h"
#include "door/callstate.h"
#include "door/mainflow.h"
#include "door/oneliners.h"
#include "door/product.h"
#include "support/scripted.h"
#include "termlib/library.h"
#include "termlib/startup.h"

namespace {

namespace fs = std::filesystem;

class MainFlow : public testing::Test {
 protected:
  termlib::Library lib;  // the call's library
  door::CallState call;
  void SetUp() override {
    oldDir = fs::current_path();
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // created.
    char pattern[] = "/tmp/quill-mainflow-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::current_path(dir);
    services::scripted::install();
  }
  void TearDown() override {
    // The old directory is restored before the removal, so the process is not left in a directory
    // that no longer exists.
    fs::current_path(oldDir);
    fs::remove_all(dir);
  }

  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // A missing log reads as an empty string, so a test that cares about the difference checks for
  // the file itself.
  static std::string log() {
    std::ifstream in("quilbord.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The texts of the log's entries, without their time stamps.
  static std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    const std::string all = log();
    size_t at = 0;
    while (at < all.size()) {
      const size_t end = all.find("\r\n", at);
      const std::string line = all.substr(at, end - at);
      // The stamp ends in the first "> " of the line, and the text begins two characters later. A
      // line without a stamp is kept whole, so it shows up in the comparison instead of vanishing.
      const size_t stamp = line.find("> ");
      texts.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return texts;
  }

  // Returns -1 when the body comes back normally, so an expected 0 also proves that the program
  // was ended and did not just return.
  static int exitCodeOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const services::ProgramExit& end) {
      return end.code;
    }
    return -1;
  }

  fs::path oldDir, dir;
};

const std::string kDoorSys =
    "COM1:\r\n2400\r\n8\r\n1\r\n2400\r\nY\r\nY\r\nY\r\nY\r\nJOHN SMITH\r\nCITY\r\n1\r\n2\r\n"
    "PW\r\n110\r\n1\r\n1\r\n1\r\n57\r\nGR\r\n";

TEST_F(MainFlow, StartOfTheCallIsLoggedAndTheTablesCompleted) {
  const struct {
    std::vector<std::string> arguments;
    std::string command, user, greeted;
  } cases[] = {
      {{}, "Local Mode", "Local User", "Unknown"},
      {{"/LOCAL"}, "", "Unknown", "Unknown"},
      {{"door.sys", "/local"}, "", "Unknown", "Unknown"},
      {{"DOOR.SYS"}, "", "John Smith", "John Smith"},
  };
  write("DOOR.SYS", kDoorSys);
  for (const auto& c : cases) {
    // Removed for each case, so the log afterwards holds just the two entries of this call.
    fs::remove("quilbord.log");
    call = door::CallState{};
    const termlib::CallSetup setup = door::prepareCall(call, c.arguments);
    EXPECT_FALSE(fs::exists("quilbord.log")) << "not before the line is open";
    door::logCallStart(call, setup);
    const std::vector<std::string> want = {"Quillboard opened, command: " + c.command, "User Name: " + c.user};
    EXPECT_EQ(logTexts(), want) << c.user;
    EXPECT_EQ(setup.callerName, c.user);
    // The greeting and the logged name can differ: without arguments the log says Local User,
    // while the greeting still uses the Unknown from the drop file defaults.
    EXPECT_EQ(setup.chatGreeting, "\r\nHello " + c.greeted + ", this is the Sysop.\r\n");
    EXPECT_EQ(setup.statusTitle, std::string(32, ' ') + "Quillboard v1.0");
    EXPECT_EQ(setup.statusColour, 28);
    EXPECT_TRUE(setup.releaseTimeSlices);
    EXPECT_EQ(door::product.RELEASEYEAR, "2006");
  }
  EXPECT_TRUE(services::scripted::sent().empty()) << "nothing reaches the caller before start-up";
}

// Where the caller is reaches the services right after the drop file: the
// line a DOOR32.SYS names, standard input and output for a port 0 (a drop
// file always means a caller), the port for any other; only the sysop's own
// run says it is started by hand.
TEST_F(MainFlow, WhereTheCallerIsReachesTheServicesRightAfterTheDropFile) {
  write("door32.sys", "2\r\n5\r\n38400\r\nMagickaBBS\r\n3\r\nAnn Caller\r\nann\r\n10\r\n60\r\n1\r\n2\r\n");
  write("DOOR.SYS", kDoorSys);
  // The same file with its first five characters changed, so the port number is the one difference
  // between the two DOOR.SYS rows.
  std::string portZero = kDoorSys;
  portZero.replace(0, 5, "COM0:");
  fs::create_directory("node0");
  write("node0/DOOR.SYS", portZero);
  const struct {
    std::vector<std::string> arguments;
    bool handed;
    int32_t handle;
    bool byHand;
    int16_t libraryPort;
  } cases[] = {
      {{"door32.sys"}, true, 5, false, 1},
      {{"DOOR.SYS"}, false, -1, false, 1},  // the port decides
      {{"node0/DOOR.SYS"}, true, -1, false, 1},  // standard input and output, opened as a port
      {{}, false, -1, true, 0},
      {{"node0/DOOR.SYS", "/LOCAL"}, false, -1, true, 0},
  };
  for (const auto& c : cases) {
    const std::string what = c.arguments.empty() ? "no arguments" : c.arguments.back();
    // A fresh install forgets the line handed over by the previous row; without it, a row that
    // expects none would see the old one.
    services::scripted::install();
    call = door::CallState{};
    const termlib::CallSetup setup = door::prepareCall(call, c.arguments);
    EXPECT_EQ(door::hasCaller(call), !c.byHand) << what;
    EXPECT_EQ(setup.caller, !c.byHand) << what;
    EXPECT_EQ(services::scripted::callerExpected(), std::optional<bool>(!c.byHand)) << what;
    // Port 0 of node0/DOOR.SYS becomes library port 1, since its caller is reached through the
    // handed line; only the rows without a caller keep 0.
    EXPECT_EQ(setup.port, c.libraryPort) << what;
    const auto& handed = services::scripted::handedLine();
    ASSERT_EQ(handed.has_value(), c.handed) << what;
    if (!handed) continue;
    EXPECT_EQ(handed->handle, c.handle) << what;
    EXPECT_FALSE(handed->serial) << what;
    // Handle -1 is standard input and output, where no telnet is expected; handle 5 comes from the
    // DOOR32.SYS row.
    EXPECT_EQ(handed->telnet, c.handle >= 0) << what;
  }
}

// The caller hung up before the door started: the library sees it as it
// opens the line, and the call ends as a lost carrier (its notice, about a
// second, code 0) before anything is logged or a data file is made.
TEST_F(MainFlow, ACallerGoneBeforeTheStartEndsTheCallWithNothingWritten) {
  write("DOOR.SYS", kDoorSys);
  // The picture is there to be shown, so its absence from the sent text proves that the call ended
  // before the wall.
  write("qugrn.ans", "picture\r\n");
  services::scripted::dropCarrier();
  const termlib::CallSetup setup = door::prepareCall(call, {"DOOR.SYS"});
  const int32_t before = services::scripted::now();
  EXPECT_EQ(exitCodeOf([&] { door::runCall(lib, call, setup); }), 0);
  EXPECT_GE(services::scripted::now() - before, 18) << "the lost-carrier pause";
  EXPECT_LT(services::scripted::now() - before, 40);
  for (const char* file : {"quilbord.log", "quilbord.cfg", "quilbord.qwb"})
    EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_EQ(services::scripted::sent().find("picture"), std::string::npos) << "no wall";
}

TEST_F(MainFlow, AMissingDropFileEndsWithCodeZeroAndLogsNothing) {
  EXPECT_EQ(exitCodeOf([&] { door::prepareCall(call, {"/bbs/node9/door.sys"}); }), 0);
  EXPECT_EQ(services::scripted::consoleOutput(),
            "\f\r\nERROR: /bbs/node9/door.sys not found or BBS type not recognized.\r\n");
  EXPECT_FALSE(fs::exists("quilbord.log"));
}

TEST_F(MainFlow, ADeclinedWallEndsAtTheFinalScreenAndReturnsToTheBbs) {
  write("qugrn.ans", "\x1b[32mgreen frame\r\n\x1a");
  const termlib::CallSetup setup = door::prepareCall(call, {});
  services::scripted::keys("N\r");  // no line to add
  // This key is timed for later because keys queued now could be taken by an earlier prompt, and
  // the final screen would then have nothing to wait for.
  services::scripted::keys("x", services::scripted::now() + 2000);  // at the final screen
  EXPECT_EQ(exitCodeOf([&] { door::runCall(lib, call, setup); }), 0);

  // A first call: the data file is opened twice, as it is created on the way.
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "Quillboard opened, command: Local Mode", "User Name: Local User",
                            "Debug: Opened Quillboard Data File", "Debug: Opened Quillboard Data File",
                            "Debug: Displayed ANSi", "User entered no line.",
                            "Debug: Program ended. Returned to BBS."}));
}

TEST_F(MainFlow, FinalScreenShowsThePromptInLightRedAndWaitsForAKey) {
  const termlib::CallSetup setup = door::prepareCall(call, {});
  config::Settings settings;
  config::LOADCONFIG(settings);
  // The library has to be started from the set-up before the final screen can draw and wait for a
  // key; the settings are loaded separately and passed in.
  termlib::DOORSTART(lib, setup);
  // The key arrives 5000 clock units from now, so a screen that returned sooner would fail the
  // elapsed time check.
  services::scripted::keys("q", services::scripted::now() + 5000);
  const int32_t before = services::scripted::now();
  door::FINALSCREEN(lib, settings);
  EXPECT_GE(services::scripted::now() - before, 5000) << "it waited for the key";
  EXPECT_EQ(services::scripted::row(1).substr(0, 12), "[Slap A Key]");
  // Attribute 12 is light red on black: 4 for red plus 8 for the bright bit.
  EXPECT_EQ(services::scripted::attr(1, 1), 12);
}

}  // namespace
