/*
 * Runs the sysop's chat against scripted keys and a scripted clock, then checks what the caller
 * was sent, the local screen, the call's clock and how the call ends. A test schedules its input
 * first and then calls SYSOPCHAT, which works through it in one go, so each script needs something
 * that ends the chat: the sysop's Escape, a hang-up, a lost carrier or the time limit. The sysop
 * and caller helpers share one tick counter, so the order of their calls is the order of the keys.
 */
#include <gtest/gtest.h>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/chat.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/status.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

// Back, a blank over the character, and back again, leaving the cursor on the emptied cell.
const std::string kErase = "\b \b";
const std::string kSysop = "<S>", kCaller = "<C>";  // the colour codes, made visible

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Chat : public StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    setup.sysopChatColour = kSysop;
    setup.callerChatColour = kCaller;
    start();
    at = scripted::now() + 5;  // after the chat has discarded what was waiting
  }

  // Keys come one tick apart, in the order the test adds them.
  void sysop(const std::string& text) {
    // Going through unsigned char keeps bytes from 128 up positive; a negative code means an
    // extended key.
    for (unsigned char c : text) scripted::key(static_cast<int16_t>(c), false, at++);
  }
  void caller(const std::string& text) {
    for (char c : text) scripted::callerBytes(std::string(1, c), at++);
  }

  // What the chat sent between its opening and its closing notice.
  std::string typing() const {
    const std::string& sent = scripted::sent();
    const std::string opening =
        setup.chatEntered + kCrLf + setup.chatGreeting + kCrLf;
    const size_t begin = sent.find(opening);
    const size_t end = sent.rfind(setup.chatEnded + kCrLf);
    // A text of its own, so that a chat without its closing notice is not taken for one in which
    // nothing was typed.
    if (begin == std::string::npos || end == std::string::npos) return "<no chat>";
    return sent.substr(begin + opening.size(), end - begin - opening.size());
  }

  // The first row of the local screen that starts with text.
  int rowStarting(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (scripted::row(r).compare(0, text.size(), text) == 0) return r;
    return 0;
  }

  int32_t at = 0;
};

TEST_F(Chat, BothSidesAreShownEachAfterItsColourCode) {
  sysop("hi");
  caller("yo");
  sysop("x\x1b");
  termlib::SYSOPCHAT(lib);
  // The code goes out when the typing side changes, not for each key, so "hi" has one <S> and the
  // Escape after "x" adds none.
  EXPECT_EQ(typing(), kSysop + "hi" + kCaller + "yo" + kSysop + "x");
  EXPECT_FALSE(lib.chatRunning);
}

TEST_F(Chat, WhatWasWaitingBeforeTheChatIsDiscarded) {
  scripted::callerBytes("old");
  scripted::keys("old");
  sysop("\x1b");
  termlib::SYSOPCHAT(lib);
  // The Escape is the sysop's first key, so it brings out the colour code although it shows
  // nothing itself.
  EXPECT_EQ(typing(), kSysop);
}

TEST_F(Chat, KeysOfBothSidesInOnePassAreBothShown) {
  // Both keys are due at the same tick, and at moves on only afterwards.
  scripted::keys("s", at);
  scripted::callerBytes("c", at);
  ++at;
  sysop("\x1b");
  termlib::SYSOPCHAT(lib);
  EXPECT_EQ(typing(), kSysop + "s" + kCaller + "c" + kSysop);
}

TEST_F(Chat, OnlyTheSysopsEscapeEndsTheChat) {
  // The literal is split because "\x1bb" would be read as one longer hex escape.
  caller("a\x1b" "b");
  sysop("\x1b");
  termlib::SYSOPCHAT(lib);
  EXPECT_EQ(typing(), kCaller + "ab" + kSysop);
}

struct ChatCase {
  const char* name;
  std::string typed;  // by the sysop, before the Escape that ends the chat
  std::string shown;  // after the sysop's colour code
};

