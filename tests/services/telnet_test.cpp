// The telnet filter of a handed-over socket: what reaches the library of the
// caller's bytes, what the door answers, and how its output is escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "services/telnet.h"

namespace {

using services::telnet::Filter;
using namespace std::string_literals;

// A string rather than a char, so it can be joined to other strings.
const std::string kIac = "\xff";

// data is what receive left of the input, joined over the pieces; replies is the filter's own
// string, read once after the last piece, so it holds the answers to the whole input in order.
struct Result {
  std::string data, replies;
};

// The bytes through one filter in pieces of at most `piece` bytes, or cut
// once after `cut` bytes; the filter carries its state from piece to piece.
Result filterPieces(const std::string& in, size_t piece, size_t cut = 0) {
  Filter f;
  std::string data;
  size_t at = 0;
  while (at < in.size()) {
    size_t n = std::min(piece, in.size() - at);
    // Shortens only the piece that would run across cut. With 5 bytes, piece 5 and cut 2 the first
    // round takes 2 bytes; then at is 2, the test fails and the second round takes the other 3. A
    // cut of 0 never shortens anything.
    if (at < cut && at + n > cut) n = cut - at;
    // The output buffer is exactly as long as the piece, so this relies on receive never keeping
    // more bytes than it was given.
    std::string out(n, '\0');
    const size_t kept = services::telnet::receive(f, reinterpret_cast<const uint8_t*>(in.data()) + at, n,
                                                  reinterpret_cast<uint8_t*>(out.data()));
    data += out.substr(0, kept);
    at += n;
  }
  return {data, f.replies};
}

// A piece longer than the input and no cut: everything goes through in a single receive.
Result filterAll(const std::string& in) { return filterPieces(in, in.size() + 1); }

// in, data and replies are std::string because several cases hold NUL bytes; what names the case
// when an expectation fails.
struct Case {
  const char* what;
  std::string in, data, replies;
};

// A hex escape takes in every hex digit after it, so a literal is split where the next character
// is one, as in "\xfe" "c". The s suffix keeps the NULs, which a plain literal would end at when
// turned into a string.
const Case kCases[] = {
    {"plain bytes pass, 240-254 included", "ab\xf0\xfa\xfe" "c", "ab\xf0\xfa\xfe" "c", ""},
    {"IAC IAC is one 255", "a\xff\xff" "b", "a\xff" "b", ""},
    {"CR NUL is one Enter", "x\r\0y"s, "x\ry", ""},
    {"CR LF is one Enter", "x\r\ny", "x\ry", ""},
    {"a lone CR, and CR CR", "\r\r" "a", "\r\ra", ""},
    {"a lone LF and a lone NUL stay", "\n\0"s, "\n\0"s, ""},
    {"two-byte commands go", "a\xff\xf1" "b\xff\xf9" "c\xff\xf6", "abc", ""},
    {"an IAC with a byte that is no command takes both", "a\xff" "Ab", "ab", ""},
    {"a stray IAC SE goes", "a\xff\xf0" "b", "ab", ""},
    {"a window size in the middle of a typed line", "hel\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0lo"s, "hello", ""},
    {"IAC IAC inside a subnegotiation", "a\xff\xfa\x1f\x00\xff\xff\x00\x19\xff\xf0" "b"s, "ab", ""},
    {"CR LF around a subnegotiation", "a\r\xff\xfa\x18\x00VT100\xff\xf0\nb"s, "a\r\nb", ""},
    {"agreed options are taken in silence",
     "\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00\xff\xfb\x03\xff\xfb\x18\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x27"s,
     "", ""},
    {"WONT and DONT are never answered", "\xff\xfc\x01\xff\xfe\x05\xff\xfc\x22", "", ""},
    {"DO of an option not agreed is refused with WONT", "a\xff\xfd\x05" "b", "ab", "\xff\xfc\x05"},
    {"WILL of an option not agreed is refused with DONT", "\xff\xfb\x22", "", "\xff\xfe\x22"},
    {"a refusal is sent once, however often it is asked",
     "\xff\xfd\x05\xff\xfd\x05\xff\xfb\x22\xff\xfd\x05\xff\xfb\x22", "", "\xff\xfc\x05\xff\xfe\x22"},
    {"DO and WILL of one option are refused each once", "\xff\xfd\x2a\xff\xfb\x2a", "",
     "\xff\xfc\x2a\xff\xfe\x2a"},
    {"option 255 is an option", "\xff\xfd\xff" "a", "a", "\xff\xfc\xff"},
    {"a negotiation ends a subnegotiation that lost its SE", "\xff\xfa\x18junk\xff\xfd\x05" "a", "a",
     "\xff\xfc\x05"},
};

TEST(TelnetFilter, CommandsAreTakenOutAndRefusalsSentOnce) {
  for (const Case& c : kCases) {
    const Result whole = filterAll(c.in);
    EXPECT_EQ(whole.data, c.data) << c.what;
    EXPECT_EQ(whole.replies, c.replies) << c.what;
  }
}

// The state a split can fall into is all in the Filter. For the three bytes ff fd 05 the cuts come
// after the IAC and after the DO, and the refusal must still be sent exactly once.
TEST(TelnetFilter, BytesSplitAnywhereAcrossReadsGiveTheSame) {
  for (const Case& c : kCases) {
    const Result bytewise = filterPieces(c.in, 1);
    EXPECT_EQ(bytewise.data, c.data) << c.what << " (byte by byte)";
    EXPECT_EQ(bytewise.replies, c.replies) << c.what << " (byte by byte)";
    // Cuts run from 1 to size - 1, so both halves have at least one byte; the uncut input is the
    // test above.
    for (size_t cut = 1; cut < c.in.size(); ++cut) {
      const Result halves = filterPieces(c.in, c.in.size(), cut);
      EXPECT_EQ(halves.data, c.data) << c.what << " cut at " << cut;
      EXPECT_EQ(halves.replies, c.replies) << c.what << " cut at " << cut;
    }
  }
}

TEST(TelnetFilter, ASubnegotiationPastTheLimitGivesTheBytesBackAsData) {
  // Taken from the filter's own constant, so both sides of the boundary move with it. The second
  // input has no IAC SE at all: "typed" can come through only because the filter left the
  // subnegotiation by itself, and the x's before it stay out of the data.
  const size_t limit = services::telnet::kSubnegotiationLimit;
  // Just within the limit: all of it goes.
  EXPECT_EQ(filterAll("\xff\xfa" + std::string(limit, 'x') + "\xff\xf0" "ok").data, "ok");
  // One byte more and the subnegotiation is given up: what follows is typing.
  EXPECT_EQ(filterAll("\xff\xfa" + std::string(limit + 1, 'x') + "typed").data, "typed");
}

TEST(TelnetFilter, OutputHasEvery255Doubled) {
  // The long case puts a single 255 between two runs of 5000 bytes: 10001 bytes in, 10002 out.
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xff", "\xff\xff"},
      {"a\xff\xff" "b\xfe", "a\xff\xff\xff\xff" "b\xfe"},
      {"\r\n\0"s, "\r\n\0"s},
      {"\xff" "start", "\xff\xff" "start"},
      {"end\xff", "end\xff\xff"},
      {"\xff\xff\xff", "\xff\xff\xff\xff\xff\xff"},
      {"\xff\xfb\x58" "B", "\xff\xff\xfb\x58" "B"},
      {std::string(5000, 'a') + "\xff" + std::string(5000, 'b'),
       std::string(5000, 'a') + "\xff\xff" + std::string(5000, 'b')},
  };
  for (const auto& c : cases) {
    // Starting with text already in out shows that escape appends to the string and neither clears
    // nor escapes what was there.
    std::string out = "queued ";
    services::telnet::escape(c.in.data(), c.in.size(), out);
    EXPECT_EQ(out, "queued " + c.out);
  }
}

}  // namespace
