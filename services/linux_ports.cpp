#include "services/linux_ports.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "base/ascii.h"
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

bool sameLetters(const std::string& a, const char* upper) { return base::upperCased(a) == upper; }

// The words of a text, split at blanks and line controls (those of the C
// locale's isspace). Plain string work: a string stream would set up the
// C++ locale, which is most of the libraries' start-up cost.
std::vector<std::string> wordsOf(const std::string& text) {
  constexpr const char* kBlanks = " \t\n\v\f\r";
  std::vector<std::string> words;
  for (size_t start = text.find_first_not_of(kBlanks); start != std::string::npos;) {
    const size_t end = text.find_first_of(kBlanks, start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(kBlanks, end);
  }
  return words;
}

// Calls line(name, value) for every line of the form NAME=value, both trimmed.
template <typename Line>
void eachSetting(const std::string& settings, Line line) {
  for (size_t start = 0; start < settings.size();) {
    size_t end = settings.find('\n', start);
    if (end == std::string::npos) end = settings.size();
    std::string text = trimmed(settings.substr(start, end - start));
    start = end + 1;
    if (text.empty() || text[0] == '#') continue;
    const size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    line(trimmed(text.substr(0, eq)), text.substr(eq + 1));
  }
}

// A line NAME=WORD whose word, in any case, is one of a setting's words.
template <typename Value>
struct Word {
  const char* word;
  Value value;
};

// The value of the last such line for name (a word not in the table leaves
// the line out), or unsaid without one.
template <typename Value, size_t N>
Value lastWord(const std::string& settings, const char* name, const Word<Value> (&words)[N], Value unsaid) {
  Value found = unsaid;
  eachSetting(settings, [&](const std::string& key, const std::string& value) {
    if (!sameLetters(key, name)) return;
    const std::string said = trimmed(value);
    for (const Word<Value>& w : words)
      if (sameLetters(said, w.word)) found = w.value;
  });
  return found;
}

}  // namespace

std::string readPortsSettings() {
  const int fd = base::openFile(kPortsFile, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return "";
    base::fileFailure(errno, kPortsFile);
  }
  base::OpenFile file{fd};
  // A settings file has a few lines; more than this is not one.
  std::string text = base::readImage(fd, 65536, kPortsFile);
  file.close(kPortsFile);
  return text;
}

PortMapping findPort(const std::string& settings, int port) {
  PortMapping found;
  eachSetting(settings, [&](const std::string& name, const std::string& value) {
    if (name.size() < 4 || !sameLetters(name.substr(0, 3), "COM")) return;
    const std::string digits = name.substr(3);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return;
    if (std::stoi(digits) != port) return;

    const std::vector<std::string> words = wordsOf(value);
    if (words.empty()) return;
    PortMapping m;
    m.device = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& option = words[i];
      if (sameLetters(option, "IGNORE-CARRIER")) {
        m.ignoreCarrier = true;
      } else if (option.size() > 6 && sameLetters(option.substr(0, 6), "SPEED=")) {
        const std::string speed = option.substr(6);
        if (speed.size() <= 9 && speed.find_first_not_of("0123456789") == std::string::npos)
          m.speed = std::stoi(speed);
      }
    }
    found = m;  // the last line for a port counts
  });
  return found;
}

SocketTelnet findSocketTelnet(const std::string& settings) {
  static constexpr Word<SocketTelnet> kWords[] = {{"TELNET", SocketTelnet::telnet}, {"RAW", SocketTelnet::raw}};
  return lastWord(settings, "SOCKET", kWords, SocketTelnet::unsaid);
}

StdioRelay findStdioRelay(const std::string& settings) {
  static constexpr Word<StdioRelay> kWords[] = {{"TELNET-RELAY", StdioRelay::telnet}, {"RAW", StdioRelay::raw}};
  return lastWord(settings, "STDIO", kWords, StdioRelay::raw);
}

std::string findAfterSave(const std::string& settings) {
  std::string path;
  eachSetting(settings, [&](const std::string& name, const std::string& value) {
    if (sameLetters(name, "AFTER-SAVE")) path = trimmed(value);  // the last line counts
  });
  return path;
}

Charset findCharset(const std::string& settings) {
  static constexpr Word<Charset> kWords[] = {
      {"UTF-8", Charset::utf8}, {"UTF8", Charset::utf8}, {"CP437", Charset::cp437}, {"AUTO", Charset::automatic}};
  return lastWord(settings, "CHARSET", kWords, Charset::automatic);
}

std::string lookUpAfterSave() { return findAfterSave(readPortsSettings()); }

}  // namespace services::linuxmachine
