// A real terminal as the door's caller: libvterm reading what comes down the
// caller's line, as a terminal that speaks UTF-8 or as a code page 437 BBS
// terminal, and sending back what it answers (the door's cursor position
// request), as a terminal does, or never.
#pragma once
#include <functional>
#include <string>

#include "support/pty.h"
#include "support/vtscreen.h"

namespace testsupport {

class CallerTerminal {
 public:
  enum class Speaks { utf8, cp437 };

  CallerTerminal(testpty::Process& door, Speaks speaks, bool answers = true)
      : door_(door), speaks_(speaks), answers_(answers) {}

  // Reads what the door sent since the last look and answers it.
  void keepUp() {
    const std::string& out = door_.callerOutput();
    if (out.size() > fed_) {
      const std::string news = out.substr(fed_);
      fed_ = out.size();
      if (speaks_ == Speaks::utf8)
        screen_.feed(news);
      else
        screen_.feedCp437(news);
    }
    const std::string answer = screen_.takeAnswers();
    if (answers_ && !answer.empty()) door_.sendCaller(answer);
  }

  // Keeps up until the screen shows what pred wants; false after timeoutMs.
  bool waitFor(const std::function<bool(const testpty::VtScreen&)>& pred, int timeoutMs) {
    return door_.waitCaller(
        [&](const std::string&) {
          keepUp();
          return pred(screen_);
        },
        timeoutMs);
  }
  bool waitForText(int row, const std::string& text, int timeoutMs) {
    return waitFor([&](const testpty::VtScreen& s) { return s.row(row).find(text) != std::string::npos; },
                   timeoutMs);
  }
  // Keeps up until text has come down the line `times` times in all.
  bool waitForSent(const std::string& text, int times, int timeoutMs) {
    return door_.waitCaller(
        [&](const std::string& out) {
          keepUp();
          size_t n = 0;
          for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
          return n >= static_cast<size_t>(times);
        },
        timeoutMs);
  }

  const testpty::VtScreen& screen() const { return screen_; }

 private:
  testpty::Process& door_;
  Speaks speaks_;
  bool answers_;
  testpty::VtScreen screen_;
  size_t fed_ = 0;
};

}  // namespace testsupport
