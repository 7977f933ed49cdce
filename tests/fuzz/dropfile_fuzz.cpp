// libFuzzer target for the drop-file reader. The first byte picks the type
// (every type the reader knows), the rest is the file. Whatever it holds, the
// reader takes the type its name says and returns; the names it keeps hold
// no control byte, also once put into capitalised form; no field is longer
// than the file could make it; and a record saved under the name fits a slot.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/callstate.h"
#include "door/dropfile.h"
#include "door/wall.h"
#include "fuzzsupport.h"
#include "services/services.h"
#include "termlib/propername.h"

namespace {

using fuzzsupport::broken;

void check(bool ok, const std::string& what) {
  if (!ok) broken("dropfile", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzzsupport::InDoorDirectory inside;
  const auto types = door::dropFileTypes();
  const door::DropFileType& picked = types[data[0] % types.size()];
  const int16_t type = picked.number;
  const char* name = picked.name;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzsupport::writeFile(name, bytes);

  door::CallState call;
  call.commandLine = name;
  try {
    door::READDROPFILE(call);
  } catch (const services::ProgramExit&) {
    broken("dropfile", std::string("a present ") + name + " was not read");
  } catch (const base::FatalReport& f) {
    broken("dropfile", "fatal error " + f.text);
  }
  check(call.DROPTYPE == type && call.DROPREAD == 1, "the type its name says");
  for (const std::string* field : {&call.USERNAME, &call.LOCATION, &call.BBSNAME})
    check(!fuzzsupport::hasControlBytes(*field), "a name with a control byte: " + *field);
  // The longest additions a type makes to what it read: " BAUD", a sign, "Unknown".
  const size_t most = bytes.size() + 16;
  for (const std::string* field : {&call.USERNAME, &call.LOCATION, &call.BBSNAME, &call.BAUDTEXT,
                                   &call.COMPORT, &call.EMULCODE, &call.MINUTESTEXT, &call.SECLEVEL, &call.node})
    check(field->size() <= most, "a field longer than the file");
  if (type == door::kDoor32Type) (void)door::handedLine(call);

  std::string author = call.USERNAME;
  const size_t length = author.size();
  termlib::PROPERNAME(author);
  check(author.size() == length && !fuzzsupport::hasControlBytes(author), "the capitalised name");
  std::string text(78, 'x');
  door::fitRecord(text, author, "15");
  check(text.size() + author.size() + 4 <= door::kRecordLimit, "a record that does not fit its slot");
  return 0;
}
