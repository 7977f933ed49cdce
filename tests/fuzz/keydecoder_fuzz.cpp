// libFuzzer target for the key decoder, under the door's meaning and under
// quconf's. Whatever the bytes and wherever the typist pauses: the buffer never
// holds more than its limit, no sequence keeps more parameter bytes than its
// limit, a partial sequence lasts until its deadline and no longer, and every
// key is one the program can have (quconf's with a text of one or two bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/keydecoder.h"
#include "editor/fieldkeys.h"

namespace {

constexpr int64_t kWaitMs = 50;

[[noreturn]] void broken(const char* program, const char* what, size_t at) {
  std::fprintf(stderr, "keydecoder (%s): %s after input byte %zu\n", program, what, at);
  std::abort();
}

// A character 1..255 or minus a scan code; Alt only with a scan code.
bool pcKey(base::Key k) { return k.code != 0 && k.code >= -255 && k.code <= 255 && (!k.alt || k.code < 0); }

bool quconfKey(base::Key k) {
  if (k.code == base::kRefusedKey) return base::keyText(k.code).empty();
  const size_t length = base::keyText(k.code).size();
  return pcKey(k) && length == (k.code > 0 ? 1u : 2u);
}

void takeKeys(base::KeyDecoder& d, const char* program, bool (*valid)(base::Key), size_t at) {
  if (d.keys.size() > base::kKeyBuffer) broken(program, "the key buffer grew past its limit", at);
  while (d.hasKey())
    if (!valid(d.take())) broken(program, "a key the program cannot have", at);
}

// The bytes as the sysop types them: after byte i the typist pauses past the
// wait when bit i % 64 of the pause pattern is set, else goes on a millisecond
// later. Keys are read only when the buffer is full, as a busy program would.
void run(const uint8_t* data, size_t size, uint64_t pauses, const char* program, base::KeyMeaning meaning,
         bool (*valid)(base::Key)) {
  base::KeyDecoder d(kWaitMs, meaning);
  int64_t now = 0;
  for (size_t i = 0; i < size; ++i) {
    if (d.room() == 0) takeKeys(d, program, valid, i);
    d.feed(data[i], now);
    if (d.keys.size() > base::kKeyBuffer) broken(program, "the key buffer grew past its limit", i);
    if (d.paramLength > base::kSequenceLimit) broken(program, "a sequence kept too many bytes", i);
    if (d.partial() && d.deadline() != now + kWaitMs) broken(program, "the wait is not the caller's", i);
    if ((pauses >> (i % 64)) & 1) {
      const bool waiting = d.partial();
      d.expire(now + kWaitMs - 1);
      if (d.partial() != waiting) broken(program, "a sequence settled before its deadline", i);
      now += kWaitMs;
      d.expire(now);
      if (d.partial()) broken(program, "a sequence outlived its deadline", i);
    } else {
      ++now;
    }
  }
  d.settle();
  if (d.partial()) broken(program, "a sequence outlived the end of the wait", size);
  takeKeys(d, program, valid, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t pauses = 0;
  for (int i = 0; i < 8; ++i) pauses = pauses << 8 | data[i];
  run(data + 8, size - 8, pauses, "door", base::pcKeys, pcKey);
  run(data + 8, size - 8, pauses, "quconf", editor::fieldKeys, quconfKey);
  return 0;
}
