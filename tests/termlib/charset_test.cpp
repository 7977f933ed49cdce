// The caller's character set at the start of a call: the question to an ANSI
// terminal and what its answer decides, the line's setting, the keys typed
// meanwhile, and a code page 437 caller's bytes unchanged.
#include <gtest/gtest.h>

#include <string>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/callerinput.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;
using services::Charset;

// What the door asks (CR, U+2934, the position request) and how it blanks it.
const std::string kQuestion = "\r\xE2\xA4\xB4\x1b[6n";
const std::string kBlanked = "\r   \r";
const std::string kUtf8Answer = "\x1b[1;2R";
const std::string kCp437Answer = "\x1b[1;4R";

class Charsets : public StartedLibrary {
 protected:
  // DOORSTART as the door calls it, keeping what it sent.
  void startKeeping() {
    lib = termlib::Library{};
    termlib::DOORSTART(lib, setup);
  }
  // Every key the caller's side has for the readers now, in order.
  std::string keysNow() {
    std::string keys;
    for (std::string k; !(k = termlib::GETKEY(lib)).empty();) keys += k;
    return keys;
  }
  // A few screens of the door's, every kind of byte in them.
  void sendSomeScreens() {
    termlib::SENDTEXT(lib, "\x1b[1;31m\xC9\xCD\xBB caf\x82 \xDB\xB0\x07\x01\r\n");
    termlib::SENDLINE(lib, "plain");
    termlib::BACKSPACES(lib, 2);
  }
};

TEST_F(Charsets, AnAnsiTerminalThatMovesOneColumnSpeaksUtf8) {
  scripted::callerBytes(kUtf8Answer);
  startKeeping();
  EXPECT_TRUE(lib.callerUtf8);
  EXPECT_EQ(scripted::sent().substr(0, kQuestion.size() + kBlanked.size()), kQuestion + kBlanked);
  EXPECT_EQ(scripted::sent().substr(kQuestion.size() + kBlanked.size(), 8), "\x1b[0m\x1b[2J")
      << "the first screen's clear follows";
  EXPECT_EQ(keysNow(), "") << "the answer is no key";
}

// A code page 437 terminal (or a UTF-8 one behind a BBS that translates)
// shows three glyphs; one that never answers is taken the same way. Either
// gets, after the question, byte for byte what a caller gets whose line says
// code page 437 and who is never asked.
TEST_F(Charsets, ACodePage437TerminalAndOneThatNeverAnswersGetTodaysBytes) {
  scripted::setCharset(Charset::cp437);
  startKeeping();
  sendSomeScreens();
  const std::string today = scripted::sent();
  EXPECT_EQ(today.find("\x1b[6n"), std::string::npos) << "a line that says code page 437 is not asked";
  EXPECT_FALSE(lib.callerUtf8);

  for (const std::string& answer : {kCp437Answer, std::string()}) {
    SCOPED_TRACE(answer.empty() ? "no answer" : "column 4");
    scripted::install();
    if (!answer.empty()) scripted::callerBytes(answer, scripted::now() + 2);
    const int32_t before = scripted::now();
    startKeeping();
    EXPECT_FALSE(lib.callerUtf8);
    EXPECT_LE(scripted::now() - before, 5) << "at most 4 tick changes (220 ms) and the start-up's own";
    sendSomeScreens();
    EXPECT_EQ(scripted::sent(), kQuestion + kBlanked + today);
    EXPECT_EQ(keysNow(), "");
  }
}

