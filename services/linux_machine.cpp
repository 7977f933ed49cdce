#include "services/linux_machine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "services/linux_aftersave.h"
#include "services/linux_clock.h"
#include "services/linux_inherited.h"
#include "services/linux_ports.h"
#include "services/linux_signals.h"
#include "services/linux_state.h"
#include "services/machine.h"

namespace services::linuxmachine {

namespace {

constexpr int64_t kLastBytesMs = 2000;  // how long the end waits for a line that takes nothing

void activity() {
  MachineState& state = machineState();
  state.quiet = false;
  state.freePolls = 0;
}

// After a release the loop polls its line and its keys before it releases
// again; those polls need not block, the release was its wait.
constexpr int kFreePollsAfterRelease = 2;

constexpr uint8_t kCtrlC = 0x03;

// The terminal is raw, so Ctrl-C reaches us as a byte. In local mode the run
// is the sysop's own and Ctrl-C ends it as SIGINT would; during a call (on a
// terminal lent to it) it is an ordinary key, and ending the call is left to
// the hot keys.
bool ctrlCEnds() { return machineState().terminal.byHand && !terminalLent(); }

// A poll that found nothing. The first one is free; one that follows it with
// nothing happening in between is a waiting loop, so it blocks until input
// arrives or the tick changes. Returns whether it blocked.
bool emptyPoll() {
  MachineState& state = machineState();
  if (!state.quiet) {
    state.quiet = true;
    return false;
  }
  if (state.freePolls > 0) {
    --state.freePolls;
    return false;
  }
  waitForInput(kUntilNextTick);
  return true;
}

void released() {
  MachineState& state = machineState();
  state.quiet = false;
  state.freePolls = kFreePollsAfterRelease;
}

// Tick changes since a reading of the count, across midnight.
int32_t ticksSince(int32_t tick) {
  const int32_t passed = machineState().clock.ticks() - tick;
  return passed < 0 ? passed + kTicksPerDay : passed;
}

bool inputPending() {
  const MachineState& state = machineState();
  return state.line.count > 0 || state.keys.hasKey() || keysInHand();
}

// The sysop's keys as the door's loops ask for them: read from the terminal
// at most once a millisecond, since every blocking wait reads it anyway; so
// a caller's flood costs no reads of the sysop's terminal here.
void lookAtKeys() {
  MachineState& state = machineState();
  if (!state.terminal.taken) {
    pumpKeys();  // without a sysop's terminal this reads nothing
    return;
  }
  const int64_t now = coarseMs();
  if (now == state.keysLookedAt) return;
  state.keysLookedAt = now;
  pumpKeys();
}

// The last bytes of a call before the line is closed or its DTR dropped. A
// line that takes nothing holds the end no longer than kLastBytesMs in all.
void finishOutput() {
  MachineState& state = machineState();
  state.line.flush();
  if (state.line.unsent() == 0) return;
  if (state.lastBytesBy < 0) state.lastBytesBy = monotonicMs() + kLastBytesMs;
  for (int64_t left; state.line.unsent() > 0 && (left = state.lastBytesBy - monotonicMs()) > 0;) {
    const int64_t tick = state.clock.msToNextTick();
    presentScreen();  // a sysop who attached meanwhile sees the end
    pollOnce(left < tick ? left : tick);
    checkpoint();
  }
  state.line.dropUnsent();
}

void restoreAll() {
  MachineState& state = machineState();
  state.terminal.release();
  state.line.close();
  closeAttach();
}

[[noreturn]] void endProgram(int code) {
  MachineState& state = machineState();
  state.ending = true;
  restoreAll();
  std::exit(code);
}

void writeFd(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
    } else if (k < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      return;
    }
  }
}

// Plain text for the sysop in the terminal's normal mode: controls stay
// controls, every other byte becomes its glyph.
std::string consoleBytes(const std::string& text) {
  std::string out;
  for (unsigned char b : text) {
    if (b < 32)
      out += static_cast<char>(b);
    else
      base::appendUtf8(out, base::cp437ToUnicode(b));
  }
  return out;
}

