#include "base/recordfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/fatal.h"

namespace base {

void fileFailure(int err, const char* path) { FATALERROR(FILEERRORTEXT(err, path)); }

int openFile(const char* path, int flags) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int openRecordFile(const char* path) {
  const int fd = openFile(path, O_RDWR | O_CREAT);
  if (fd < 0) fileFailure(errno, path);
  return fd;
}

std::string readRecord(int fd, int n, const char* path) {
  unsigned char buf[kRecordSize] = {};  // what lies past the end stays zero
  const off_t base = static_cast<off_t>(n - 1) * kRecordSize;
  size_t got = 0;
  while (got < sizeof buf) {
    ssize_t r = ::pread(fd, buf + got, sizeof buf - got, base + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      fileFailure(errno, path);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  const unsigned length = buf[0] | (buf[1] << 8);
  if (length > static_cast<unsigned>(kRecordTextMax)) FATALERROR("Bad record length");
  return std::string(reinterpret_cast<const char*>(buf + 2), length);
}

void writeRecord(int fd, int n, const std::string& text, const char* path) {
  if (text.size() > static_cast<size_t>(kRecordTextMax)) FATALERROR("Bad record length");
  std::string bytes;
  bytes.reserve(2 + text.size());
  bytes += static_cast<char>(text.size() & 0xFF);
  bytes += static_cast<char>((text.size() >> 8) & 0xFF);
  bytes += text;
  const off_t base = static_cast<off_t>(n - 1) * kRecordSize;
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t w = ::pwrite(fd, bytes.data() + put, bytes.size() - put, base + static_cast<off_t>(put));
    if (w < 0) {
      if (errno == EINTR) continue;
      fileFailure(errno, path);
    }
    if (w == 0) fileFailure(ENOSPC, path);
    put += static_cast<size_t>(w);
  }
}

void closeRecordFile(int fd, const char* path) {
  // A close interrupted by a signal has released the descriptor on Linux:
  // retrying could close another file, so EINTR counts as closed.
  if (::close(fd) != 0 && errno != EINTR) fileFailure(errno, path);
}

void OpenFile::closeQuietly(int fd) { ::close(fd); }

}  // namespace base