TEST_F(Charsets, OnlyAnAnsiTerminalIsAskedAndTheLinesSettingDecidesFirst) {
  const struct {
    const char* what;
    Emulation emulation;
    Charset setting;
    bool asked, utf8;
  } cases[] = {
      {"ANSI, automatic", Emulation::ansi, Charset::automatic, true, true},
      {"ANSI, UTF-8 set", Emulation::ansi, Charset::utf8, false, true},
      {"ANSI, code page 437 set", Emulation::ansi, Charset::cp437, false, false},
      {"ASCII, automatic", Emulation::ascii, Charset::automatic, false, false},
      {"ASCII, UTF-8 set", Emulation::ascii, Charset::utf8, false, true},
      {"AVATAR, automatic", Emulation::avatar, Charset::automatic, false, false},
      {"AVATAR, UTF-8 set: its codes carry code page 437", Emulation::avatar, Charset::utf8, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scripted::install();
    scripted::setCharset(c.setting);
    scripted::callerBytes(kUtf8Answer);  // what a UTF-8 terminal would answer
    setup.emulation = c.emulation;
    startKeeping();
    EXPECT_EQ(scripted::sent().find("\x1b[6n") != std::string::npos, c.asked);
    EXPECT_EQ(lib.callerUtf8, c.utf8);
  }
}

TEST_F(Charsets, LocalModeAsksNobody) {
  scripted::callerBytes(kUtf8Answer);
  setup.caller = false;
  setup.port = 0;
  startKeeping();
  EXPECT_FALSE(lib.callerUtf8);
  EXPECT_EQ(scripted::sent(), "");
}

// Keys typed before, around and right after the answer reach the readers in
// order; the answer never does, not even split across two reads.
TEST_F(Charsets, KeysTypedAheadAreKeptInOrderAndTheAnswerTakenOut) {
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"letters", "y", "N\r"},
      {"a cursor key and an Escape right before the answer", "\x1b[A\x1b", "q"},
      {"what looks like the start of an answer", "\x1b[12;", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scripted::install();
    scripted::callerBytes(c.before + kUtf8Answer.substr(0, 4));
    scripted::callerBytes(kUtf8Answer.substr(4) + c.after, scripted::now() + 1);
    startKeeping();
    EXPECT_TRUE(lib.callerUtf8);
    EXPECT_EQ(keysNow(), c.before + c.after);
  }
}

// An answer that comes after the door stopped waiting for it is still taken
// out of the keys: it never reaches a prompt.
TEST_F(Charsets, ALateAnswerNeverReachesAPrompt) {
  const int32_t at = scripted::now();
  scripted::callerBytes("a", at + 8);
  scripted::callerBytes(kUtf8Answer, at + 10);
  scripted::callerBytes("b", at + 12);
  startKeeping();
  EXPECT_FALSE(lib.callerUtf8) << "too late to count";
  std::string keys;
  while (keys.size() < 2) keys += termlib::WAITKEY(lib);
  EXPECT_EQ(keys, "ab");
}

// While a late answer is still looked for, an Escape the caller types waits
// a tick or two for what follows it, then counts as the key it is.
TEST_F(Charsets, ALoneEscapeWhileTheAnswerIsLookedForIsStillAKey) {
  startKeeping();
  scripted::callerBytes("\x1b");
  const int32_t typed = scripted::now();
  EXPECT_EQ(termlib::WAITKEY(lib), "\x1b");
  EXPECT_LE(scripted::now() - typed, 3);
  scripted::callerBytes("\x1b[");
  EXPECT_EQ(termlib::WAITKEY(lib), "\x1b");
  EXPECT_EQ(termlib::WAITKEY(lib), "[");
}

// A caller who pastes more than start-up keeps: the door stops waiting, the
// rest waits on the line, and every byte still arrives in order, the answer
// after them taken out.
TEST_F(Charsets, AFloodDuringTheQuestionLosesNoKey) {
  std::string flood;
  for (size_t i = 0; i < termlib::kTypeAhead + 900; ++i) flood += static_cast<char>('a' + i % 26);
  scripted::callerBytes(flood + kUtf8Answer + "!");
  startKeeping();
  EXPECT_FALSE(lib.callerUtf8) << "the answer came after what start-up keeps";
  EXPECT_EQ(keysNow(), flood + "!");
}

}  // namespace
