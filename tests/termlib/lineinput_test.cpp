/*
 * Feeds the line editor scripted caller bytes and sysop keys, then checks the returned text, the
 * length handed back and what the caller receives. Input is queued before read() is called,
 * because the editor comes back only on Enter or leaves through the end of the call. Expected
 * output is built from field(), the echo and a line end, with kErase standing for one removed
 * character.
 */
#include <gtest/gtest.h>

#include "started_library.h"
#include "support/scripted.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/lineinput.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

const std::string kErase = "\b \b";

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The field as drawn: n blanks and the cursor back to its start. A field of
// no places has no cursor move: ESC [ 0 D moves one column on most terminals.
std::string field(int n) {
  return n == 0 ? "" : std::string(n, ' ') + "\x1b[" + std::to_string(n) + "D";
}

class LineInput : public StartedLibrary {
 protected:
  std::string read(int16_t& length, const std::string& prompt = "") {
    // The preset text fails the comparison if the editor returns without setting the result.
    std::string result = "unchanged";
    termlib::INPUTLINE(lib, prompt, result, 13, 0, length);
    return result;
  }
};

struct LineCase {
  const char* name;
  int16_t length;
  const char* typed;  // the caller's bytes, ending in Enter
  const char* result;
  std::string echo;   // what the caller sees between the field and the line end
};

// A length of -5 asks for upper case and comes back as 5, with a field of five blanks. Literals
// are split after \x1b and \x01 where a d follows, since the d would otherwise be read as another
// hex digit.
TEST_F(LineInput, EditsTheLineTheCallerTypes) {
  const LineCase cases[] = {
      {"one character fits a length of 1", 1, "ab\r", "a", "a"},
      {"Backspace frees the one place again", 1, "a\bb\r", "b", "a" + kErase + "b"},
      {"Enter at once gives an empty text", 1, "\r", "", ""},
      {"a negative length asks for upper case", -5, "ab\r", "AB", "AB"},
      {"Escape erases all and typing goes on", 10, "abc\x1b" "d\r", "d", "abc" + times(3, kErase) + "d"},
      {"Backspace on an empty text sends nothing", 5, "\b\x7fx\r", "x", "x"},
      {"DEL acts as Backspace", 5, "ab\x7f\r", "a", "ab" + kErase},
      {"a caller's cursor key is Escape and two characters", 5, "ab\x1b[A\r", "[A",
       "ab" + times(2, kErase) + "[A"},
      {"control bytes are neither echoed nor stored", 10, "a\tb\nc\x16\x01" "d\a\r", "abcd", "abcd"},
      {"bytes of the upper half are text", 5, "\xE9\xFF\r", "\xE9\xFF", "\xE9\xFF"},
      {"a full field ignores more typing", 5, "abcdefg\r", "abcde", "abcde"},
      {"a field of no places takes nothing", 0, "ab\r", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::install();
    setup.emulation = Emulation::ascii;  // ASCII: no colour codes around the field
    start();
    scripted::callerBytes(c.typed);
    int16_t length = c.length;
    EXPECT_EQ(read(length), c.result);
    const int n = c.length < 0 ? -c.length : c.length;
    EXPECT_EQ(length, n);
    EXPECT_EQ(scripted::sent(), field(n) + c.echo + kCrLf);
  }
}

TEST_F(LineInput, SysopsKeysAreTakenLikeTheCallersAndExtendedKeysIgnored) {
  setup.emulation = Emulation::ascii;
  start();
  scripted::keys("h");
  scripted::key(-59);  // F1
  scripted::key(-72);  // Up
  scripted::keys("i\r");
  int16_t length = 10;
  EXPECT_EQ(read(length), "hi");
  EXPECT_EQ(scripted::sent(), field(10) + "hi" + kCrLf);
}

TEST_F(LineInput, ALineFeedAfterEnterDoesNotReachTheNextLine) {
  setup.emulation = Emulation::ascii;
  start();
  // The first line feed lies ahead of cd in the same byte stream; taken for an Enter, it would
  // make the second read return an empty text.
  scripted::callerBytes("ab\r\ncd\r\n");
  int16_t length = 10;
  EXPECT_EQ(read(length), "ab");
  EXPECT_EQ(read(length), "cd");
}

TEST_F(LineInput, DrawsTheFieldInItsColourAndRestoresTheColourOnEnter) {
  start();  // ANSI, light grey on black
  ASSERT_EQ(lib.emulator.attribute(), 7);
  scripted::callerBytes("x\r");
  int16_t length = 1;
  EXPECT_EQ(read(length, "Colour: "), "x");
  // Colour 13 is 8 for bold plus 5 for magenta, sent as 1 and 35. The reset and 37 bring back
  // attribute 7 before the line end goes out.
  EXPECT_EQ(scripted::sent(),
            "Colour: \x1b[1m\x1b[35m" + field(1) + "x" + "\x1b[0m\x1b[37m" + kCrLf);
  EXPECT_EQ(lib.emulator.attribute(), 7);
}

TEST_F(LineInput, TheFieldCodeIsSentToAvatarCallersToo) {
  setup.emulation = Emulation::avatar;
  start();
  scripted::callerBytes("\r");
  int16_t length = 3;
  read(length);
  EXPECT_TRUE(contains(scripted::sent(), field(3)));
}

TEST_F(LineInput, InactivityEndsTheCallFromInsideTheEditor) {
  start();
  scripted::callerBytes("a");
  int16_t length = 10;
  // No Enter follows the a, so only the inactivity limit can end this read.
  EXPECT_EQ(exitCodeOf([&] { read(length); }), 0);
  EXPECT_TRUE(contains(scripted::sent(), setup.inactivityHangUp));
}

}  // namespace
