#include <gtest/gtest.h>

#include "services/machine.h"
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

TEST(CharAt, GivesCodesAndMinusOneOutside) {
  EXPECT_EQ(CHARAT("ab\xE9", 3), 0xE9);
  EXPECT_EQ(CHARAT("abc", 0), -1);
  EXPECT_EQ(CHARAT("abc", 4), -1);
}

class ScriptedServices : public testing::Test {
 protected:
  void SetUp() override { scripted::install(); }
};

TEST_F(ScriptedServices, NoPortOpenSendsNothingAndReportsCarrierPresent) {
  int16_t irq = 0;
  COMOPEN(0, irq, 8, 0, 1, 0, 2, 0);
  COMSEND("hello");
  EXPECT_EQ(scripted::sent(), "");
  EXPECT_EQ(COMWAITING(), 0);
  EXPECT_EQ(COMREAD(), 0);
  EXPECT_EQ(COMNOCARRIER(), 0);
  EXPECT_FALSE(scripted::lineOpen());
}

TEST_F(ScriptedServices, CarrierDownDropsBytesOnlyInWatchMode) {
  int16_t irq = 0;
  COMOPEN(1, irq, 8, 0, 1, 0, 2, 0);
  scripted::dropCarrier();
  COMWATCH(0);
  COMSEND("kept");
  COMWATCH(1);
  COMSEND("dropped");
  EXPECT_EQ(scripted::sent(), "kept");
  EXPECT_NE(COMNOCARRIER(), 0);
}

TEST_F(ScriptedServices, ScriptedInputArrivesOnTime) {
  int16_t irq = 0;
  COMOPEN(1, irq, 8, 0, 1, 0, 2, 0);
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

// The video BIOS works on the text memory: scroll up, scroll down, clear,
// each clipped to the screen.
TEST_F(ScriptedServices, VideoBiosScrollsAndClearsRectangles) {
  for (int r = 1; r <= 25; ++r) VIDEOWRITE(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 7);
  Registers in, out;
  in.ax = 0x0601;  // up one line
  in.bx = 0x1E00;
  in.cx = 0x0000;
  in.dx = 0x1650;  // rows 0-22, column 80 clipped to 79
  CALLINT(0x10, in, out);
  EXPECT_EQ(scripted::row(1), std::string(80, 'B'));
  EXPECT_EQ(scripted::row(23), std::string(80, ' '));
  EXPECT_EQ(scripted::attr(23, 1), 0x1E);
  EXPECT_EQ(scripted::row(24), std::string(80, 'X'));  // below the rectangle: untouched

  in.ax = 0x0702;  // down two lines in columns 10-19 of rows 0-3
  in.cx = 0x0009;
  in.dx = 0x0312;
  CALLINT(0x10, in, out);
  EXPECT_EQ(scripted::row(1).substr(8, 12), "B          B");
  EXPECT_EQ(scripted::row(3).substr(9, 10), std::string(10, 'B'));

  in.ax = 0x0600;  // clear everything
  in.cx = 0;
  in.dx = 0x184F;
  CALLINT(0x10, in, out);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(scripted::row(r), std::string(80, ' '));
}

// Scrolls across the whole row width move whole rows, downwards and by
// several lines too, and leave the rows outside the rectangle alone.
TEST_F(ScriptedServices, VideoBiosScrollsWholeRowsBothWays) {
  for (int r = 1; r <= 25; ++r) VIDEOWRITE(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 7);
  Registers in, out;
  in.ax = 0x0702;  // down two lines in rows 1-5 (from 0)
  in.bx = 0x1F00;
  in.cx = 0x0100;
  in.dx = 0x054F;
  CALLINT(0x10, in, out);
  in.ax = 0x0603;  // up three lines in rows 9-24
  in.cx = 0x0900;
  in.dx = 0x184F;
  CALLINT(0x10, in, out);
  const std::string expected = "A  BCDGHIMNOPQRSTUVWXY   ";
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(scripted::row(r), std::string(80, expected[r - 1])) << "row " << r;
    EXPECT_EQ(scripted::attr(r, 80), expected[r - 1] == ' ' ? 0x1F : 7) << "row " << r;
  }
}

// The typed scroll counts rows and columns from 1; the BIOS call with the
// same rectangle from 0 does exactly what it does.
TEST_F(ScriptedServices, TypedScrollIsTheVideoBiosScroll) {
  auto fill = [] {
    for (int r = 1; r <= 25; ++r) VIDEOWRITE(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 7);
  };
  auto screen = [] { return std::string(reinterpret_cast<const char*>(videoMemory()), kVideoBytes); };
  fill();
  Registers in, out;
  in.ax = 0x0702;
  in.bx = 0x1E00;
  in.cx = 0x0203;
  in.dx = 0x0A60;  // column 97 clipped to 80
  CALLINT(0x10, in, out);
  const std::string byBios = screen();
  fill();
  scrollWindow(Scroll::Down, 2, 0x1E, 3, 4, 11, 97);
  EXPECT_EQ(screen(), byBios);
  EXPECT_EQ(scripted::row(3).substr(3, 77), std::string(77, ' '));
  EXPECT_EQ(scripted::row(5).substr(2, 2), "EC");
}

TEST_F(ScriptedServices, VideoBiosPlacesTheCursor) {
  Registers in, out;
  in.ax = 0x0200;
  in.dx = 0x0409;
  CALLINT(0x10, in, out);
  EXPECT_EQ(cursorRow(), 5);
  EXPECT_EQ(cursorColumn(), 10);
}

TEST_F(ScriptedServices, MachineAnswersAsColourVgaWithoutFossilOrMultitasker) {
  Registers in, out;
  in.ax = 0x0400;
  in.dx = 0xFFFF;
  CALLINT(0x14, in, out);
  EXPECT_NE(out.ax, 0x1954);
  EXPECT_EQ(MTDETECT(), 0);
  EXPECT_GE(VIDEOTYPE(), 3);
}

TEST_F(ScriptedServices, VideoWriteNeverLeavesTheTextMemory) {
  VIDEOWRITE(std::string(200, 'z'), 25, 1, 7);
  EXPECT_EQ(scripted::row(25), std::string(80, 'z'));
  VIDEOWRITE("q", 0, 0, 7);  // before the first cell: nothing
  EXPECT_EQ(scripted::ch(1, 1), ' ');
}

}  // namespace
