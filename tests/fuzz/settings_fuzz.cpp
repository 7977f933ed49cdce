// libFuzzer target for the settings file reader and writer. Whatever
// quilbord.cfg holds: LOADCONFIG gives each setting as its record holds it
// (zeros past the end of the file), or ends with "Bad record length" exactly
// when one of records 1 to 10 claims more than 126 bytes; a file with an
// empty first record is refilled with the defaults and nothing else changes.
// A SAVECONFIG of any settings reads back as saved, and of the file it
// changes only the records' length words and texts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "fuzzsupport.h"

namespace {

using fuzzsupport::broken;
using fuzzsupport::lengthWord;
using fuzzsupport::onlyRecordsChanged;
using fuzzsupport::recordText;

constexpr char kFile[] = "quilbord.cfg";

void check(bool ok, const std::string& what) {
  if (!ok) broken("settings", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzsupport::InDoorDirectory inside;
  const std::string before(reinterpret_cast<const char*>(data), size);
  fuzzsupport::writeFile(kFile, before);

  config::Settings settings;
  if (!fuzzsupport::loadUnlessDamaged("settings", kFile, before, 10,
                                      [&] { config::LOADCONFIG(settings); }))
    return 0;
  const bool fresh = lengthWord(before, 1) == 0;
  const std::string loaded = fuzzsupport::readFile(kFile);
  if (fresh) {
    check(settings.opening_line == "Welcome to Quillboard!", "defaults for an empty first record");
    check(onlyRecordsChanged(before, loaded, 25), "the defaults changed more than the records");
    check(recordText(loaded, 25) == "Unused # 25", "the filler");
  } else {
    check(loaded == before, "a load changed the file");
    for (int n = 1; n <= 10; ++n) check(config::setting(settings, n) == recordText(before, n), "a setting misread");
  }

  // Settings made of the file's own bytes, each as long as a record holds.
  for (int n = 1; n <= 10; ++n) {
    const size_t from = (static_cast<size_t>(n) * 37) % (size + 1);
    config::setting(settings, n) = before.substr(from, std::min<size_t>(126, (n * 13) % 127));
  }
  settings.opening_line += "!";  // never empty, so the next load reads it back
  if (settings.opening_line.size() > 126) settings.opening_line.resize(126);
  std::string saved[10];
  for (int n = 1; n <= 10; ++n) saved[n - 1] = config::setting(settings, n);
  config::SAVECONFIG(settings);
  const std::string after = fuzzsupport::readFile(kFile);
  check(onlyRecordsChanged(loaded, after, 10), "a save changed more than the records");
  settings = {};
  config::LOADCONFIG(settings);
  for (int n = 1; n <= 10; ++n) check(config::setting(settings, n) == saved[n - 1], "a setting did not read back");
  return 0;
}
