// The machine of the sysop's commands outside a call (the wall shown or
// changed from the command line): no caller's line, no sysop's terminal, a
// clock that stands still and the system's local time for the log. What the
// door sends to the caller is kept, and the screen is the text memory, so the
// real wall code can draw a screen that no caller receives.
#pragma once
#include <string>

#include "services/machine.h"

namespace services::offline {

// Current for as long as it lives (a blank text memory of its own, nothing
// kept); the machine that was current before is current again after it.
class OfflineMachine final : public Machine {
 public:
  OfflineMachine();
  ~OfflineMachine() override;
  OfflineMachine(const OfflineMachine&) = delete;
  OfflineMachine& operator=(const OfflineMachine&) = delete;

  // Every byte sent down the caller's line since it was made or clearSent().
  const std::string& sent() const { return kept_; }
  void clearSent() { kept_.clear(); }

  void lineOpen(int, const LineSettings&) override {}
  void lineClose() override {}
  void lineHandOver(const HandedLine&) override {}
  bool lineWaiting() override { return false; }
  uint8_t lineRead() override { return 0; }
  void lineSend(const char* bytes, size_t n, bool) override { kept_.append(bytes, n); }
  bool lineBacklogged() override { return false; }
  void linePurge() override {}
  bool lineNoCarrier() override { return false; }
  void lineDtr(bool) override {}
  // Nobody to ask, and a clock that never moves to wait on.
  Charset lineCharset() override { return Charset::cp437; }

  int16_t keyRead() override { return 0; }
  bool keyWaiting() override { return false; }
  bool altHeld() override { return false; }

  int32_t ticks() override;
  void delayTicks(int) override {}
  DateTime localTime() override;
  void release() override {}

  void present() override {}
  bool hasSysopTerminal() override { return false; }
  void expectCaller(bool) override {}
  void consoleText(const std::string& text) override;
  void consoleClear() override {}
  void runShell(CallEnds) override {}
  std::string afterSave(const SavedLine&) override { return ""; }
  [[noreturn]] void exitProgram(int code) override;

 private:
  std::string kept_;
  Machine* before_;
};

}  // namespace services::offline
