#include "support/scripted.h"

#include <deque>
#include <stdexcept>
#include <utility>

#include "services/services.h"

namespace services::scripted {

namespace {

struct ScriptedKey {
  int16_t code;
  bool alt;
};

struct Event {
  int64_t at;
  enum Kind { Key, Bytes, CarrierDrop } kind;
  ScriptedKey key{0, false};
  std::string bytes;
};

class ScriptedMachine final : public Machine {
 public:
  // Everything the test sets up or inspects.
  int64_t clock = 0;            // virtual ticks since midnight of the first day
  int64_t pollLimit = 200'000;  // ticks that polls may burn with nothing left to happen
  int64_t burnt = 0;
  int emptyPolls = 0;
  bool restEveryTick = false;   // a release for longer lasts a tick, as a plain one
  int releases = 0;
  int64_t restedAt = -1;         // the clock when the last such release ended
  int freePolls = 0;
  bool recording = false;        // the timeline is kept (only for the tests that read it)
  std::vector<Moment> timeline;
  std::string shown;            // the text memory as the sysop's screen last showed it
  std::deque<Event> events;     // in order of time
  std::deque<ScriptedKey> keyboard;
  std::deque<uint8_t> received;
  bool carrier = true;
  bool open = false;
  std::optional<HandedLine> handed;
  std::string sentBytes;
  bool stuck = false;
  std::string held;             // sent to a line that takes nothing
  std::vector<bool> dtr;
  Charset charset = Charset::automatic;
  bool sysop = true;
  std::optional<bool> callerExpected;
  std::string console;
  int shells = 0;
  int presents = 0;
  std::function<void()> shellAction;
  CallEnds shellWatch = nullptr;  // what the running shell was given
  std::vector<SavedLine> saved;
  std::string afterSaveFailure;
  DateTime when{2026, 12, 23, 10, 0, 0, 0};

  void schedule(Event e) {
    if (e.at < 0) e.at = clock;
    auto it = events.begin();
    while (it != events.end() && it->at <= e.at) ++it;
    events.insert(it, std::move(e));
    deliver();
  }

  // Moves every event whose time has come into the keyboard, the line or the carrier.
  void deliver() {
    while (!events.empty() && events.front().at <= clock) {
      Event e = std::move(events.front());
      events.pop_front();
      switch (e.kind) {
        case Event::Key: keyboard.push_back(e.key); break;
        case Event::Bytes:
          for (unsigned char b : e.bytes) received.push_back(b);
          break;
        case Event::CarrierDrop: carrier = false; break;
      }
      burnt = 0;
    }
  }

  void tick(int64_t n) {
    clock += n;
    deliver();
  }

  // A poll that found nothing: after enough of them the virtual time moves on,
  // as a real machine would block for a tick.
  void idlePoll(bool burnTick) {
    if (!burnTick && ++emptyPolls < 1000) return;
    emptyPolls = 0;
    burnt += 1;
    if (burnt > pollLimit)
      throw std::runtime_error("scripted machine: the door waits but the script has nothing left");
    tick(1);
  }

  void lineOpen(int, const LineSettings&) override { open = true; }
  void lineClose() override {
    open = false;
    held.clear();  // the end gives up what a stuck line never took
  }
  void lineHandOver(const HandedLine& line) override { handed = line; }
  bool lineWaiting() override {
    deliver();
    if (!received.empty()) return true;
    idlePoll(false);
    return false;
  }
  uint8_t lineRead() override {
    if (received.empty()) return 0;
    uint8_t b = received.front();
    received.pop_front();
    return b;
  }
  void lineSend(const char* bytes, size_t n, bool dropWhileNoCarrier) override {
    if (!carrier && dropWhileNoCarrier) return;
    (stuck ? held : sentBytes).append(bytes, n);
    if (recording) timeline.push_back({now(), "sent " + std::string(bytes, n)});
  }
  bool lineBacklogged() override {
    deliver();
    if (!carrier) held.clear();  // nobody will take them
    if (held.empty()) return false;
    idlePoll(true);
    return true;
  }
  void linePurge() override { received.clear(); }
  bool lineNoCarrier() override {
    deliver();
    return !carrier;
  }
  void lineDtr(bool on) override {
    dtr.push_back(on);
    if (recording) timeline.push_back({now(), on ? "DTR on" : "DTR off"});
  }
  Charset lineCharset() override { return charset; }

  int16_t keyRead() override {
    deliver();
    if (keyboard.empty()) {
      // The key read right after a release is free, as the release was the wait.
      if (freePolls > 0)
        --freePolls;
      else
        idlePoll(true);
      return 0;
    }
    ScriptedKey k = keyboard.front();
    keyboard.pop_front();
    return k.code;
  }
  bool keyWaiting() override {
    deliver();
    if (!keyboard.empty()) return true;
    idlePoll(false);
    return false;
  }
  bool altHeld() override {
    deliver();
    return !keyboard.empty() && keyboard.front().alt;
  }

