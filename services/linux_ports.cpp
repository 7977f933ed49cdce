#include "services/linux_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "base/fatal.h"
#include "base/recordfile.h"

namespace services::linuxmachine {

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool sameLetters(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return i == a.size() && !b[i];
}

}  // namespace

PortMapping findPort(const std::string& settings, int port) {
  std::istringstream lines(settings);
  std::string line;
  PortMapping found;
  while (std::getline(lines, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = trimmed(line.substr(0, eq));
    if (name.size() < 4 || !sameLetters(name.substr(0, 3), "COM")) continue;
    const std::string digits = name.substr(3);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) continue;
    if (std::stoi(digits) != port) continue;

    std::istringstream words(line.substr(eq + 1));
    PortMapping m;
    if (!(words >> m.device)) continue;
    std::string option;
    while (words >> option) {
      if (sameLetters(option, "IGNORE-CARRIER")) {
        m.ignoreCarrier = true;
      } else if (option.size() > 6 && sameLetters(option.substr(0, 6), "SPEED=")) {
        const std::string value = option.substr(6);
        if (value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos)
          m.speed = std::stoi(value);
      }
    }
    found = m;  // the last line for a port counts
  }
  return found;
}

PortMapping lookUpPort(int port) {
  const int fd = base::openFile(kPortsFile, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    base::FILEFAILURE(errno, kPortsFile);
  }
  base::OpenFile file{fd};
  std::string text;
  char buffer[4096];
  // A settings file has a few lines; more than this is not one.
  while (text.size() < 65536) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) base::FILEFAILURE(errno, kPortsFile);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  file.close(kPortsFile);
  return findPort(text, port);
}

}  // namespace services::linuxmachine
