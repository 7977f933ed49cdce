// What the fuzz targets of the file readers share: a directory of their own
// to work in, the fatal report turned into an exception, and the files.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/fatal.h"
#include "support/scripted.h"

namespace fuzzsupport {


[[noreturn]] inline void broken(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", target, what.c_str());
  std::abort();
}

// For the time it lives, the current directory is the door directory: a
// fresh temporary one, made at the first input. libFuzzer's own paths (the
// corpus, the artifacts) may be relative, so each input leaves it again.
// The first one also installs the scripted machine (its clock dates the
// log).
class InDoorDirectory {
 public:
  InDoorDirectory() {
    static int door = -1;
    if (door < 0) {
      std::string pattern = (std::filesystem::temp_directory_path() / "quill-fuzz-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) broken("fuzz", "no temporary directory");
      door = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      services::scripted::install();
    }
    back_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (door < 0 || back_ < 0 || ::fchdir(door) != 0) broken("fuzz", "cannot enter the door directory");
  }
  ~InDoorDirectory() {
    if (::fchdir(back_) != 0) broken("fuzz", "cannot leave the door directory");
    ::close(back_);
  }
  InDoorDirectory(const InDoorDirectory&) = delete;
  InDoorDirectory& operator=(const InDoorDirectory&) = delete;

 private:
  int back_ = -1;
};

inline void writeFile(const char* name, const std::string& bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    broken("fuzz", std::string("cannot write ") + name);
  ::close(fd);
}

inline std::string readFile(const char* name) {
  std::string bytes;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) broken("fuzz", std::string("cannot read ") + name);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

// The length word of record n (from 1) of an image, zero past its end.
inline unsigned lengthWord(const std::string& image, int n) {
  const size_t at = static_cast<size_t>(n - 1) * 128;
  auto byte = [&](size_t i) -> unsigned { return i < image.size() ? static_cast<unsigned char>(image[i]) : 0u; };
  return byte(at) | byte(at + 1) << 8;
}

// The text of record n as the format defines it: zero bytes past the end.
inline std::string recordText(const std::string& image, int n) {
  const size_t at = static_cast<size_t>(n - 1) * 128 + 2;
  std::string text(lengthWord(image, n), '\0');
  for (size_t i = 0; i < text.size() && at + i < image.size(); ++i) text[i] = image[at + i];
  return text;
}

// Whether `after` differs from `before` only in the length words and texts
// of records 1 to last as written, and in growth past the old end.
inline bool onlyRecordsChanged(const std::string& before, const std::string& after, int last) {
  if (after.size() < before.size()) return false;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int n = static_cast<int>(i / 128) + 1;
    if (n > last || i % 128 >= 2 + lengthWord(after, n)) return false;
  }
  return true;
}

// Runs the load of a record file whose first `records` records are read and
// checks its outcome: "Bad record length (file)" exactly when one of them
// claims more than 126 bytes, unless the first is empty (a fresh file), and
// a damaged file left as it was. False when the load ended with that report.
inline bool loadUnlessDamaged(const char* target, const char* file, const std::string& before, int records,
                              const std::function<void()>& load) {
  const bool fresh = lengthWord(before, 1) == 0;
  bool damaged = false;
  for (int n = 1; n <= records && !fresh; ++n) damaged = damaged || lengthWord(before, n) > 126;
  try {
    load();
    if (damaged) broken(target, "a damaged record was read");
  } catch (const base::FatalReport& f) {
    if (!damaged || f.text != "Bad record length (" + std::string(file) + ")")
      broken(target, "unexpected report " + f.text);
    if (readFile(file) != before) broken(target, "a damaged file was changed");
    return false;
  }
  return true;
}

inline bool hasControlBytes(const std::string& text) {
  for (unsigned char b : text)
    if (b < 32 || b == 127) return true;
  return false;
}

}  // namespace fuzzsupport
