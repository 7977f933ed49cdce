// Two runs' streams side by side: which differ, where first, and the bytes
// around that place in each.
#include <algorithm>
#include <cstdio>
#include <string>

#include "differential/differential.h"

namespace differential {

namespace {

constexpr size_t kContext = 40;  // bytes shown before and after the first difference

// Shows up to kContext bytes on each side of the mark: at 100 it takes 60 to 99 and 100 to 139, at
// 10 it starts from 0. "(end)" means this stream stops where the other goes on.
std::string around(const std::string& s, size_t at) {
  const size_t from = at > kContext ? at - kContext : 0;
  std::string shown = escaped(s.substr(from, at - from));
  shown += " >>> ";
  shown += at < s.size() ? escaped(s.substr(at, kContext)) : "(end)";
  return shown;
}

}  // namespace

// A backslash is doubled so that it cannot be mistaken for the start of an escape. Bytes are read
// as unsigned, so 0xff prints as \xff and is not sign-extended.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == 27) {
      out += "\\e";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Streams are paired by name and equal ones are left out, so an empty result means the two runs
// match.
std::vector<Difference> compare(const Streams& reference, const Streams& candidate) {
  std::vector<Difference> found;
  for (const auto& [name, ref] : reference) {
    const auto other = candidate.find(name);
    if (other == candidate.end()) {
      found.push_back({name, "only the reference has it (" + std::to_string(ref.size()) + " bytes)"});
      continue;
    }
    const std::string& cand = other->second;
    if (ref == cand) continue;
    // Given both ends, mismatch() stops at the shorter stream, so a stream that is a prefix of the
    // other differs at its own length.
    const auto [r, c] = std::mismatch(ref.begin(), ref.end(), cand.begin(), cand.end());
    const size_t at = static_cast<size_t>(r - ref.begin());
    const size_t line = static_cast<size_t>(std::count(ref.begin(), r, '\n')) + 1;
    std::string detail = "first difference at offset " + std::to_string(at) + " (line " + std::to_string(line) +
                         "); reference " + std::to_string(ref.size()) + " bytes, candidate " +
                         std::to_string(cand.size()) + " bytes\n";
    detail += "      reference: " + around(ref, at) + "\n";
    detail += "      candidate: " + around(cand, at);
    (void)c;
    found.push_back({name, detail});
  }
  // The first loop goes by the reference's names, so streams that only the candidate has need this
  // second pass.
  for (const auto& [name, cand] : candidate)
    if (!reference.count(name))
      found.push_back({name, "only the candidate has it (" + std::to_string(cand.size()) + " bytes)"});
  return found;
}

}  // namespace differential
