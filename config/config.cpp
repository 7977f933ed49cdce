#include "config/config.h"

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

#include "base/fatal.h"
#include "base/recordfile.h"

namespace config {

namespace {

constexpr char kFile[] = "quilbord.cfg";
constexpr int kSettingRecords = 10;
constexpr int kLastRecord = 25;

constexpr const char* kDefaults[kSettingRecords] = {
    "Welcome to Quillboard!",
    "Fine! Be that way!",
    "Enter your line:",
    "Is that what you want to save?",
    "[Slap A Key]",
    "Ya wanna add a line?",
    "qugrn.ans",
    "Saving...",
    "Done!",
    "78",
};

// Read/write first; a file the system will not open that way still loads
// through a write-only or read-only open, and fails only when an operation
// the open does not allow is tried. If no open works, the read/write error
// is the one reported: it names the real cause (a read-only open of a file
// that could not be created would only say "File not found").
int openConfig() {
  const int modes[] = {O_RDWR | O_CREAT, O_WRONLY | O_CREAT, O_RDONLY};
  int firstError = 0;
  for (int mode : modes) {
    const int fd = base::openFile(kFile, mode);
    if (fd >= 0) return fd;
    if (firstError == 0) {
      firstError = errno;
      if (errno != EACCES && errno != EPERM && errno != EROFS) break;
    }
  }
  base::fileFailure(firstError, kFile);
}

// "Unused #" and n as a signed decimal with a blank for the plus sign.
std::string fillerText(int n) { return "Unused # " + std::to_string(n); }

// Each record's setting, in record order.
constexpr std::string Settings::*kRecordSettings[kSettingRecords] = {
    &Settings::opening_line,   &Settings::exit_message,     &Settings::enter_message_line,
    &Settings::save_that_message, &Settings::pause_string,  &Settings::add_line_message,
    &Settings::ansi_file_name, &Settings::saving_message,   &Settings::done_message,
    &Settings::line_length,
};

std::string Settings::*recordSetting(int record) {
  if (record < 1 || record > kSettingRecords)
    throw std::out_of_range("setting: record " + std::to_string(record));
  return kRecordSettings[record - 1];
}

}  // namespace

std::string& setting(Settings& of, int record) { return of.*recordSetting(record); }
const std::string& setting(const Settings& of, int record) { return of.*recordSetting(record); }

// The records both programs use: the ten settings and the filler.
constexpr std::size_t kImageBytes = kLastRecord * base::kRecordSize;

void LOADCONFIG(Settings& into) {
  base::OpenFile file{openConfig()};
  std::string image = base::readImage(file.fd, kImageBytes, kFile);
  if (base::recordAt(image, 1, kFile).empty()) {
    for (int n = 1; n <= kSettingRecords; ++n) base::putRecord(image, n, kDefaults[n - 1], kFile);
    for (int n = kSettingRecords + 1; n <= kLastRecord; ++n) base::putRecord(image, n, fillerText(n), kFile);
    base::storeImage(file.fd, image, kFile);
  }
  for (int n = 1; n <= kSettingRecords; ++n) setting(into, n) = base::recordAt(image, n, kFile);
  file.close(kFile);
}

base::FileError readSettings(Settings& into) {
  std::string image;
  // Not locked: quconf's save is one write, and the door takes no lock on it either.
  if (base::FileError error = base::readOnly(kFile, kImageBytes, image, false)) return error;
  std::string first;
  if (base::FileError error = base::recordChecked(image, 1, kFile, first)) return error;
  Settings read;
  for (int n = 1; n <= kSettingRecords; ++n) {
    if (first.empty()) {
      setting(read, n) = kDefaults[n - 1];
    } else if (base::FileError error = base::recordChecked(image, n, kFile, setting(read, n))) {
      return error;
    }
  }
  into = read;
  return {};
}

void SAVECONFIG(const Settings& from) {
  base::OpenFile file{openConfig()};
  // The tails of records 1 to 10 and records 11 to 25 go back as they were.
  std::string image = base::readImage(file.fd, kImageBytes, kFile);
  for (int n = 1; n <= kSettingRecords; ++n) base::putRecord(image, n, setting(from, n), kFile);
  base::storeImage(file.fd, image, kFile);
  file.close(kFile);
}

base::FileError pictureNameError(const Settings& set) {
  if (!set.ansi_file_name.empty()) return {};
  return {"ANSi File Name is empty", kFile};
}

void requireWritableConfig() {
  const int fd = base::openFile(kFile, O_RDWR);
  if (fd < 0 && errno == ENOENT) return;
  if (fd < 0) base::fileFailure(errno, kFile);
  base::closeRecordFile(fd, kFile);
}

}  // namespace config
