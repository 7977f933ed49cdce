// Terminal bytes to quconf's key texts.
#include "editor/fieldkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes a refused key's place in the decoded list, so a case can check where the refusal fell
// among the other keys. It is longer than the one or two characters of the key texts expected
// here.
const std::string kRefused = "<refused>";

// The NUL is built by count because a plain "\0" literal would convert to an empty string.
// scan(72) gives two characters, NUL and 'H'.
std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Feeds the bytes; "|" in the input stands for a pause long enough to settle
// a pending sequence.
std::vector<std::string> decode(const std::string& bytes) {
  // A new decoder for each call, so no half-read sequence carries over from one case to the next.
  base::KeyDecoder d(base::kEscapeWaitMs, editor::fieldKeys);
  std::vector<std::string> keys;
  for (unsigned char b : bytes) {
    if (b == '|') {
      d.settle();
    } else {
      d.feed(b, 0);
    }
  }
  // The end of the input counts as a pause too; a sequence still pending there is settled before
  // the keys are collected.
  d.settle();
  while (d.hasKey()) {
    // The refusal is tested on the code, before keyText is asked for a text.
    const base::Key key = d.take();
    keys.push_back(key.code == base::kRefusedKey ? kRefused : base::keyText(key.code));
  }
  return keys;
}

struct Case {
  // Becomes the test's name, so it must be unique here and hold only letters, digits and
  // underscores.
  const char* what;
  // A hex escape takes in every hex digit after it, so "\x1b" "a" is split to keep the letter
  // separate. A '|' cannot be tested as a typed key, since decode takes it as a pause.
  std::string bytes;
  std::vector<std::string> keys;
};

class KeyDecoding : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoding, GivesThePcKeys) { EXPECT_EQ(decode(GetParam().bytes), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyDecoding,
    testing::Values(
        Case{"plain", "aZ9 ", {"a", "Z", "9", " "}},
        Case{"enter_backspace_del", "\r\b\x7f", {"\r", "\b", "\b"}},
        Case{"control_keys_are_text", "\n\t\x01", {"\n", "\t", "\x01"}},
        Case{"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
        Case{"application_arrows_and_f1", "\x1bOA\x1bOP", {scan(72), scan(59)}},
        Case{"tilde_keys", "\x1b[3~\x1b[5~\x1b[15~\x1b[21~\x1b[24~",
             {scan(83), scan(73), scan(63), scan(68), scan(134)}},
        Case{"modifiers_ignored", "\x1b[1;5C\x1b[3;2~", {scan(77), scan(83)}},
        Case{"lone_escape_after_a_pause", "\x1b|x", {"\x1b", "x"}},
        Case{"escape_twice", "\x1b\x1b|", {"\x1b", "\x1b"}},
        Case{"alt_letters_and_digits", "\x1bq\x1b" "a\x1bM\x1b" "1\x1b" "0",
             {scan(16), scan(30), scan(50), scan(120), scan(129)}},
        Case{"unknown_sequence_gives_nothing", "\x1b[99Zx", {"x"}},
        Case{"overlong_sequence_is_dropped", "\x1b[" + std::string(200, '1') + "~y", {"y"}},
        Case{"cut_short_sequence_restarts", "\x1b[1\ra", {"\r", "a"}},
        Case{"unicode_with_a_pc_glyph", "\xc3\xa9\xe2\x96\x92\xe2\x98\xba", {"\x82", "\xb1", "\x01"}},
        Case{"unicode_without_one", "\xe2\x82\xac" "b", {kRefused, "b"}},
        Case{"broken_utf8", "\xc3z\xff", {kRefused, "z", kRefused}},
        Case{"overlong_forms_are_refused", "\xe0\x80\x8d\xf0\x80\x80\x88" "d",
             {kRefused, kRefused, "d"}},
        Case{"pictures_of_backspace_and_enter_are_refused", "\xe2\x97\x98\xe2\x99\xaa\xe2\x99\xab",
             {kRefused, kRefused, "\x0e"}},
        Case{"unfinished_utf8_at_a_pause", "\xe2\x82|c", {kRefused, "c"}},
        Case{"alt_with_other_keys_gives_nothing", "\x1b-\x1b=\x1b x", {"x"}},
        Case{"linux_console_and_older_xterm_function_keys", "\x1b[[A\x1b[[E\x1bO2P",
             {scan(59), scan(63), scan(59)}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
