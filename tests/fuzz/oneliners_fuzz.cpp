// libFuzzer target for the oneliner file reader and the save. Whatever
// quilbord.qwb holds: LOADONELINERS gives each slot as its record holds it
// (zeros past the end of the file), split so that the fields put together
// give the record again, or ends with "Bad record length" exactly when a slot
// claims more than 126 bytes; an empty first slot brings six placeholders. A
// save then moves slots 2 to 6 up and puts the new line last, changing only
// length words and texts of the file; what the wall shows of any record holds
// no control byte. The reader of the sysop's commands agrees with the call's
// loader (the same records, or the same error) and never writes or ends the
// program, and the wall's text, list and JSON hold no control byte either.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/cp437.h"
#include "base/fatal.h"
#include "door/oneliners.h"
#include "door/wallformats.h"
#include "fuzzsupport.h"

namespace {

using fuzzsupport::broken;
using fuzzsupport::lengthWord;
using fuzzsupport::onlyRecordsChanged;
using fuzzsupport::recordText;

constexpr char kFile[] = "quilbord.qwb";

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
    const std::string visible = base::visibleText(*shown);
    check(visible.size() == shown->size() && !fuzzsupport::hasControlBytes(visible), "a control byte shown");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzsupport::InDoorDirectory inside;
  const std::string before(reinterpret_cast<const char*>(data), size);
  fuzzsupport::writeFile(kFile, before);
  ::unlink("quilbord.log");  // it only grows

  // Read first, as a sysop's command would before any call.
  const door::Wall wall = door::readWall();
  check(fuzzsupport::readFile(kFile) == before, "the reader changed the file");
  for (const std::string& shown : {door::wallText(wall.slots), door::wallList(wall.slots),
                                   door::wallJson(wall.slots, config::Settings{})}) {
    for (unsigned char b : shown) check(b >= 32 || b == '\n', "a control byte in a format");
  }

  door::OnelinerState oneliners;
  const auto load = [&] { door::LOADONELINERS(oneliners); };
  if (!fuzzsupport::loadUnlessDamaged("oneliners", kFile, before, 6, load)) {
    check(base::fatalText(wall.error.text, wall.error.file) == "Bad record length (quilbord.qwb)",
          "the reader missed the damage");
    return 0;
  }
  check(!wall.error, "the reader found damage the load did not");
  for (int n = 1; n <= 6; ++n)
    check(wall.slots[n - 1].raw == door::RAW(oneliners, n), "the reader and the load differ");
  const bool fresh = lengthWord(before, 1) == 0;
  const std::string loaded = fuzzsupport::readFile(kFile);
  check(onlyRecordsChanged(before, loaded, 6), "the load changed more than the records");
  for (int n = 1; n <= 6; ++n) {
    const std::string want = fresh ? std::string(door::kPlaceholderRecord) : recordText(before, n);
    check(door::RAW(oneliners, n) == want, "a slot misread");
    checkSplit(oneliners.slots[n - 1]);
  }

  const std::string line = before.substr(0, std::min<size_t>(size, 60));
  door::ADDONELINER(oneliners, line, "Fuzz Caller", "9");
  const std::string after = fuzzsupport::readFile(kFile);
  check(onlyRecordsChanged(loaded, after, 6), "the save changed more than the records");
  for (int n = 1; n <= 5; ++n) check(recordText(after, n) == recordText(loaded, n + 1), "a slot not moved up");
  check(recordText(after, 6) == line + "\x12" "Fuzz Caller\x14" "9", "the new line not last");
  return 0;
}