TEST_F(Chat, EditsAndWrapsTheSharedLine) {
  const std::string a69(69, 'a'), a75(75, 'a'), a80(80, 'a'), b9(9, 'b'), c78(78, 'c');
  // In the first wrap, 69 + 1 + 9 makes 79 characters and "c" is the 80th: nine b's are erased and
  // sent again on the new line before it. In the second, the count restarts after 80 a's, so the
  // blank is character 1, the c's end at 79 and "d" wraps all 78. A blank that falls on 80 is
  // replaced by the line end.
  const ChatCase cases[] = {
      {"Backspace and DEL at the start of a line send nothing", "\b\x7fx\b", "x" + kErase},
      {"Enter starts a new line", a75 + "\r" + "bb", a75 + kCrLf + "bb"},
      {"a local extended key is ignored", std::string("\0", 1) + "z", "z"},
      {"at 80 with a blank at 70 the word moves down", a69 + " " + b9 + "c",
       a69 + " " + b9 + times(9, kErase) + kCrLf + b9 + "c"},
      {"at 80 without a blank the line runs on, and starts again from empty",
       a80 + " " + c78 + "d", a80 + " " + c78 + times(78, kErase) + kCrLf + c78 + "d"},
      {"a blank as the 80th character ends the line", a69 + "bbbbbbbbbb" + " " + "x",
       a69 + "bbbbbbbbbb" + kCrLf + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty record of what was sent, as typing() cuts from the first opening to
    // the last closing notice and would otherwise span earlier chats.
    scripted::install();
    SetUp();
    if (c.typed[0] == '\0') {  // the extended key: NUL + scan code from the keyboard
      scripted::key(-59, false, at++);
      sysop(c.typed.substr(1));
    } else {
      sysop(c.typed);
    }
    sysop("\x1b");
    termlib::SYSOPCHAT(lib);
    EXPECT_EQ(typing(), kSysop + c.shown);
  }
}

TEST_F(Chat, TheWrappedWordContinuesOnTheNextRowOfTheLocalScreen) {
  setup.sysopChatColour = setup.callerChatColour = "";
  start();
  at = scripted::now() + 5;
  sysop(std::string(69, 'a') + " " + std::string(9, 'b') + "c\x1b");
  termlib::SYSOPCHAT(lib);
  const int r = rowStarting(std::string(69, 'a'));
  ASSERT_GT(r, 0);
  // All 80 columns are checked: 69 a's, the blank, the nine erased places and the last column,
  // which "c" must not have reached.
  EXPECT_EQ(scripted::row(r), std::string(69, 'a') + std::string(11, ' '));
  EXPECT_EQ(scripted::row(r + 1).substr(0, 11), "bbbbbbbbbc ");
}

TEST_F(Chat, TimeKeysDoNothingWhileTheClockIsPaused) {
  const int32_t startTick = lib.callStartTick;
  scripted::altKey(130, at++);
  scripted::altKey(131, at++);
  sysop("\x1b");
  termlib::SYSOPCHAT(lib);
  EXPECT_EQ(lib.callStartTick, startTick);
  EXPECT_FALSE(lib.clockPaused);
}

TEST_F(Chat, AltHStillHangsUp) {
  scripted::altKey(35, at++);
  EXPECT_EQ(exitCodeOf([&] { termlib::SYSOPCHAT(lib); }), 0);
  EXPECT_EQ(scripted::dtrChanges(), (std::vector<bool>{false, true}));
}

TEST_F(Chat, CarrierLossEndsTheCallDuringAChat) {
  caller("hel");
  // No Escape is scripted, so only the lost carrier can end this chat.
  scripted::dropCarrier(at + 100);
  EXPECT_EQ(exitCodeOf([&] { termlib::SYSOPCHAT(lib); }), 0);
  EXPECT_FALSE(contains(scripted::sent(), setup.chatEnded));
  EXPECT_TRUE(contains(scripted::row(25), setup.returningToBbs));
}

TEST_F(Chat, TheCallersMinutesDoNotRunDownWhileChatting) {
  // A minute is 1092 ticks, so this chat lasts about five; had the clock run on, some 25 of the 30
  // minutes would be left.
  scripted::key(27, false, scripted::now() + 5 * 1092);
  termlib::SYSOPCHAT(lib);
  EXPECT_EQ(lib.timeLimit - termlib::elapsedTicks(lib), 30 * 1092);
}

// Nobody types: the tick still runs, so the time limit ends the call inside
// the chat, not only once someone types or the chat is over.
TEST_F(Chat, ASilentChatEndsTheCallWhenTheTimeIsUp) {
  setup.minutes = 1;
  start();
  const int32_t limit = lib.callStartTick + lib.timeLimit;
  // The Escape ten minutes past the limit ends the chat should the limit fail to, and the closing
  // notice would then show it.
  scripted::key(27, false, limit + 10 * 1092);
  EXPECT_EQ(exitCodeOf([&] { termlib::SYSOPCHAT(lib); }), 0);
  EXPECT_TRUE(contains(scripted::sent(), setup.timeUpNotice));
  EXPECT_FALSE(contains(scripted::sent(), setup.chatEnded));
  EXPECT_LT(scripted::now(), limit + 2 * 18 + 54 + 55);
}

TEST_F(Chat, TheChatRestartsTheIdleTimerWhenItEnds) {
  // A unit is 18 ticks. At the "k", silence counted from begin would be 280 units, or 160 with the
  // chat left out; counted from the chat's end it is 80, no more than went by before Alt-C.
  const int32_t begin = scripted::now();
  scripted::altKey(46, begin + 80 * 18);             // Alt-C after 80 silent units
  scripted::key(27, false, begin + 200 * 18);        // a long chat
  scripted::callerBytes("k", begin + 280 * 18);      // 80 units after it
  EXPECT_EQ(exitCodeOf([&] { termlib::IDLEWAIT(lib); }), -1);
  EXPECT_FALSE(contains(scripted::sent(), setup.inactivityWarning));
}

}  // namespace
