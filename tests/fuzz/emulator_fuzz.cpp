// libFuzzer target for the local screen emulator. Whatever the bytes, with any
// window height and AVATAR on or off: the cursor stays inside the window and
// its cell offset belongs to it, no repeat pattern is left playing, nothing is
// written outside the window and the status rows stay as they were. The same
// bytes fed as texts of any lengths through emulateText, and through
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

#include "services/services.h"
#include "support/scripted.h"
#include "termlib/emulator.h"
#include "termlib/state.h"

namespace {

using termlib::emu;

constexpr size_t kRowBytes = 160;

[[noreturn]] void broken(const char* what, size_t at) {
  std::fprintf(stderr, "emulator: %s after input byte %zu\n", what, at);
  std::abort();
}

// A fresh emulator for the scene byte (window rows 1 to 25, AVATAR,
// monochrome), its status rows in a pattern no output draws by accident.
// Direct cell writes go to a block of exactly the window's size, so one that
// leaves the window lands in AddressSanitizer's red zone; scrolling and
// clearing (the video BIOS) act on the text memory.
struct Scene {
  explicit Scene(uint8_t scene) {
    rows = static_cast<int16_t>(1 + (scene & 0x1F) % 25);
    services::scripted::install();
    termlib::resetLibrary();
    termlib::lib.lastRow = rows;
    termlib::lib.avatarOn = (scene & 0x40) ? 0 : 1;
    termlib::lib.monochrome = (scene & 0x80) != 0;
    termlib::EMULATORINIT();

    screen = services::videoMemory();
    windowBytes = static_cast<size_t>(rows) * kRowBytes;
    for (size_t i = windowBytes; i < services::kVideoBytes; i += 2) {
      screen[i] = 0xB1;
      screen[i + 1] = 0x5A;
    }
    std::memcpy(status, screen + windowBytes, services::kVideoBytes - windowBytes);
    window.reset(new uint8_t[windowBytes]);
    std::memcpy(window.get(), screen, windowBytes);
    emu.video = window.get();
  }

  bool statusKept() const {
    return std::memcmp(status, screen + windowBytes, services::kVideoBytes - windowBytes) == 0;
  }

  int16_t rows = 0;
  uint8_t* screen = nullptr;
  size_t windowBytes = 0;
  uint8_t status[services::kVideoBytes] = {};
  std::unique_ptr<uint8_t[]> window;
};

// All the parser's and the cursor's state (not the video pointer, which each
// pass sets to its own block).
bool sameEmulator(const termlib::Emulator& a, const termlib::Emulator& b) {
  return a.top == b.top && a.bottom == b.bottom && a.row == b.row && a.column == b.column &&
         a.savedRow == b.savedRow && a.savedColumn == b.savedColumn &&
         a.attribute == b.attribute && a.offset == b.offset &&
         a.state == b.state && a.insert == b.insert && a.accumulator == b.accumulator &&
         a.digitSeen == b.digitSeen && a.count == b.count && a.parameters == b.parameters &&
         a.command == b.command && a.argumentsWanted == b.argumentsWanted &&
         a.argumentsHave == b.argumentsHave && a.arguments == b.arguments &&
         a.patternLength == b.patternLength && a.patternHave == b.patternHave &&
         a.pattern == b.pattern && a.playing == b.playing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;

  Scene byByte(data[0]);
  const int16_t rows = byByte.rows;
  for (size_t i = 1; i < size; ++i) {
    termlib::EMULATECHAR(data[i]);
    if (emu.row < 1 || emu.row > rows || emu.column < 1 || emu.column > 80)
      broken("cursor outside the window", i);
    if (emu.offset != (emu.row - 1) * static_cast<int>(kRowBytes) + (emu.column - 1) * 2)
      broken("cell offset not at the cursor", i);
    if (emu.playing) broken("repeat pattern still playing", i);
  }
  if (!byByte.statusKept()) broken("status rows changed", size - 1);
  const termlib::Emulator afterBytes = emu;
  const std::string textMemory(reinterpret_cast<const char*>(byByte.screen), byByte.windowBytes);

  // The texts' lengths (1 to 16) are picked by the bytes that start them.
  Scene byText(data[0]);
  for (size_t at = 1; at < size;) {
    const size_t length = std::min<size_t>(1 + data[at] % 16, size - at);
    termlib::emulateText(std::string(reinterpret_cast<const char*>(data + at), length));
    at += length;
  }
  if (!byText.statusKept()) broken("emulateText changed the status rows", size - 1);
  if (!sameEmulator(emu, afterBytes)) broken("emulateText left another emulator state", size - 1);
  if (std::memcmp(byText.window.get(), byByte.window.get(), byByte.windowBytes) != 0)
    broken("emulateText drew another window", size - 1);
  if (textMemory.compare(0, byText.windowBytes, reinterpret_cast<const char*>(byText.screen),
                         byText.windowBytes) != 0)
    broken("emulateText scrolled or cleared another window", size - 1);

  // The same texts with the copy for a UTF-8 caller.
  Scene byCopy(data[0]);
  std::string copy;
  size_t least = 0, most = 0;  // what the copy may hold: one or three bytes a byte
  for (size_t at = 1; at < size;) {
    const size_t length = std::min<size_t>(1 + data[at] % 16, size - at);
    termlib::emulateTextForUtf8(std::string(reinterpret_cast<const char*>(data + at), length), copy);
    least += length;
    most += 3 * length;
    at += length;
  }
  if (copy.size() < least || copy.size() > most) broken("the UTF-8 copy has a wrong length", size - 1);
  if (!byCopy.statusKept()) broken("emulateTextForUtf8 changed the status rows", size - 1);
  if (!sameEmulator(emu, afterBytes)) broken("emulateTextForUtf8 left another emulator state", size - 1);
  if (std::memcmp(byCopy.window.get(), byByte.window.get(), byByte.windowBytes) != 0)
    broken("emulateTextForUtf8 drew another window", size - 1);
  return 0;
}