void writeConsole(const std::string& text) {
  MachineState& state = machineState();
  const std::string bytes = consoleBytes(text);
  const bool lent = terminalLent();
  if (terminalReady()) {
    state.terminal.release();  // taken again at the next drawing
    state.terminal.write(bytes);
    state.terminal.finish(SysopTerminal::kReleaseWaitMs);
  }
  // A lent terminal is a visitor's: the BBS's log still gets the text.
  if (!terminalReady() || lent) writeFd(STDERR_FILENO, bytes);
}


class LinuxMachine final : public Machine {
 public:
  void lineOpen(int port, const LineSettings& settings) override {
    // A line the drop file handed over says where the caller is; else the port.
    if (state.handed)
      openHanded(state.line, *state.handed, settings, findSocketTelnet(ports()));
    else if (const PortMapping mapping = findPort(ports(), port); !mapping.device.empty())
      state.line.openDevice(mapping, settings);
    else
      state.line.openStreams(STDIN_FILENO, STDOUT_FILENO);
    // A relay between standard output and the caller's telnet that passes a
    // 255 as it is: the door escapes it, as it would on a telnet socket.
    if (state.line.onStandardOutput() && findStdioRelay(ports()) == StdioRelay::telnet) state.line.doubleIac = true;
    // A caller gone before the door started is seen now, by the start-up's
    // carrier check: what arrived (telnet and line ends taken out) waits in the ring.
    state.line.pump();
  }
  void lineClose() override {
    finishOutput();
    state.line.close();
  }
  void lineHandOver(const HandedLine& line) override { state.handed = inspectHanded(line); }

  bool lineWaiting() override {
    checkpoint();
    if (state.line.waiting() || (emptyPoll() && state.line.count > 0)) {
      activity();
      return true;
    }
    return false;
  }
  uint8_t lineRead() override { return state.line.read(); }
  void lineSend(const char* bytes, size_t n, bool dropWhileNoCarrier) override {
    checkpoint();
    if (n > 0) activity();
    state.line.send(bytes, n, dropWhileNoCarrier);
  }
  bool lineBacklogged() override {
    checkpoint();
    if (!state.line.backlogged()) return false;
    // The line takes bytes slower than the door makes them: wait for it a
    // tick at most, so that the library's status tick and carrier watch run.
    presentScreen();
    pollOnce(state.clock.msToNextTick());
    checkpoint();
    return state.line.backlogged();
  }
  void linePurge() override { state.line.purge(); }
  bool lineNoCarrier() override {
    checkpoint();
    // No read here: the door asks after every text it sends. An end of file
    // is found where the line is read (every wait, every full buffer sent).
    return state.line.noCarrier();
  }
  void lineDtr(bool on) override {
    if (!on) finishOutput();  // a hang-up: what was sent goes out first
    state.line.dtr(on);
  }
  Charset lineCharset() override { return findCharset(ports()); }

  int16_t keyRead() override {
    if (!keyWaiting()) return 0;
    state.altSeen = false;
    return state.keys.take().code;
  }
  bool keyWaiting() override {
    checkpoint();
    lookAtKeys();
    if (state.keys.hasKey() || (emptyPoll() && state.keys.hasKey())) {
      activity();
      // A PC's Alt is still down at the next poll after the key: an Alt key
      // that came in just now waits for one, so a hot-key poll gets it
      // instead of the key reader that asked between two polls.
      if (state.keys.front().alt && !state.altSeen) {
        state.altSeen = true;
        return false;
      }
      return true;
    }
    return false;
  }
  bool altHeld() override {
    lookAtKeys();
    const bool held = state.keys.hasKey() && state.keys.front().alt;
    if (held) state.altSeen = true;
    return held;
  }

  int32_t ticks() override { return state.clock.ticks(); }
  void delayTicks(int n) override {
    activity();
    state.line.flush();
    // One poll for the whole delay, unless something comes: the line keeps
    // taking what was sent, and an attach is taken and drawn too.
    const int32_t start = state.clock.ticks();
    for (int32_t passed = 0; passed < n; passed = ticksSince(start)) {
      checkpoint();
      presentScreen();
      pollOnce(state.clock.msToTick(n - passed));
    }
  }
  DateTime localTime() override { return localDateTime(); }
  void release() override {
    checkpoint();
    waitForInput(kUntilNextTick);
    released();
  }
  void releaseUntil(int32_t from, int32_t ticks) override {
    checkpoint();
    const int32_t left = ticks - ticksSince(from);
    // A carrier lost in a poll since the library last looked (an end of file
    // read, a SIGHUP) is news it must get before any long sleep: one pass
    // without waiting.
    const bool news = state.line.open && !state.carrierLossTold && state.line.noCarrier();
    if (news) state.carrierLossTold = true;
    waitForInput(left > 0 && !news ? state.clock.msToTick(left) : 0);
    released();
  }

