#include "door/oneliners.h"

#include <fcntl.h>

#include <cerrno>

#include "base/fatal.h"
#include "base/recordfile.h"
#include "door/log.h"

namespace door {

namespace {

// Slots 1 to 6: all a save reads and writes back.
constexpr std::size_t kImageBytes = kOnelinerSlots * base::kRecordSize;

// Nodes serialise on an advisory lock over the whole file, held only while one
// operation runs: shared while a node reads, exclusive while it writes.
void lock(const OnelinerState& oneliners, int fd, short type) {
  base::lockRecordFile(fd, type, kOnelinerFile, oneliners.lockWait ? *oneliners.lockWait : base::plainLockWait());
}

std::string slotOf(const std::string& image, int n) { return base::recordAt(image, n, kOnelinerFile); }

// Six placeholders over the image, tails kept.
void putPlaceholders(std::string& image) {
  for (int n = 1; n <= kOnelinerSlots; ++n) base::putRecord(image, n, kPlaceholderRecord, kOnelinerFile);
}

}  // namespace

const std::string& RAW(const OnelinerState& oneliners, int n) { return oneliners.slots.at(n - 1).raw; }
const std::string& TEXT(const OnelinerState& oneliners, int n) { return oneliners.slots.at(n - 1).text; }
const std::string& AUTHOR(const OnelinerState& oneliners, int n) { return oneliners.slots.at(n - 1).author; }
const std::string& COLOR(const OnelinerState& oneliners, int n) { return oneliners.slots.at(n - 1).color; }

Oneliner parseOneliner(const std::string& raw) {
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

base::FileError parseWall(const std::string& image, Slots& slots) {
  std::string first;
  if (base::FileError error = base::recordChecked(image, 1, kOnelinerFile, first)) return error;
  if (first.empty()) {
    for (Oneliner& one : slots) one = parseOneliner(kPlaceholderRecord);
    return {};
  }
  // Every slot is checked before any changes.
  Slots read;
  for (int n = 1; n <= kOnelinerSlots; ++n) {
    std::string raw;
    if (base::FileError error = base::recordChecked(image, n, kOnelinerFile, raw)) return error;
    read[n - 1] = parseOneliner(raw);
  }
  slots = read;
  return {};
}

Wall readWall() {
  Wall wall;
  std::string image;
  wall.error = base::readOnly(kOnelinerFile, kImageBytes, image, true);
  if (!wall.error) wall.error = parseWall(image, wall.slots);
  return wall;
}

Removal removeOneliner(int n, const std::string* expected) {
  Removal removal;
  base::FileError& error = removal.error;
  // Never created here: a missing file has nothing to take off.
  const int fd = base::openChecked(kOnelinerFile, O_RDWR, error);
  if (fd < 0) return removal;
  base::OpenFile file{fd};
  std::string image;
  Slots slots;
  if ((error = base::lockChecked(fd, F_WRLCK, kOnelinerFile))) return removal;
  if ((error = base::readChecked(fd, kImageBytes, kOnelinerFile, image))) return removal;
  if ((error = parseWall(image, slots))) return removal;
  removal.removed = slots.at(n - 1);
  if (expected && removal.removed.raw != *expected) {
    removal.moved = true;
    return removal;
  }
  for (int k = n; k > 1; --k) slots[k - 1] = slots[k - 2];
  slots[0] = parseOneliner(kPlaceholderRecord);
  // All six go back, so a file whose slot 1 was empty holds the placeholders it showed.
  for (int k = 1; k <= kOnelinerSlots; ++k) base::putRecord(image, k, slots[k - 1].raw, kOnelinerFile);
  if ((error = base::storeChecked(fd, image, kOnelinerFile))) return removal;
  error = file.closeChecked(kOnelinerFile);
  return removal;
}

void LOADONELINERS(OnelinerState& oneliners) {
  for (;;) {
    LOGLINE("Debug: Opened Quillboard Data File");
    base::OpenFile file{base::openRecordFile(kOnelinerFile)};
    lock(oneliners, file.fd, F_RDLCK);
    std::string image = base::readImage(file.fd, kImageBytes, kOnelinerFile);
    if (!slotOf(image, 1).empty()) {
      if (const base::FileError error = parseWall(image, oneliners.slots)) base::fatalError(error);
      file.close(kOnelinerFile);
      return;
    }
    // New or reset file. Another node may fill it between our two locks, so
    // look again once we hold the exclusive one.
    lock(oneliners, file.fd, F_UNLCK);
    lock(oneliners, file.fd, F_WRLCK);
    image = base::readImage(file.fd, kImageBytes, kOnelinerFile);
    if (slotOf(image, 1).empty()) {
      putPlaceholders(image);
      base::storeImage(file.fd, image, kOnelinerFile);
    }
    file.close(kOnelinerFile);
  }
}

void ADDONELINER(OnelinerState& oneliners, const std::string& text, const std::string& author,
                 const std::string& colour) {
  const std::string record = text + kAuthorSeparator + author + kColorSeparator + colour;
  // Refused before the file is touched, so a save never stops halfway.
  if (record.size() > static_cast<size_t>(base::kRecordTextMax))
    base::fatalError("Bad record length", kOnelinerFile);

  base::OpenFile file{base::openRecordFile(kOnelinerFile)};
  lock(oneliners, file.fd, F_WRLCK);
  // The slots as they are now, under the lock, so saves of other nodes since
  // our load are kept; every one is checked before anything is written.
  std::string image = base::readImage(file.fd, kImageBytes, kOnelinerFile);
  std::array<std::string, kOnelinerSlots> kept;
  // A slot 1 found empty means the file was removed or reset since our load;
  // it would be refilled with placeholders at the next load, so do that now
  // and keep the new line instead of losing it then.
  if (slotOf(image, 1).empty()) putPlaceholders(image);
  for (int n = 2; n <= kOnelinerSlots; ++n) kept[n - 2] = slotOf(image, n);
  kept[kOnelinerSlots - 1] = record;
  for (int n = 1; n <= kOnelinerSlots; ++n) base::putRecord(image, n, kept[n - 1], kOnelinerFile);
  base::storeImage(file.fd, image, kOnelinerFile);
  for (int n = 1; n <= kOnelinerSlots; ++n) oneliners.slots[n - 1] = parseOneliner(kept[n - 1]);
  file.close(kOnelinerFile);
}

}  // namespace door
