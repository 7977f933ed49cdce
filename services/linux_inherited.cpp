/*
 * Flags the whole range with one system call and, if that fails, walks the process's own
 * descriptor list and flags each entry singly.
 */
#include "services/linux_inherited.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace services::linuxmachine {

void keepInheritedFromPrograms() {
  if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // A kernel before 5.11: each open descriptor in turn.
  DIR* open = opendir("/proc/self/fd");
  if (!open) return;
  while (const dirent* entry = readdir(open)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // "." and ".." yield no digits, so end stays at the name's start; the listing's own descriptor
    // is closed below.
    if (*end != '\0' || end == entry->d_name || fd <= STDERR_FILENO || fd == dirfd(open)) continue;
    const int flags = fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  closedir(open);
}

}  // namespace services::linuxmachine
