#include "services/offline_machine.h"

#include <unistd.h>

#include <cstdlib>

#include "services/linux_clock.h"
#include "services/machine.h"

namespace services::offline {

namespace {

// Ten in the morning: a time of day far from midnight, which never moves.
constexpr int32_t kTicks = 655'200;

std::string kept;

class OfflineMachine final : public Machine {
 public:
  void lineOpen(int, const LineSettings&) override {}
  void lineClose() override {}
  void lineHandOver(const HandedLine&) override {}
  bool lineWaiting() override { return false; }
  uint8_t lineRead() override { return 0; }
  void lineSend(const char* bytes, size_t n, bool) override { kept.append(bytes, n); }
  bool lineBacklogged() override { return false; }
  void linePurge() override {}
  bool lineNoCarrier() override { return false; }
  void lineDtr(bool) override {}
  // Nobody to ask, and a clock that never moves to wait on.
  Charset lineCharset() override { return Charset::cp437; }

  int16_t keyRead() override { return 0; }
  bool keyWaiting() override { return false; }
  bool altHeld() override { return false; }

  int32_t ticks() override { return kTicks; }
  void delayTicks(int) override {}
  DateTime localTime() override { return linuxmachine::localDateTime(); }
  void release() override {}

  void present() override {}
  bool hasSysopTerminal() override { return false; }
  void expectCaller(bool) override {}
  void consoleText(const std::string& text) override {
    for (size_t done = 0; done < text.size();) {
      const ssize_t w = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
      if (w <= 0) return;
      done += static_cast<size_t>(w);
    }
  }
  void consoleClear() override {}
  void runShell(CallEnds) override {}
  std::string afterSave(const SavedLine&) override { return ""; }
  [[noreturn]] void exitProgram(int code) override { std::exit(code); }
};

OfflineMachine machine;

}  // namespace

void install() {
  useMachine(&machine);
  resetServices();
  kept.clear();
}

const std::string& sent() { return kept; }
void clearSent() { kept.clear(); }

}  // namespace services::offline