  int32_t ticks() override { return static_cast<int32_t>(clock % kTicksPerDay); }
  void delayTicks(int n) override { tick(n); }
  DateTime localTime() override { return when; }
  void release() override {
    ++releases;
    freePolls = 1;
    deliver();
    if (keyboard.empty() && received.empty()) idlePoll(true);
  }
  // Straight to the tick asked for, or to the next scripted event when that
  // comes first, as a real machine sleeps until one of them.
  void releaseUntil(int32_t from, int32_t ticks) override {
    ++releases;
    freePolls = 1;
    if (restEveryTick) {
      // Each tick looked at once: the loop's own polls may have burnt it already.
      deliver();
      if (keyboard.empty() && received.empty() && clock == restedAt) idlePoll(true);
      restedAt = clock;
      return;
    }
    deliver();
    if (!keyboard.empty() || !received.empty()) return;
    int64_t passed = (clock % kTicksPerDay - from) % kTicksPerDay;
    if (passed < 0) passed += kTicksPerDay;
    int64_t left = ticks - passed;
    if (left <= 0) return idlePoll(false);
    if (!events.empty() && events.front().at - clock < left) left = events.front().at - clock;
    if (burnt + left > pollLimit) {
      clock += pollLimit - burnt + 1;
      throw std::runtime_error("scripted machine: the door waits but the script has nothing left");
    }
    burnt += left;
    tick(left);
  }

  void present() override {
    ++presents;
    if (!sysop || !recording) return;
    const std::string screen(reinterpret_cast<const char*>(videoMemory()), kVideoBytes);
    if (screen == shown) return;
    shown = screen;
    timeline.push_back({now(), "screen " + screen});
  }
  int32_t now() const { return static_cast<int32_t>(clock); }
  bool hasSysopTerminal() override { return sysop; }
  void expectCaller(bool caller) override { callerExpected = caller; }
  void consoleText(const std::string& text) override { console += text; }
  void consoleClear() override {
    if (sysop) console += '\f';
  }
  std::string afterSave(const SavedLine& line) override {
    saved.push_back(line);
    return afterSaveFailure;
  }
  void runShell(CallEnds callEnds) override {
    if (!sysop) return;
    ++shells;
    shellWatch = callEnds;
    if (shellAction) shellAction();
    shellWatch = nullptr;
  }
  [[noreturn]] void exitProgram(int code) override { throw ProgramExit{code}; }
};

ScriptedMachine machine;

}  // namespace

void install(int32_t ticks) {
  machine = ScriptedMachine{};
  useMachine(&machine);
  resetServices();
  setTicks(ticks);
}

void setTicks(int32_t ticks) {
  machine.clock = ticks;
  machine.deliver();
}
void advance(int32_t ticks) { machine.tick(ticks); }
int32_t now() { return static_cast<int32_t>(machine.clock); }
void setPollLimit(int64_t ticks) { machine.pollLimit = ticks; }
void restEveryTick(bool everyTick) { machine.restEveryTick = everyTick; }
int releases() { return machine.releases; }
void recordTimeline(bool on) { machine.recording = on; }
const std::vector<Moment>& timeline() { return machine.timeline; }
void setLocalTime(const DateTime& when) { machine.when = when; }

void key(int16_t code, bool alt, int32_t atTick) {
  Event e{atTick, Event::Key, {code, alt}, {}};
  machine.schedule(std::move(e));
}
void keys(const std::string& text, int32_t atTick) {
  for (unsigned char c : text) key(static_cast<int16_t>(c), false, atTick);
}
void altKey(int16_t scan, int32_t atTick) { key(static_cast<int16_t>(-scan), true, atTick); }

void callerBytes(const std::string& bytes, int32_t atTick) {
  machine.schedule(Event{atTick, Event::Bytes, {0, false}, bytes});
}
void dropCarrier(int32_t atTick) { machine.schedule(Event{atTick, Event::CarrierDrop, {0, false}, {}}); }
const std::string& sent() { return machine.sentBytes; }
void lineTakesNothing(bool stuck) {
  machine.stuck = stuck;
  if (stuck) return;
  machine.sentBytes += machine.held;
  machine.held.clear();
}
const std::string& unsent() { return machine.held; }
void clearSent() { machine.sentBytes.clear(); }
bool lineOpen() { return machine.open; }
const std::optional<HandedLine>& handedLine() { return machine.handed; }
const std::vector<bool>& dtrChanges() { return machine.dtr; }
void setCharset(Charset charset) { machine.charset = charset; }

void setSysopTerminal(bool present) { machine.sysop = present; }
std::optional<bool> callerExpected() { return machine.callerExpected; }
const std::string& consoleOutput() { return machine.console; }
int shellRuns() { return machine.shells; }
int presents() { return machine.presents; }
void onShell(std::function<void()> action) { machine.shellAction = std::move(action); }
bool shellCallEnds() { return machine.shellWatch && machine.shellWatch(); }
const std::vector<SavedLine>& savedLines() { return machine.saved; }
void failAfterSave(const std::string& why) { machine.afterSaveFailure = why; }

std::string row(int r) {
  const uint8_t* v = videoMemory() + (r - 1) * kColumns * 2;
  std::string s(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) s[c] = static_cast<char>(v[c * 2]);
  return s;
}
uint8_t attr(int r, int c) { return videoMemory()[((r - 1) * kColumns + (c - 1)) * 2 + 1]; }
uint8_t ch(int r, int c) { return videoMemory()[((r - 1) * kColumns + (c - 1)) * 2]; }

}  // namespace services::scripted
