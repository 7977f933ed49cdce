// A terminal's bytes decoded into PC keys with the door's meaning, as the
// common terminals send them: xterm, VT220, rxvt and the Linux console.
#include "base/keydecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using base::Key;

// Not the door's 50 ms: the wait is whatever the caller gives.
constexpr int64_t kEscapeWaitMs = 70;

// The decoder reads no clock of its own here: time reaches it only through feed and expire, so the
// tests choose each millisecond and never sleep.
base::KeyDecoder doorDecoder() { return base::KeyDecoder(kEscapeWaitMs, base::pcKeys); }

// A key as "code" or "alt code", so that a failure reads plainly.
std::string show(const Key& k) { return (k.alt ? "alt " : "") + std::to_string(k.code); }

// The alt flag covers the whole list. An expectation that mixes Alt keys with plain ones is joined
// from several lists with the operator+ below.
std::vector<std::string> keys(std::initializer_list<int> codes, bool alt = false) {
  std::vector<std::string> out;
  for (int c : codes) out.push_back(show(Key{static_cast<int16_t>(c), alt}));
  return out;
}

// Feeds the bytes one millisecond apart; "|" stands for a pause long enough
// to settle a pending sequence, and one comes after the last byte too.
std::vector<std::string> decode(const std::string& bytes) {
  // Each call starts with a new decoder, so a sequence left unfinished by one case can't leak into
  // the next.
  base::KeyDecoder d = doorDecoder();
  int64_t now = 1000;
  // The clock already stands one millisecond past the last byte, so the expire comes 71 ms after
  // it, just over the 70 ms wait.
  auto pause = [&] {
    now += kEscapeWaitMs;
    d.expire(now);
  };
  for (unsigned char b : bytes) {
    // The bar is taken out of the input here, so a case can't test the bar key itself.
    if (b == '|') {
      pause();
    } else {
      d.feed(b, now++);
    }
  }
  // Without this last pause a trailing ESC or a lone UTF-8 lead byte would still be pending, and
  // its key would be missing from the result.
  pause();
  std::vector<std::string> out;
  while (d.hasKey()) out.push_back(show(d.take()));
  return out;
}

// The bytes are a std::string because a case may hold a NUL, which would end a C string. The field
// what also becomes the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
};

// A case shows as its name in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SysopKeyDecoding : public testing::TestWithParam<Case> {};

