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
using fuzzsupport::recordText;

constexpr char kFile[] = "quilbord.cfg";
constexpr size_t kImageBytes = 25 * 128;

void check(bool ok, const std::string& what) {
  if (!ok) broken("settings", what);
}

// Whether `after` differs from `before` only in the length words and texts
// of records 1 to last as written, and in growth past the old end.
bool onlyRecordsChanged(const std::string& before, const std::string& after, int last) {
  if (after.size() < before.size()) return false;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int n = static_cast<int>(i / 128) + 1;
    if (n > last || i >= kImageBytes || i % 128 >= 2 + lengthWord(after, n)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzsupport::InDoorDirectory inside;
  const std::string before(reinterpret_cast<const char*>(data), size);
  fuzzsupport::writeFile(kFile, before);

  const bool fresh = lengthWord(before, 1) == 0;
  bool damaged = false;
  for (int n = 1; n <= 10 && !fresh; ++n) damaged = damaged || lengthWord(before, n) > 126;
  config::resetConfig();
  try {
    config::LOADCONFIG();
    check(!damaged, "a damaged record was read");
  } catch (const fuzzsupport::Fatal& f) {
    check(damaged && f.report == "Bad record length (quilbord.cfg)", "unexpected report " + f.report);
    check(fuzzsupport::readFile(kFile) == before, "a damaged file was changed");
    return 0;
  }
  const std::string loaded = fuzzsupport::readFile(kFile);
  if (fresh) {
    check(config::settings.opening_line == "Welcome to Quillboard!", "defaults for an empty first record");
    check(onlyRecordsChanged(before, loaded, 25), "the defaults changed more than the records");
    check(recordText(loaded, 25) == "Unused # 25", "the filler");
  } else {
    check(loaded == before, "a load changed the file");
    for (int n = 1; n <= 10; ++n) check(config::setting(n) == recordText(before, n), "a setting misread");
  }

  // Settings made of the file's own bytes, each as long as a record holds.
  for (int n = 1; n <= 10; ++n) {
    const size_t from = (static_cast<size_t>(n) * 37) % (size + 1);
    config::setting(n) = before.substr(from, std::min<size_t>(126, (n * 13) % 127));
  }
  config::settings.opening_line += "!";  // never empty, so the next load reads it back
  if (config::settings.opening_line.size() > 126) config::settings.opening_line.resize(126);
  std::string saved[10];
  for (int n = 1; n <= 10; ++n) saved[n - 1] = config::setting(n);
  config::SAVECONFIG();
  const std::string after = fuzzsupport::readFile(kFile);
  check(onlyRecordsChanged(loaded, after, 10), "a save changed more than the records");
  config::resetConfig();
  config::LOADCONFIG();
  for (int n = 1; n <= 10; ++n) check(config::setting(n) == saved[n - 1], "a setting did not read back");
  return 0;
}
