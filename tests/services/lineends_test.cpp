// An Enter is one key on every line: the NUL or LF of a CR NUL or CR LF is
// taken out, also across reads; a NUL or LF of its own is the caller's key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/lineends.h"

namespace {

using namespace std::string_literals;

// The bytes kept from reads in that order, with one folder for them all.
std::string folded(const std::vector<std::string>& reads) {
  services::lineends::Folder folder;
  std::string kept;
  for (std::string read : reads) {
    auto* bytes = reinterpret_cast<uint8_t*>(read.data());
    kept.append(read.data(), services::lineends::fold(folder, bytes, read.size(), bytes));
  }
  return kept;
}

TEST(LineEnds, TheNulOrLfOfAnEnterIsTakenOutAndEveryOtherByteKept) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::string kept;
  } cases[] = {
      {"CR alone", {"Y\r"}, "Y\r"},
      {"CR NUL", {"Y\r\0N"s}, "Y\rN"},
      {"CR LF", {"Y\r\nN"}, "Y\rN"},
      {"the NUL in the next read", {"line\r", "\0"s, " "}, "line\r "},
      {"the LF in the next read", {"line\r", "\n", "x"}, "line\rx"},
      {"two Enters", {"\r\r\n\r\0"s}, "\r\r\r"},
      {"a second LF is a key", {"\r\n\n"}, "\r\n"},
      {"a second NUL is a key", {"\r\0\0"s}, "\r\0"s},
      {"a NUL of its own is a key", {"\0a\0"s}, "\0a\0"s},
      {"an LF of its own is a key", {"\na\n"}, "\na\n"},
      {"LF CR is no Enter's pair", {"\n\r"}, "\n\r"},
      {"a byte between", {"\rx\n"}, "\rx\n"},
      {"every other byte", {"\x1b[A\xff\xfe\x7f"}, "\x1b[A\xff\xfe\x7f"},
      {"nothing", {"", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(folded(c.reads), c.kept) << c.what;
}

}  // namespace