TEST_P(SysopKeyDecoding, GivesThePcKeys) {
  EXPECT_EQ(decode(GetParam().bytes), GetParam().keys) << GetParam().what;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Positive codes are characters and negative ones are minus a scan code, so Up is -72. A literal
// is split, as in "\x1b" "c", where the next character is a hex digit that the escape would
// swallow. With the meta bit, 'c' (0x63) arrives as 0xE3, which also leads a three-byte UTF-8
// character; it becomes Alt-C only after a pause or a byte that can't continue it, such as 'q'.
// The bytes 0xAD and 0xBD can't lead a character, so they need no pause between them.
INSTANTIATE_TEST_SUITE_P(
    Bytes, SysopKeyDecoding,
    testing::Values(
        Case{"ordinary_keys", "aZ9 \r", keys({'a', 'Z', '9', ' ', 13})},
        Case{"backspace_as_del_or_ctrl_h", "\x7f\b", keys({8, 8})},
        Case{"ctrl_space_is_scan_code_3", std::string(1, '\0'), keys({-3})},
        // Up, Down, Right, Left in normal and application cursor mode.
        Case{"arrows_csi", "\x1b[A\x1b[B\x1b[C\x1b[D", keys({-72, -80, -77, -75})},
        Case{"arrows_ss3", "\x1bOA\x1bOB\x1bOC\x1bOD", keys({-72, -80, -77, -75})},
        // Home and End: xterm, VT220 and the Linux console, rxvt.
        Case{"home_end_xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", keys({-71, -79, -71, -79})},
        Case{"home_end_vt220", "\x1b[1~\x1b[4~", keys({-71, -79})},
        Case{"home_end_rxvt", "\x1b[7~\x1b[8~", keys({-71, -79})},
        Case{"editing_keys", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", keys({-73, -81, -82, -83})},
        Case{"f1_f4_xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", keys({-59, -60, -61, -62})},
        Case{"f1_f4_vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", keys({-59, -60, -61, -62})},
        Case{"f1_f5_linux_console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
             keys({-59, -60, -61, -62, -63})},
        Case{"f5_f10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             keys({-63, -64, -65, -66, -67, -68})},
        Case{"shift_and_ctrl", "\x1b[1;2P\x1bO2P\x1b[1;5A\x1b[3;5~", keys({-84, -84, -141, -147})},
        Case{"alt_arrow_is_an_alt_key", "\x1b[1;3A", keys({-152}, true)},
        Case{"shift_tab", "\x1b[Z", keys({-15})},
        Case{"keypad_application_mode", "\x1bOM\x1bOp\x1bOy\x1bOk", keys({13, '0', '9', '+'})},
        // Alt through the ESC prefix, then through the meta bit.
        Case{"alt_hot_keys_esc_prefix", "\x1b" "c\x1bh\x1bj\x1br\x1bx",
             keys({-46, -35, -36, -19, -45}, true)},
        Case{"alt_capital_is_the_same_key", "\x1bX\x1b" "C", keys({-45, -46}, true)},
        Case{"alt_other_letters", "\x1bq\x1b" "a\x1bz\x1bm", keys({-16, -30, -44, -50}, true)},
        Case{"alt_minus_and_equals", "\x1b-\x1b=", keys({-130, -131}, true)},
        Case{"alt_hot_keys_meta_bit", "\xe3|\xe8|\xea|\xf2|\xf8", keys({-46, -35, -36, -19, -45}, true)},
        Case{"meta_lead_then_a_key", "\xe3q", keys({-46}, true) + keys({'q'})},
        Case{"alt_minus_and_equals_meta_bit", "\xad\xbd", keys({-130, -131}, true)},
        // ESC alone, or before something Alt makes nothing of.
        Case{"lone_escape", "\x1b|x", keys({27, 'x'})},
        Case{"escape_twice", "\x1b\x1b", keys({27, 27})},
        Case{"escape_then_a_control", "\x1b\x01", keys({27, 1})},
        Case{"escape_bracket_alone_is_alt_bracket", "\x1b[", keys({-26}, true)},
        Case{"escape_o_alone_is_alt_o", "\x1bO", keys({-24}, true)},
        Case{"cut_short_sequence_starts_afresh", "\x1b[1\ra", keys({13, 'a'})},
        Case{"reports_and_unknown_sequences_give_nothing", "\x1b[12;40R\x1b[?1;2c\x1b[99~x",
             keys({'x'})},
        Case{"overlong_control_sequence_is_dropped", "\x1b[" + std::string(200, '1') + "~y",
             keys({'y'})},
        // UTF-8 from a terminal in a UTF-8 locale.
        Case{"utf8_with_a_pc_glyph", "\xc3\xa9\xe2\x96\x91\xe2\x95\x94\xc2\xa0\xe2\x98\xba",
             keys({0x82, 0xB0, 0xC9, 0xFF, 1})},
        Case{"utf8_without_one_gives_nothing", "\xe2\x82\xac\xf0\x9f\x98\x80" "b", keys({'b'})},
        Case{"pictures_of_editing_controls_give_nothing", "\xe2\x97\x98\xe2\x99\xaa\xe2\x86\x90" "d",
             keys({'d'})},
        Case{"overlong_utf8_gives_nothing", "\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf" "e", keys({'e'})},
        Case{"outside_unicode_gives_nothing", "\xf4\x90\x80\x80\xed\xa0\x80" "f", keys({'f'})},
        Case{"utf8_cut_short_at_a_pause", "\xe2\x96|g", keys({'g'})},
        // The cases quconf's keys are read from, as the door takes them.
        Case{"enter_backspace_del", "\r\b\x7f", keys({13, 8, 8})},
        Case{"control_keys_are_text", "\n\t\x01", keys({10, 9, 1})},
        Case{"tilde_keys", "\x1b[3~\x1b[5~\x1b[15~\x1b[21~\x1b[24~", keys({-83, -73, -63, -68, -134})},
        Case{"ctrl_right_and_shift_del", "\x1b[1;5C\x1b[3;2~", keys({-116, -83})},
        Case{"escape_twice_then_a_pause", "\x1b\x1b|", keys({27, 27})},
        Case{"alt_letters_and_digits", "\x1bq\x1b" "a\x1bM\x1b" "1\x1b" "0",
             keys({-16, -30, -50, -120, -129}, true)},
        Case{"shift_tab_with_parameters", "\x1b[99Zx", keys({-15, 'x'})},
        Case{"more_pc_glyphs", "\xc3\xa9\xe2\x96\x92\xe2\x98\xba", keys({0x82, 0xB1, 1})},
        Case{"euro_gives_nothing", "\xe2\x82\xac" "b", keys({'b'})},
        Case{"broken_utf8_leads_are_meta_keys", "\xc3z\xff",
             keys({-46}, true) + keys({'z'}) + keys({-14}, true)},
        Case{"overlong_controls_give_nothing", "\xe0\x80\x8d\xf0\x80\x80\x88" "d", keys({'d'})},
        Case{"picture_of_a_control_the_door_does_not_edit_with", "\xe2\x97\x98\xe2\x99\xaa\xe2\x99\xab",
             keys({0x0E})},
        Case{"unfinished_utf8_at_a_pause", "\xe2\x82|c", keys({'c'})}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

TEST(SysopKeyTiming, LoneEscapeWaitsForTheRestOfASequence) {
  base::KeyDecoder d = doorDecoder();
  d.feed(0x1B, 100);
  EXPECT_TRUE(d.partial());
  // The ESC came at 100, so 169 is one millisecond too early and 170 is the first moment that
  // settles it. The wait includes its end: exactly 70 ms is enough.
  d.expire(100 + kEscapeWaitMs - 1);
  EXPECT_FALSE(d.hasKey()) << "settled before the wait was over";
  d.expire(100 + kEscapeWaitMs);
  ASSERT_TRUE(d.hasKey());
  EXPECT_EQ(d.take().code, 27);
  EXPECT_FALSE(d.partial());
}

// The bytes come at 0, 69 and 138. At 140 the wait is over if counted from the ESC (70) or from
// the bracket (139), but not from the '1' (208), so only a wait restarted by every byte keeps the
// sequence whole.
TEST(SysopKeyTiming, EachByteOfASlowSequenceExtendsTheWait) {
  base::KeyDecoder d = doorDecoder();
  d.feed(0x1B, 0);
  d.feed('[', kEscapeWaitMs - 1);
  d.feed('1', 2 * kEscapeWaitMs - 2);
  d.expire(2 * kEscapeWaitMs);
  EXPECT_FALSE(d.hasKey());
  // The final byte completes the sequence as Home at once, with no expire needed.
  d.feed('~', 2 * kEscapeWaitMs + 1);
  ASSERT_TRUE(d.hasKey());
  EXPECT_EQ(d.take().code, -71);
}

// Nothing is taken during the flood, so the buffer must fill and later keys must be dropped. This
// holds only while kKeyBuffer is at most 1000, the number of keys fed.
TEST(SysopKeyBuffer, AFloodKeepsTheFirstKeysAndNeverGrows) {
  base::KeyDecoder d = doorDecoder();
  for (int i = 0; i < 1000; ++i) d.feed(static_cast<uint8_t>('a' + i % 26), i);
  EXPECT_EQ(d.keys.size(), base::kKeyBuffer);
  EXPECT_EQ(d.room(), 0u);
  // The first key fed was 'a' and the last was 'l' (999 % 26 is 11), so a buffer that kept just
  // the newest key would fail here.
  EXPECT_EQ(d.take().code, 'a');
}

// ESC and 'x' make one Alt key, and 'y' arrives while it still waits. The flag must be stored with
// each key: a single flag for the decoder would already have been cleared by 'y' at the first
// check.
TEST(SysopKeyBuffer, AltStateBelongsToTheWaitingKey) {
  base::KeyDecoder d = doorDecoder();
  d.feed(0x1B, 0);
  d.feed('x', 1);
  d.feed('y', 2);
  EXPECT_TRUE(d.front().alt);
  // Looking at the front leaves the key in place; taking it brings the plain 'y' forward.
  d.take();
  EXPECT_FALSE(d.front().alt);
}

}  // namespace
