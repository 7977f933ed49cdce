#include "base/recordfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal.h"

namespace base {

namespace {

[[noreturn]] void notRegular(const char* path) { fatalError("Path/File access error", path); }

// Catchable signals held back for as long as it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

int openFile(const char* path, int flags) {
  // O_NONBLOCK keeps a FIFO without a writer (or a device) from blocking the
  // open; what the descriptor turns out to be is checked before any use.
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd < 0) {
    // A FIFO opened for writing without a reader, or a socket, fails the
    // open itself; say what is wrong with it rather than the open's errno.
    const int err = errno;
    if (err != ENOENT && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      notRegular(path);
    errno = err;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    notRegular(path);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    fileFailure(err, path);
  }
  return fd;
}

int openRecordFile(const char* path) {
  const int fd = openFile(path, O_RDWR | O_CREAT);
  if (fd < 0) fileFailure(errno, path);
  return fd;
}

void lockRecordFile(int fd, short type, const char* path) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  while (::fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    // ENOLCK: no locks at all (an NFS mount without its lock service);
    // the others: a file system that will not lock this file.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
      fatalError(kNoLockingText, path);
    fileFailure(errno, path);
  }
}

std::string readImage(int fd, std::size_t bytes, const char* path) {
  std::string image(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t r = ::pread(fd, image.data() + got, bytes - got, static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      fileFailure(errno, path);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  image.resize(got);
  return image;
}

std::string recordAt(const std::string& image, int n, const char* path) {
  const std::size_t base = static_cast<std::size_t>(n - 1) * kRecordSize;
  // What lies past the end of the image reads as zero bytes.
  auto byte = [&](std::size_t at) -> char { return at < image.size() ? image[at] : '\0'; };
  const unsigned length = static_cast<unsigned char>(byte(base)) |
                          static_cast<unsigned char>(byte(base + 1)) << 8;
  if (length > static_cast<unsigned>(kRecordTextMax)) fatalError("Bad record length", path);
  std::string text(length, '\0');
  const std::size_t start = base + 2;
  if (start < image.size()) image.copy(text.data(), std::min<std::size_t>(length, image.size() - start), start);
  return text;
}

void putRecord(std::string& image, int n, const std::string& text, const char* path) {
  if (text.size() > static_cast<std::size_t>(kRecordTextMax)) fatalError("Bad record length", path);
  const std::size_t base = static_cast<std::size_t>(n - 1) * kRecordSize;
  if (image.size() < base + 2 + text.size()) image.resize(base + 2 + text.size(), '\0');
  image[base] = static_cast<char>(text.size() & 0xFF);
  image[base + 1] = static_cast<char>((text.size() >> 8) & 0xFF);
  image.replace(base + 2, text.size(), text);
}

void storeImage(int fd, const std::string& image, const char* path) {
  SignalsHeld held;
  std::size_t put = 0;
  while (put < image.size()) {
    const ssize_t w = ::pwrite(fd, image.data() + put, image.size() - put, static_cast<off_t>(put));
    if (w < 0) {
      if (errno == EINTR) continue;
      fileFailure(errno, path);
    }
    if (w == 0) fileFailure(ENOSPC, path);
    put += static_cast<std::size_t>(w);
  }
}

void closeRecordFile(int fd, const char* path) {
  // A close interrupted by a signal has released the descriptor on Linux:
  // retrying could close another file, so EINTR counts as closed.
  if (::close(fd) != 0 && errno != EINTR) fileFailure(errno, path);
}

void OpenFile::closeQuietly(int fd) { ::close(fd); }

}  // namespace base
