// libFuzzer target for the local screen emulator. Whatever the bytes, with any
// window height and AVATAR on or off: the cursor stays inside the window and
// its cell offset belongs to it, no repeat pattern is left playing and
// nothing is drawn, scrolled or cleared outside the window. The same bytes
// fed as texts of any lengths through emulateText, and through
// emulateTextForUtf8 with its copy for a UTF-8 caller, leave the same window
// and the same emulator as byte by byte through EMULATECHAR; the copy holds
// one to three bytes for each byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/textcells.h"
#include "termlib/emulator.h"

namespace {

constexpr size_t kRowBytes = base::kRowBytes;

[[noreturn]] void broken(const char* what, size_t at) {
  std::fprintf(stderr, "emulator: %s after input byte %zu\n", what, at);
  std::abort();
}

// A fresh emulator for the scene byte (window rows 1 to 25, AVATAR on or
// off). Its cells are a block of exactly the window's size, blank, so that a
// cell drawn, scrolled or cleared outside the window lands in
// AddressSanitizer's red zone.
struct Scene {
  explicit Scene(uint8_t scene)
      : rows(static_cast<int16_t>(1 + (scene & 0x1F) % 25)),
        windowBytes(static_cast<size_t>(rows) * kRowBytes),
        window(new uint8_t[windowBytes]),
        emulator(window.get(), {.avatar = (scene & 0x40) == 0, .windowRows = rows}) {
    for (size_t i = 0; i < windowBytes; i += 2) {
      window[i] = ' ';
      window[i + 1] = 7;
    }
  }

  bool sameWindow(const Scene& other) const {
    return std::memcmp(window.get(), other.window.get(), windowBytes) == 0;
  }

  int16_t rows;
  size_t windowBytes;
  std::unique_ptr<uint8_t[]> window;
  termlib::Emulator emulator;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;

  Scene byByte(data[0]);
  const termlib::Emulator& emu = byByte.emulator;
  const int16_t rows = byByte.rows;
  for (size_t i = 1; i < size; ++i) {
    byByte.emulator.EMULATECHAR(data[i]);
    if (emu.row() < 1 || emu.row() > rows || emu.column() < 1 || emu.column() > 80)
      broken("cursor outside the window", i);
    if (emu.cellOffset() != (emu.row() - 1) * static_cast<int>(kRowBytes) + (emu.column() - 1) * 2)
      broken("cell offset not at the cursor", i);
    if (emu.playing()) broken("repeat pattern still playing", i);
  }

  // The texts' lengths (1 to 16) are picked by the bytes that start them.
  Scene byText(data[0]);
  for (size_t at = 1; at < size;) {
    const size_t length = std::min<size_t>(1 + data[at] % 16, size - at);
    byText.emulator.emulateText(std::string(reinterpret_cast<const char*>(data + at), length));
    at += length;
  }
  if (!byText.emulator.sameState(emu)) broken("emulateText left another emulator state", size - 1);
  if (!byText.sameWindow(byByte)) broken("emulateText drew another window", size - 1);

  // The same texts with the copy for a UTF-8 caller.
  Scene byCopy(data[0]);
  std::string copy;
  size_t least = 0, most = 0;  // what the copy may hold: one or three bytes a byte
  for (size_t at = 1; at < size;) {
    const size_t length = std::min<size_t>(1 + data[at] % 16, size - at);
    byCopy.emulator.emulateTextForUtf8(std::string(reinterpret_cast<const char*>(data + at), length), copy);
    least += length;
    most += 3 * length;
    at += length;
  }
  if (copy.size() < least || copy.size() > most) broken("the UTF-8 copy has a wrong length", size - 1);
  if (!byCopy.emulator.sameState(emu)) broken("emulateTextForUtf8 left another emulator state", size - 1);
  if (!byCopy.sameWindow(byByte)) broken("emulateTextForUtf8 drew another window", size - 1);
  return 0;
}
