#include "services/offline_machine.h"

#include <unistd.h>

#include <cstdlib>

#include "services/linux_clock.h"

namespace services::offline {

namespace {

// Ten in the morning: a time of day far from midnight, which never moves.
constexpr int32_t kTicks = 655'200;

}  // namespace

OfflineMachine::OfflineMachine() : before_(useMachine(this)) {}

OfflineMachine::~OfflineMachine() { useMachine(before_); }

int32_t OfflineMachine::ticks() { return kTicks; }

DateTime OfflineMachine::localTime() { return linuxmachine::localDateTime(); }

void OfflineMachine::consoleText(const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t w = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void OfflineMachine::exitProgram(int code) { std::exit(code); }

}  // namespace services::offline
