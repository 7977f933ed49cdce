// A program for the after-save command's end-to-end test to name in
// quilbord.ports: it writes down what it was started with (its arguments,
// every descriptor it has open and what each is, the five variables of the
// line, its session) to probe.out in its working directory, written whole
// at once by a rename, and says LEAK on standard output and error.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string out = "argc " + std::to_string(argc) + "\nargv0 " + argv[0] + "\n";
  // The descriptors first, before this program opens any of its own.
  std::string fds;
  if (DIR* open = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(open)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || std::stoi(name) == dirfd(open)) continue;
      char target[4096];
      const ssize_t n = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
      fds += "fd " + name + " " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0) + "\n";
    }
    closedir(open);
  }
  out += fds;
  for (const char* name : {"QUILL_LINE", "QUILL_AUTHOR", "QUILL_COLOR", "QUILL_COLOR_NAME", "QUILL_NODE"}) {
    const char* value = std::getenv(name);
    out += std::string(name) + (value ? "=" + std::string(value) : " unset") + "\n";
  }
  out += "session " + std::to_string(getsid(0)) + "\n";
  std::puts("LEAK on standard output");
  std::fputs("LEAK on standard error\n", stderr);
  if (FILE* f = std::fopen("probe.tmp", "w")) {
    std::fputs(out.c_str(), f);
    std::fclose(f);
    std::rename("probe.tmp", "probe.out");
  }
  return 0;
}
