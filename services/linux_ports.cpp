#include "services/linux_ports.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "base/fatal.h"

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
  std::FILE* f = std::fopen(kPortsFile, "rb");
  if (!f) {
    if (errno == ENOENT) return {};
    base::FATALERROR(base::ERRORTEXT(errno));
  }
  std::string text;
  char buffer[4096];
  size_t n;
  // A settings file has a few lines; more than this is not one.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536) text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) base::FATALERROR(base::ERRORTEXT(err));
  return findPort(text, port);
}

}  // namespace services::linuxmachine
