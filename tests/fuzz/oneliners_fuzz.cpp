// libFuzzer target for the oneliner file reader and the save. Whatever
// quilbord.qwb holds: LOADONELINERS gives each slot as its record holds it
// (zeros past the end of the file), split so that the fields put together
// give the record again, or ends with "Bad record length" exactly when a slot
// claims more than 126 bytes; an empty first slot brings six placeholders. A
// save then moves slots 2 to 6 up and puts the new line last, changing only
// length words and texts of the file; what the wall shows of any record holds
// no control byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/oneliners.h"
#include "fuzzsupport.h"
#include "termlib/text.h"

namespace {

using fuzzsupport::broken;
using fuzzsupport::lengthWord;
using fuzzsupport::recordText;

constexpr char kFile[] = "quilbord.qwb";
constexpr size_t kImageBytes = 6 * 128;

void check(bool ok, const std::string& what) {
  if (!ok) broken("oneliners", what);
}

// The fields of a slot put together again give its record.
void checkSplit(const door::Oneliner& one) {
  const bool hasColour = one.raw.find('\x14') != std::string::npos;
  const bool hasAuthor = one.raw.substr(0, one.raw.rfind('\x14')).find('\x12') != std::string::npos;
  std::string whole = one.text;
  if (hasAuthor) whole += '\x12' + one.author;
  if (hasColour) whole += '\x14' + one.color;
  check(whole == one.raw, "the fields do not give the record");
  check(one.color.find('\x14') == std::string::npos && one.author.find('\x12') == std::string::npos,
        "a separator inside a field");
  for (const std::string* shown : {&one.text, &one.author}) {
    const std::string visible = termlib::visibleText(*shown);
    check(visible.size() == shown->size() && !fuzzsupport::hasControlBytes(visible), "a control byte shown");
  }
}

bool onlyRecordsChanged(const std::string& before, const std::string& after) {
  if (after.size() < before.size()) return false;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int n = static_cast<int>(i / 128) + 1;
    if (i >= kImageBytes || i % 128 >= 2 + lengthWord(after, n)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzsupport::InDoorDirectory inside;
  const std::string before(reinterpret_cast<const char*>(data), size);
  fuzzsupport::writeFile(kFile, before);
  ::unlink("quilbord.log");  // it only grows

  const bool fresh = lengthWord(before, 1) == 0;
  bool damaged = false;
  for (int n = 1; n <= 6 && !fresh; ++n) damaged = damaged || lengthWord(before, n) > 126;
  door::resetOneliners();
  try {
    door::LOADONELINERS();
    check(!damaged, "a damaged slot was read");
  } catch (const fuzzsupport::Fatal& f) {
    check(damaged && f.report == "Bad record length (quilbord.qwb)", "unexpected report " + f.report);
    check(fuzzsupport::readFile(kFile) == before, "a damaged file was changed");
    return 0;
  }
  const std::string loaded = fuzzsupport::readFile(kFile);
  check(onlyRecordsChanged(before, loaded), "the load changed more than the records");
  for (int n = 1; n <= 6; ++n) {
    const std::string want = fresh ? std::string(door::kPlaceholderRecord) : recordText(before, n);
    check(door::RAW(n) == want, "a slot misread");
    checkSplit(door::oneliners.slots[n - 1]);
  }

  const std::string line = before.substr(0, std::min<size_t>(size, 60));
  door::ADDONELINER(line, "Fuzz Caller", "9");
  const std::string after = fuzzsupport::readFile(kFile);
  check(onlyRecordsChanged(loaded, after), "the save changed more than the records");
  for (int n = 1; n <= 5; ++n) check(recordText(after, n) == recordText(loaded, n + 1), "a slot not moved up");
  check(recordText(after, 6) == line + "\x12" "Fuzz Caller\x14" "9", "the new line not last");
  return 0;
}
