#include "base/recordfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "base/fatal.h"

namespace base {

namespace {

constexpr char kNotRegularText[] = "Path/File access error";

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

// The open of openFile: a regular file's descriptor; -1 with errno when the
// open fails; -1 with `error` set when the path is no regular file or its
// descriptor cannot be made blocking again.
int openRegular(const char* path, int flags, FileError& error) {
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
      error = {kNotRegularText, path};
    errno = err;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = {kNotRegularText, path};
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    error = {fileErrorText(err, path), path};
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

int openFile(const char* path, int flags) {
  FileError error;
  const int fd = openRegular(path, flags, error);
  if (error) fatalError(error);
  return fd;
}

int openChecked(const char* path, int flags, FileError& error) {
  const int fd = openRegular(path, flags, error);
  if (fd < 0 && !error) error = {fileErrorText(errno, path), path};
  return fd;
}

int openRecordFile(const char* path) {
  const int fd = openFile(path, O_RDWR | O_CREAT);
  if (fd < 0) fileFailure(errno, path);
  return fd;
}

namespace {

class PlainLockWait final : public LockWait {
 public:
  int64_t nowMs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
  }
  int sliceMs() override { return 250; }
  void pause() override {}  // the slices themselves wait
};

void wakeUp(int) {}

// F_SETLKW, cut short when it has waited ms (EINTR): a one-shot wait of the
// kernel's, so the waiter is queued for the lock and woken the moment it is
// free. The timer repeats, in case it runs out before the wait begins.
int lockWithin(int fd, const struct flock& lock, int ms) {
  if (ms <= 0) return ::fcntl(fd, F_SETLK, &lock);
  struct sigaction wake {}, before{};
  wake.sa_handler = wakeUp;
  sigemptyset(&wake.sa_mask);
  sigaction(SIGALRM, &wake, &before);
  itimerval slice{};
  slice.it_value.tv_sec = ms / 1000;
  slice.it_value.tv_usec = (ms % 1000) * 1000;
  slice.it_interval = slice.it_value;
  setitimer(ITIMER_REAL, &slice, nullptr);
  const int done = ::fcntl(fd, F_SETLKW, &lock);
  const int err = errno;
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  errno = err;
  return done;
}

}  // namespace

LockWait& plainLockWait() {
  static PlainLockWait wait;
  return wait;
}

FileError lockChecked(int fd, short type, const char* path, LockWait& wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  int64_t giveUpAt = -1;
  // Free locks are taken at once; a held one is waited for in slices.
  for (int slice = 0; lockWithin(fd, lock, slice) != 0;) {
    // EINTR: the slice ran out, or a signal came, which the pause sees.
    // EDEADLK: the kernel saw two waiters wait for each other; one lets go.
    if (errno == EAGAIN || errno == EACCES || errno == EINTR || errno == EDEADLK) {
      const int64_t now = wait.nowMs();
      if (giveUpAt < 0) giveUpAt = now + kLockWaitMs;
      if (now >= giveUpAt) return {kLockHeldText, path};
      wait.pause();
      slice = static_cast<int>(std::min<int64_t>(wait.sliceMs(), giveUpAt - now));
      continue;
    }
    // ENOLCK: no locks at all (an NFS mount without its lock service);
    // the others: a file system that will not lock this file.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
      return {kNoLockingText, path};
    return {fileErrorText(errno, path), path};
  }
  return {};
}

void lockRecordFile(int fd, short type, const char* path, LockWait& wait) {
  if (const FileError error = lockChecked(fd, type, path, wait)) fatalError(error);
}

FileError readChecked(int fd, std::size_t bytes, const char* path, std::string& image) {
  // The room grows with what the file holds, so a short file costs its own
  // size in memory, not the bound's.
  constexpr std::size_t kFirstRoom = 4096;
  image.clear();
  std::size_t got = 0;
  while (got < bytes) {
    if (got == image.size()) image.resize(std::min(bytes, std::max(kFirstRoom, 2 * got)));
    const ssize_t r = ::pread(fd, image.data() + got, image.size() - got, static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      image.clear();
      return {fileErrorText(errno, path), path};
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  image.resize(got);
  return {};
}

std::string readImage(int fd, std::size_t bytes, const char* path) {
  std::string image;
  if (const FileError error = readChecked(fd, bytes, path, image)) fatalError(error);
  return image;
}

FileError recordChecked(const std::string& image, int n, const char* path, std::string& text) {
  const std::size_t base = static_cast<std::size_t>(n - 1) * kRecordSize;
  // What lies past the end of the image reads as zero bytes.
  auto byte = [&](std::size_t at) -> char { return at < image.size() ? image[at] : '\0'; };
  const unsigned length = static_cast<unsigned char>(byte(base)) |
                          static_cast<unsigned char>(byte(base + 1)) << 8;
  if (length > static_cast<unsigned>(kRecordTextMax)) return {"Bad record length", path};
  text.assign(length, '\0');
  const std::size_t start = base + 2;
  if (start < image.size()) image.copy(text.data(), std::min<std::size_t>(length, image.size() - start), start);
  return {};
}

std::string recordAt(const std::string& image, int n, const char* path) {
  std::string text;
  if (const FileError error = recordChecked(image, n, path, text)) fatalError(error);
  return text;
}

FileError readOnly(const char* path, std::size_t bytes, std::string& image, bool sharedLock) {
  image.clear();
  FileError error;
  const int fd = openRegular(path, O_RDONLY, error);
  if (error) return error;
  if (fd < 0) {
    if (errno == ENOENT) return {};  // nothing stored yet
    return {fileErrorText(errno, path), path};
  }
  OpenFile file{fd};
  if (sharedLock && (error = lockChecked(fd, F_RDLCK, path))) return error;
  if ((error = readChecked(fd, bytes, path, image))) return error;
  // Closing drops the lock; a read-only descriptor has nothing left to lose.
  return {};
}

void putRecord(std::string& image, int n, const std::string& text, const char* path) {
  if (text.size() > static_cast<std::size_t>(kRecordTextMax)) fatalError("Bad record length", path);
  const std::size_t base = static_cast<std::size_t>(n - 1) * kRecordSize;
  if (image.size() < base + 2 + text.size()) image.resize(base + 2 + text.size(), '\0');
  image[base] = static_cast<char>(text.size() & 0xFF);
  image[base + 1] = static_cast<char>((text.size() >> 8) & 0xFF);
  image.replace(base + 2, text.size(), text);
}

FileError storeChecked(int fd, const std::string& image, const char* path) {
  SignalsHeld held;
  std::size_t put = 0;
  while (put < image.size()) {
    const ssize_t w = ::pwrite(fd, image.data() + put, image.size() - put, static_cast<off_t>(put));
    if (w < 0) {
      if (errno == EINTR) continue;
      return {fileErrorText(errno, path), path};
    }
    if (w == 0) return {fileErrorText(ENOSPC, path), path};
    put += static_cast<std::size_t>(w);
  }
  return {};
}

void storeImage(int fd, const std::string& image, const char* path) {
  if (const FileError error = storeChecked(fd, image, path)) fatalError(error);
}

FileError closeChecked(int fd, const char* path) {
  // A close interrupted by a signal has released the descriptor on Linux:
  // retrying could close another file, so EINTR counts as closed.
  if (::close(fd) != 0 && errno != EINTR) return {fileErrorText(errno, path), path};
  return {};
}

void closeRecordFile(int fd, const char* path) {
  if (const FileError error = closeChecked(fd, path)) fatalError(error);
}

void OpenFile::closeQuietly(int fd) { ::close(fd); }

}  // namespace base