  void present() override { presentScreen(); }
  bool hasSysopTerminal() override { return terminalReady(); }
  void expectCaller(bool caller) override { state.terminal.expectCaller(caller); }
  void consoleText(const std::string& text) override { writeConsole(text); }
  void consoleClear() override {
    if (!terminalReady()) return;  // standard error is a log: no escape codes there
    state.terminal.release();
    state.terminal.write("\x1b[H\x1b[2J");
  }
  void runShell(CallEnds callEnds) override { linuxmachine::runShell(callEnds); }
  std::string afterSave(const SavedLine& line) override {
    const std::string path = lookUpAfterSave();
    return path.empty() ? "" : startAfterSave(path, line);
  }
  [[noreturn]] void exitProgram(int code) override { endProgram(code); }

  // Everything the machine keeps, its clock's origin too; its steps below
  // and in the other linux_ files reach it as machineState().
  MachineState state;

 private:
  // quilbord.ports as first read: the line and the caller's character set
  // come from one reading of the file (the after-save command is looked up
  // afresh at each save).
  const std::string& ports() {
    if (!ports_) ports_ = readPortsSettings();
    return *ports_;
  }
  std::optional<std::string> ports_;
};

// A run that ends by exit() otherwise: what the machine in use holds is put back.
void restoreAtExit() {
  if (!dynamic_cast<LinuxMachine*>(machineInUse())) return;
  machineState().ending = true;
  restoreAll();
}

}  // namespace

// The machine in use is the Linux machine whenever its own steps run.
MachineState& machineState() { return static_cast<LinuxMachine&>(currentMachine()).state; }

bool terminalReady() { return machineState().terminal.ready(); }

void pumpKeys() {
  MachineState& state = machineState();
  if (!terminalReady()) return;
  state.terminal.take();
  uint8_t bytes[256];
  for (;;) {
    const size_t room = state.keys.room();
    const size_t n = state.terminal.readSome(bytes, room < sizeof bytes ? room : sizeof bytes);
    if (n == 0) break;
    const int64_t now = monotonicMs();
    for (size_t i = 0; i < n; ++i) {
      // On a lent terminal Ctrl-] gives it back; what follows was typed after.
      if (bytes[i] == kDetachKey && terminalLent()) {
        detachSysop();
        return;
      }
      if (bytes[i] == kCtrlC && ctrlCEnds()) endProgram(128 + SIGINT);
      state.keys.feed(bytes[i], now);
    }
  }
  state.keys.expire(monotonicMs());
}

void presentScreen() {
  MachineState& state = machineState();
  if (!terminalReady()) return;
  state.terminal.take();
  // A terminal that stopped reading is left behind: nothing more is drawn on
  // it until it has taken what waits, and then it catches up in one drawing
  // from what it shows to what is on the screen by then. A lent one is let
  // go when it has taken nothing for long.
  if (state.terminal.behind() && !state.terminal.flush()) {
    if (terminalLent() && state.terminal.stalledFor(kStalledTerminalMs)) letStalledTerminalGo();
    return;
  }
  TerminalView& view = state.terminal.view;
  if (takeResize()) {
    state.terminal.querySize();
    view.valid = false;
  }
  const uint8_t* video = videoMemory();
  if (showsAlready(view, video, cursorRow(), cursorColumn(), cursorShown())) return;
  Frame& next = state.next;
  std::memcpy(next.cells, video, kVideoBytes);
  next.cursorRow = cursorRow();
  next.cursorColumn = cursorColumn();
  next.cursorShown = cursorShown();
  state.drawing.clear();
  drawFrame(view, next, state.drawing);
  if (!state.drawing.empty()) {
    state.terminal.write(state.drawing);
    activity();
  }
}

