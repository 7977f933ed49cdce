// Another process that holds the exclusive record lock on a file (a node
// stopped in the middle of a save, a stuck network lock), for the tests of
// those who wait for it.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

// Holds the lock from its construction until letGo() or its end.
class LockHolder {
 public:
  explicit LockHolder(const char* path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(control_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Nothing of the test stays open here but its two pipes (a copy of a
      // caller's line would keep the line from hanging up).
      const unsigned a = static_cast<unsigned>(std::min(ready[1], control_[0]));
      const unsigned b = static_cast<unsigned>(std::max(ready[1], control_[0]));
      if (a > 3) close_range(3, a - 1, 0);
      if (b > a + 1) close_range(a + 1, b - 1, 0);
      close_range(b + 1, ~0U, 0);
      const int fd = open(path, O_RDWR | O_CREAT, 0644);
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
      char c = 'l';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(control_[0], &c, 1) == 1) {
        lock.l_type = F_UNLCK;
        fcntl(fd, F_SETLK, &lock);
        c = 'u';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        if (read(control_[0], &c, 1) < 0) _exit(1);  // until the test is done
      }
      _exit(0);
    }
    close(ready[1]);
    close(control_[0]);
    ready_ = ready[0];
    char c;
    if (read(ready_, &c, 1) != 1) throw std::runtime_error("the holder did not lock");
  }
  ~LockHolder() {
    close(control_[1]);
    close(ready_);
    waitpid(pid_, nullptr, 0);
  }
  void letGo() {
    char c = 'g';
    if (write(control_[1], &c, 1) != 1 || read(ready_, &c, 1) != 1) throw std::runtime_error("let go");
  }

 private:
  pid_t pid_ = -1;
  int control_[2] = {-1, -1};
  int ready_ = -1;
};

}  // namespace testsupport
