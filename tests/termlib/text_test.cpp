/*
 * Checks the library's small text helpers, which need no started library or scripted machine. They
 * work on the caller's own variables: PROPERNAME rewrites the name it is given and returns it too,
 * and SPLITTEXT fills the caller's vector and count. The tests therefore look at those variables
 * after the call as well as at results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "termlib/propername.h"
#include "termlib/text.h"

namespace {

TEST(ProperName, CapitalisesEachWordAfterBlankApostropheHyphenAndStop) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"o'neil-smith jr.", "O'Neil-Smith Jr."},
      {"JOHN SMITH", "John Smith"},
      {"mcdonald's", "Mcdonald'S"},          // a letter after an apostrophe, even inside a word
      {"j.r.r. tolkien", "J.R.R. Tolkien"},
      {"", ""},
      {"x", "X"},
      {"ann  lee", "Ann  Lee"},              // two blanks: the second is "upper-cased", unchanged
      {"trailing-", "Trailing-"},            // nothing after the last separator
      {"x.", "X."},
      {"\x84ke \x8e", "\x84ke \x8e"},        // only a-z and A-Z change case
      {"1st place", "1st Place"},
  };
  for (const auto& c : cases) {
    std::string name = c.in;
    EXPECT_EQ(termlib::PROPERNAME(name), c.out) << c.in;
    EXPECT_EQ(name, c.out) << "the variable changes too: " << c.in;
  }
}

// The last two values are the ends of the 16-bit range.
TEST(NumText, DecimalWithMinusOnlyForNegatives) {
  EXPECT_EQ(termlib::NUMTEXT(0), "0");
  EXPECT_EQ(termlib::NUMTEXT(42), "42");
  EXPECT_EQ(termlib::NUMTEXT(-7), "-7");
  EXPECT_EQ(termlib::NUMTEXT(32767), "32767");
  EXPECT_EQ(termlib::NUMTEXT(-32768), "-32768");
}

// One call of SPLITTEXT: room goes in as the count, and the number of words is the count expected
// back.
struct SplitCase {
  std::string text;
  int16_t room;
  std::string delimiter;
  std::vector<std::string> words;  // elements 1.. as filled
};

// A delimiter at the end leaves an empty last word if there is room: "a,b," gives three words with
// room for 5, but only "a" with room for 1. Empty text gives no words at all.
TEST(SplitText, FillsElementsFromOneAndStopsAtTheRoom) {
  const SplitCase cases[] = {
      {"a,b,", 5, ",", {"a", "b", ""}},
      {"", 5, ",", {}},
      {"a,b,", 1, ",", {"a"}},
      {"a,b", 2, ",", {"a", "b"}},
      {"DOOR 2400 1 X", 3, " ", {"DOOR", "2400", "1"}},
      {"DOOR 2400", 3, " ", {"DOOR", "2400"}},
      {"DOOR  1", 3, " ", {"DOOR", "", "1"}},
      {"nodelimiter", 3, ",", {"nodelimiter"}},
      {",", 3, ",", {"", ""}},
      {"a::b::c", 5, "::", {"a", "b", "c"}},  // a longer delimiter is skipped whole
      {"abc", 3, "", {"abc"}},                // an empty delimiter splits nothing
      {"a,b", 0, ",", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> elements;
    int16_t count = c.room;
    termlib::SPLITTEXT(c.text, elements, count, c.delimiter);
    // Stops the test on a wrong count, since the loop below would otherwise read elements that may
    // not exist. Words start at element 1, hence i + 1.
    ASSERT_EQ(count, static_cast<int16_t>(c.words.size())) << '"' << c.text << '"';
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(elements[i + 1], c.words[i]) << c.text;
  }
}

TEST(SplitText, LeavesElementsPastTheCountAlone) {
  std::vector<std::string> elements = {"", "old1", "old2", "old3"};
  // The count offers more room than the vector has elements; one word is found, so only element 1
  // changes.
  int16_t count = 5;
  termlib::SPLITTEXT("new", elements, count, ",");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(elements[1], "new");
  EXPECT_EQ(elements[2], "old2");
  EXPECT_EQ(elements[3], "old3");
}

}  // namespace
