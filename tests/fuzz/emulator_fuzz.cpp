// libFuzzer target for the local screen emulator. Whatever the bytes, with any
// window height and AVATAR on or off: the cursor stays inside the window and
// its cell offset belongs to it, no repeat pattern is left playing, nothing is
// written outside the window and the status rows stay as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "services/scripted.h"
#include "services/services.h"
#include "termlib/emulator.h"
#include "termlib/state.h"

namespace {

constexpr size_t kRowBytes = 160;

[[noreturn]] void broken(const char* what, size_t at) {
  std::fprintf(stderr, "emulator: %s after input byte %zu\n", what, at);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using termlib::emu;

  // The first byte sets the scene: window rows 1 to 25, AVATAR, monochrome.
  const uint8_t scene = data[0];
  const int16_t rows = static_cast<int16_t>(1 + (scene & 0x1F) % 25);
  services::scripted::install();
  termlib::RESETLIBRARY();
  termlib::lib.lastRow = rows;
  termlib::lib.avatarOn = (scene & 0x40) ? 0 : 1;
  termlib::lib.monochrome = (scene & 0x80) != 0;
  termlib::EMULATORINIT();

  // Status rows in a pattern no output draws by accident; scrolling and
  // clearing (the video BIOS) act on this memory.
  uint8_t* screen = services::VIDEOMEMORY();
  const size_t windowBytes = static_cast<size_t>(rows) * kRowBytes;
  for (size_t i = windowBytes; i < services::kVideoBytes; i += 2) {
    screen[i] = 0xB1;
    screen[i + 1] = 0x5A;
  }
  uint8_t status[services::kVideoBytes];
  std::memcpy(status, screen + windowBytes, services::kVideoBytes - windowBytes);

  // Direct cell writes go to a block of exactly the window's size, so one
  // that leaves the window lands in AddressSanitizer's red zone.
  std::unique_ptr<uint8_t[]> window(new uint8_t[windowBytes]);
  std::memcpy(window.get(), screen, windowBytes);
  emu.video = window.get();

  for (size_t i = 1; i < size; ++i) {
    termlib::EMULATECHAR(data[i]);
    if (emu.row < 1 || emu.row > rows || emu.column < 1 || emu.column > 80)
      broken("cursor outside the window", i);
    if (emu.offset != (emu.row - 1) * static_cast<int>(kRowBytes) + (emu.column - 1) * 2)
      broken("cell offset not at the cursor", i);
    if (emu.playing) broken("repeat pattern still playing", i);
  }
  if (std::memcmp(status, screen + windowBytes, services::kVideoBytes - windowBytes) != 0)
    broken("status rows changed", size - 1);
  return 0;
}