// What bounds a wait besides its own limit: what comes with no descriptor
// turning ready.
int64_t boundedWait(int64_t timeoutMs) {
  const MachineState& state = machineState();
  auto bound = [&](int64_t ms) {
    if (ms >= 0 && ms < timeoutMs) timeoutMs = ms;
  };
  // A serial line's carrier is read from its modem lines, as every tick.
  if (state.line.open && state.line.watchCarrierDetect) bound(state.clock.msToNextTick());
  if (state.terminal.taken && state.keys.partial()) bound(std::max<int64_t>(0, state.keys.deadline() - monotonicMs()));
  // A lent terminal that takes nothing is let go at the next drawing after this.
  if (terminalLent() && state.terminal.behind() && state.terminal.stalledSinceMs >= 0)
    bound(std::max<int64_t>(0, state.terminal.stalledSinceMs + kStalledTerminalMs - monotonicMs()));
  bound(attachDueInMs());
  return timeoutMs;
}

void pollOnce(int64_t timeoutMs) {
  MachineState& state = machineState();
  pollfd fds[4 + kAttachPollFds];
  nfds_t n = 0;
  // The first wait makes the signals' descriptor; one that came before it is
  // only in the flags, so that wait lasts a tick at most.
  if (makeSignalWake()) timeoutMs = std::min(timeoutMs, state.clock.msToNextTick());
  const int wakeFd = signalWakeFd();
  if (wakeFd >= 0) fds[n++] = {wakeFd, POLLIN, 0};
  if (const int fd = state.line.inputFd(); fd >= 0) fds[n++] = {fd, POLLIN, 0};
  if (const int fd = state.line.outputFd(); fd >= 0) fds[n++] = {fd, POLLOUT, 0};
  if (state.terminal.present()) {
    const short events = static_cast<short>((state.terminal.taken && state.keys.room() > 0 ? POLLIN : 0) |
                                            (state.terminal.behind() ? POLLOUT : 0));
    if (events != 0) fds[n++] = {state.terminal.fd, events, 0};
  }
  const nfds_t attach = n;
  n += attachPollFds(fds + attach);
  timeoutMs = boundedWait(timeoutMs);
  poll(fds, n, static_cast<int>(timeoutMs));
  if (wakeFd >= 0 && fds[0].revents != 0) drainSignalWake();
  serveAttach(fds + attach, n - attach);
  state.line.flush();
  state.line.pump();
  if (state.terminal.taken) pumpKeys();
}

void waitForInput(int64_t limitMs) {
  MachineState& state = machineState();
  if (inputPending()) {
    // Nothing to wait for. A flood is handled byte after byte without a
    // pause; meanwhile the output and the sysop's screen keep up each millisecond.
    const int64_t now = coarseMs();
    if (now != state.keptUpAt) {
      state.keptUpAt = now;
      state.line.flush();
      presentScreen();
    }
    return;
  }
  state.line.flush();  // the caller's echo first, then the sysop's screen
  presentScreen();
  pollOnce(limitMs == kUntilNextTick ? state.clock.msToNextTick() : limitMs);
  checkpoint();
}

void checkpoint() {
  MachineState& state = machineState();
  if (state.ending) return;
  if (const int sig = endRequested()) endProgram(128 + sig);
  // In local mode a hang-up is the sysop's terminal going away, whether a
  // SIGHUP says so or the terminal itself (end of file, EIO): under nohup or
  // make no SIGHUP comes. During a call a SIGHUP is the caller's carrier,
  // which the library sees once the line is open, and a lost sysop's
  // terminal leaves the call going headless.
  const bool sysopGone = hangupSeen() || state.terminal.gone;
  if (sysopGone && state.terminal.byHand) endProgram(128 + 1);
}

std::unique_ptr<Machine> install() {
  keepInheritedFromPrograms();
  auto machine = std::make_unique<LinuxMachine>();  // the call's time counts from here
  useMachine(machine.get());
  installSignals();
  std::atexit(restoreAtExit);
  return machine;
}

void reportFatal(const std::string& report) {
  MachineState& state = machineState();
  state.ending = true;
  restoreAll();
  writeConsole("\r\nQuillboard: fatal error: " + report + "\r\n");
  std::exit(1);
}

}  // namespace services::linuxmachine
