#include "door/oneliners.h"

#include <fcntl.h>

#include <cerrno>

#include "base/fatal.h"
#include "base/recordfile.h"
#include "door/log.h"

namespace door {

OnelinerState oneliners;

namespace {

// Nodes serialise on an advisory lock over the whole file, held only while one
// operation runs: shared while a node reads, exclusive while it writes.
void lockFile(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  while (::fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno != EINTR) base::fileFailure(errno, kOnelinerFile);
  }
}

void readSlots(int fd) {
  for (int n = 1; n <= kOnelinerSlots; ++n)
    oneliners.slots[n - 1] = PARSEONELINER(base::readRecord(fd, n, kOnelinerFile));
}

}  // namespace

const std::string& RAW(int n) { return oneliners.slots.at(n - 1).raw; }
const std::string& TEXT(int n) { return oneliners.slots.at(n - 1).text; }
const std::string& AUTHOR(int n) { return oneliners.slots.at(n - 1).author; }
const std::string& COLOR(int n) { return oneliners.slots.at(n - 1).color; }

Oneliner PARSEONELINER(const std::string& raw) {
  Oneliner one;
  one.raw = raw;
  // The colour is digits and never holds a separator, so the last byte 20
  // ends the author even when a caller typed separators into the line.
  const auto c = raw.rfind(kColorSeparator);
  const std::string front = c == std::string::npos ? raw : raw.substr(0, c);
  one.color = c == std::string::npos ? "15" : raw.substr(c + 1);
  const auto a = front.rfind(kAuthorSeparator);
  if (a == std::string::npos) {
    one.text = front;
  } else {
    one.text = front.substr(0, a);
    one.author = front.substr(a + 1);
  }
  return one;
}

void LOADONELINERS() {
  for (;;) {
    LOGLINE("Debug: Opened Quillboard Data File");
    base::OpenFile file{base::openRecordFile(kOnelinerFile)};
    lockFile(file.fd, F_RDLCK);
    if (!base::readRecord(file.fd, 1, kOnelinerFile).empty()) {
      readSlots(file.fd);
      file.close(kOnelinerFile);
      return;
    }
    // New or reset file. Another node may fill it between our two locks, so
    // look again once we hold the exclusive one.
    lockFile(file.fd, F_UNLCK);
    lockFile(file.fd, F_WRLCK);
    if (base::readRecord(file.fd, 1, kOnelinerFile).empty()) {
      for (int n = 1; n <= kOnelinerSlots; ++n)
        base::writeRecord(file.fd, n, kPlaceholderRecord, kOnelinerFile);
    }
    file.close(kOnelinerFile);
  }
}

void ADDONELINER(const std::string& text, const std::string& author, const std::string& colour) {
  const std::string record = text + kAuthorSeparator + author + kColorSeparator + colour;
  // Refused before the file is touched, so a save never stops halfway.
  if (record.size() > static_cast<size_t>(base::kRecordTextMax)) base::FATALERROR("Bad record length");

  base::OpenFile file{base::openRecordFile(kOnelinerFile)};
  lockFile(file.fd, F_WRLCK);
  // Read every slot before the first write: a damaged length word ends the
  // program while the file is still whole.
  // A slot 1 found empty means the file was removed or reset since our load;
  // it would be refilled with placeholders at the next load, so do that now
  // and keep the new line instead of losing it then.
  std::array<std::string, kOnelinerSlots> kept;
  const bool fresh = base::readRecord(file.fd, 1, kOnelinerFile).empty();
  for (int n = 2; n <= kOnelinerSlots; ++n)
    kept[n - 2] = fresh ? std::string(kPlaceholderRecord) : base::readRecord(file.fd, n, kOnelinerFile);
  kept[kOnelinerSlots - 1] = record;
  for (int n = 1; n <= kOnelinerSlots; ++n) {
    base::writeRecord(file.fd, n, kept[n - 1], kOnelinerFile);
    oneliners.slots[n - 1] = PARSEONELINER(kept[n - 1]);
  }
  file.close(kOnelinerFile);
}

void RESETONELINERS() { oneliners = OnelinerState{}; }

}  // namespace door
