#include <gtest/gtest.h>

#include "services/machine.h"
#include "services/offline_machine.h"
#include "services/services.h"
#include "support/scripted.h"

using namespace services;

namespace {

struct TextToLongCase {
  const char* text;
  int32_t value;
};

TEST(TextToLong, ReadsDecimalHexAndNothing) {
  const TextToLongCase cases[] = {
      {" -123x", -123}, {"&H1F", 31}, {"&h1f", 31}, {"", 0}, {"abc", 0},
      {"   42", 42},    {"4294967297", 1},  // wraps modulo 2^32
      {"-", 0},         {"12 34", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(TEXTTOLONG(c.text), c.value) << '"' << c.text << '"';
}


class ScriptedServices : public testing::Test {
 protected:
  void SetUp() override { scripted::install(); }
};

TEST_F(ScriptedServices, NoPortOpenSendsNothingAndReportsCarrierPresent) {
  COMOPEN(0, 8, 0, 1, 0, 2);
  COMSEND("hello");
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(COMWAITING(), 0);
  EXPECT_EQ(COMREAD(), 0);
  EXPECT_EQ(COMNOCARRIER(), 0);
  EXPECT_FALSE(scripted::lineOpen());
}

// The wall drawn outside a call: what the wall code sends is kept by the
// offline machine, the line it opened is its own, and when it goes the
// machine before it serves again with its line as it was.
TEST_F(ScriptedServices, AnOfflineMachineServesWhileItLivesAndPutsTheOneBeforeBack) {
  COMOPEN(1, 8, 0, 1, 0, 2);
  COMSEND("before ");
  {
    services::offline::OfflineMachine offline;
    COMSEND("unopened");
    EXPECT_EQ(offline.sent(), "") << "a line opened on another machine is not its line";
    COMOPEN(1, 8, 0, 1, 0, 2);
    COMSEND("wall");
    EXPECT_EQ(offline.sent(), "wall");
    COMCLOSE();
  }
  COMSEND("after");
  EXPECT_EQ(scripted::sent(), "before after");
  EXPECT_TRUE(scripted::lineOpen());
}

TEST_F(ScriptedServices, CarrierDownDropsBytesOnlyInWatchMode) {
  COMOPEN(1, 8, 0, 1, 0, 2);
  scripted::dropCarrier();
  COMWATCH(0);
  COMSEND("kept");
  COMWATCH(1);
  COMSEND("dropped");
  EXPECT_EQ(scripted::sent(), "kept");
  EXPECT_NE(COMNOCARRIER(), 0);
}

TEST_F(ScriptedServices, ScriptedInputArrivesOnTime) {
  COMOPEN(1, 8, 0, 1, 0, 2);
  const int32_t start = scripted::now();
  scripted::callerBytes("x", start + 10);
  scripted::altKey(45, start + 20);
  EXPECT_EQ(COMWAITING(), 0);
  TICKDELAY(10);
  EXPECT_EQ(COMWAITING(), 1);
  EXPECT_EQ(COMREAD(), 'x');
  EXPECT_EQ(KBDNOALT(), -1);
  TICKDELAY(-10);
  EXPECT_EQ(KBDNOALT(), 0);
  EXPECT_EQ(KBDREAD(), -45);
  EXPECT_EQ(KBDREAD(), 0);
}

TEST_F(ScriptedServices, TickCountWrapsAtMidnight) {
  scripted::setTicks(services::kTicksPerDay - 5);
  scripted::advance(10);
  EXPECT_EQ(TICKCOUNT(), 5);
}

TEST_F(ScriptedServices, StuckScriptEndsTheTestInsteadOfHanging) {
  scripted::setPollLimit(50);
  EXPECT_THROW(
      {
        while (KBDREAD() == 0) {
        }
      },
      std::runtime_error);
}

TEST_F(ScriptedServices, ExitThrowsProgramExit) {
  try {
    exitProgram(3);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 3);
    return;
  }
  FAIL();
}

// The scroll works on the text memory: up, down, clear, each rectangle
// clipped to the screen.
TEST_F(ScriptedServices, ScrollsAndClearsRectangles) {
  for (int r = 1; r <= 25; ++r) VIDEOWRITE(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 7);
  scrollWindow(Scroll::Up, 1, 0x1E, 1, 1, 23, 81);  // column 81 clipped to 80
  EXPECT_EQ(scripted::row(1), std::string(80, 'B'));
  EXPECT_EQ(scripted::row(23), std::string(80, ' '));
  EXPECT_EQ(scripted::attr(23, 1), 0x1E);
  EXPECT_EQ(scripted::row(24), std::string(80, 'X'));  // below the rectangle: untouched

  scrollWindow(Scroll::Down, 2, 0x1E, 1, 10, 4, 19);  // columns 10-19 of rows 1-4
  EXPECT_EQ(scripted::row(1).substr(8, 12), "B          B");
  EXPECT_EQ(scripted::row(3).substr(9, 10), std::string(10, 'B'));

  scrollWindow(Scroll::Up, 0, 0x1E, 1, 1, 25, 80);  // 0 lines: clear everything
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(scripted::row(r), std::string(80, ' '));
}

// Scrolls across the whole row width move whole rows, downwards and by
// several lines too, and leave the rows outside the rectangle alone.
TEST_F(ScriptedServices, ScrollsWholeRowsBothWays) {
  for (int r = 1; r <= 25; ++r) VIDEOWRITE(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 7);
  scrollWindow(Scroll::Down, 2, 0x1F, 2, 1, 6, 80);
  scrollWindow(Scroll::Up, 3, 0x1F, 10, 1, 25, 80);
  const std::string expected = "A  BCDGHIMNOPQRSTUVWXY   ";
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(scripted::row(r), std::string(80, expected[r - 1])) << "row " << r;
    EXPECT_EQ(scripted::attr(r, 80), expected[r - 1] == ' ' ? 0x1F : 7) << "row " << r;
  }
}

// A scroll of part of a row's width: the rest of each row stays, and more
// lines than the rectangle has clear it.
TEST_F(ScriptedServices, ScrollsPartOfTheRows) {
  for (int r = 1; r <= 25; ++r) VIDEOWRITE(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 7);
  scrollWindow(Scroll::Down, 2, 0x1E, 3, 4, 11, 97);  // column 97 clipped to 80
  EXPECT_EQ(scripted::row(3).substr(0, 3), "CCC");
  EXPECT_EQ(scripted::row(3).substr(3, 77), std::string(77, ' '));
  EXPECT_EQ(scripted::attr(3, 4), 0x1E);
  EXPECT_EQ(scripted::row(5).substr(2, 2), "EC");
  EXPECT_EQ(scripted::row(12), std::string(80, 'L'));
  scrollWindow(Scroll::Up, 30, 0x07, 20, 1, 21, 10);
  EXPECT_EQ(scripted::row(20), std::string(10, ' ') + std::string(70, 'T'));
  EXPECT_EQ(scripted::row(21), std::string(10, ' ') + std::string(70, 'U'));
}

TEST_F(ScriptedServices, VideoWriteNeverLeavesTheTextMemory) {
  VIDEOWRITE(std::string(200, 'z'), 25, 1, 7);
  EXPECT_EQ(scripted::row(25), std::string(80, 'z'));
  VIDEOWRITE("q", 0, 0, 7);  // before the first cell: nothing
  EXPECT_EQ(scripted::ch(1, 1), ' ');
}

}  // namespace
