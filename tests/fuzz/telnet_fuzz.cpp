// libFuzzer target for the telnet filter of a handed-over socket. Whatever the
// caller sends: no more data comes out than went in, every answer is a single
// WONT or DONT and none is sent twice, and the same bytes cut into reads of
// any lengths give the same data, answers and state as in one read. The
// door's own output, escaped and read back, is the output itself with only
// the NUL or LF after a CR gone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "services/telnet.h"

namespace {

using services::telnet::Filter;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "telnet: %s\n", what);
  std::abort();
}

std::string receiveAll(Filter& f, const uint8_t* in, size_t n) {
  std::string out(n, '\0');
  const size_t kept = services::telnet::receive(f, in, n, reinterpret_cast<uint8_t*>(out.data()));
  if (kept > n) broken("more data out than in");
  out.resize(kept);
  return out;
}

void checkReplies(const std::string& replies) {
  if (replies.size() % 3 != 0 || replies.size() > 2 * 256 * 3) broken("answers of a wrong size");
  std::set<std::string> seen;
  for (size_t i = 0; i < replies.size(); i += 3) {
    const auto verb = static_cast<uint8_t>(replies[i + 1]);
    if (static_cast<uint8_t>(replies[i]) != services::telnet::kIac ||
        (verb != services::telnet::kWont && verb != services::telnet::kDont))
      broken("an answer that is no WONT or DONT");
    if (!seen.insert(replies.substr(i, 3)).second) broken("an answer sent twice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Filter whole;
  const std::string wholeData = receiveAll(whole, data, size);
  checkReplies(whole.replies);

  // Read lengths 1 to 8, each picked by the byte that starts the read.
  Filter pieces;
  std::string pieceData;
  for (size_t at = 0; at < size;) {
    const size_t n = std::min<size_t>(1 + data[at] % 8, size - at);
    pieceData += receiveAll(pieces, data + at, n);
    at += n;
  }
  if (pieceData != wholeData || pieces.replies != whole.replies) broken("reads in pieces differ");
  if (pieces.state != whole.state || pieces.verb != whole.verb || pieces.subLength != whole.subLength)
    broken("reads in pieces leave another state");

  std::string sent;
  services::telnet::escape(reinterpret_cast<const char*>(data), size, sent);
  std::string expected;
  for (size_t i = 0; i < size; ++i)
    if (!(i > 0 && data[i - 1] == '\r' && (data[i] == 0 || data[i] == '\n'))) expected += static_cast<char>(data[i]);
  Filter back;
  if (receiveAll(back, reinterpret_cast<const uint8_t*>(sent.data()), sent.size()) != expected ||
      !back.replies.empty())
    broken("escaped output does not read back");
  return 0;
}
