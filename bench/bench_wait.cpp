// What waiting for a key costs the real door, and how soon a key shows.
// The door runs in local mode on a pseudo-terminal of its own:
//   - at the add-a-line question it polls GETKEY in a loop (no idle wait);
//   - at the colour question it sits in the line editor's idle wait;
//   - in the line editor each typed key is echoed on the screen.
// CPU share: the door's CPU time over 10 s of waiting, from the kernel's
// accounting of the child. Latency: from writing a key to the pty until its
// echo arrives. Goals: under 1% of a core, under 5 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kDoor[] = QUILL_BINARY_DIR "/quilbord";
constexpr char kPicture[] = QUILL_SOURCE_DIR "/share/qugrn.ans";
constexpr int kWaitSeconds = 10;
constexpr int kEchoKeys = 200;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The door in local mode in a fresh directory, on a 80x25 pty.
class Door {
 public:
  Door() {
    char pattern[] = "/tmp/quill-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    std::filesystem::copy_file(kPicture, dir_ / "qugrn.ans");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(kDoor, kDoor, static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Door() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("write to the door's terminal");
  }

  // Reads for up to ms; returns as soon as `text` has arrived after `from`.
  bool waitFor(const std::string& text, int ms, size_t from = 0) {
    const auto start = Clock::now();
    for (;;) {
      if (out_.find(text, from) != std::string::npos) return true;
      const double left = ms - msSince(start);
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) > 0) drain();
    }
  }

  // Reads until nothing has come for quietMs: the door has settled.
  void settle(int quietMs = 300) {
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) return;
      drain();
    }
  }

  // The door's CPU time in seconds, as the kernel counts it.
  double cpuSeconds() const {
    std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
    double ns = 0;
    if (sched >> ns) return ns / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    std::string rest = all.substr(all.rfind(')') + 2);
    std::vector<std::string> fields;
    for (size_t at = 0; at < rest.size();) {
      const size_t space = rest.find(' ', at);
      fields.push_back(rest.substr(at, space - at));
      at = space == std::string::npos ? rest.size() : space + 1;
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / sysconf(_SC_CLK_TCK);
  }

  // CPU share (percent of one core) over `seconds` of waiting; the screen
  // is read meanwhile so that the door never blocks on its output.
  double cpuShare(int seconds) {
    const double before = cpuSeconds();
    const auto start = Clock::now();
    while (msSince(start) < seconds * 1000.0) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) drain();
    }
    const double wall = msSince(start) / 1000.0;
    const double share = 100.0 * (cpuSeconds() - before) / wall;
    if (waitpid(pid_, nullptr, WNOHANG) != 0) throw std::runtime_error("the door ended while waiting");
    return share;
  }

  size_t outputSize() const { return out_.size(); }
  bool outputAfter(size_t from) const { return out_.size() > from; }

  void drain() {
    char buf[8192];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      out_.append(buf, static_cast<size_t>(n));
    }
  }

  bool waitMore(size_t from, int ms) {
    const auto start = Clock::now();
    while (!outputAfter(from)) {
      const double left = ms - msSince(start);
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) > 0) drain();
    }
    return true;
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
};

void atQuestion(Door& door) {
  if (!door.waitFor("add a line?", 20000)) throw std::runtime_error("the door never asked");
  door.settle();
}

void atColourQuestion(Door& door) {
  atQuestion(door);
  door.type("y\r");
  if (!door.waitFor("Choose a color", 20000)) throw std::runtime_error("no colour question");
  door.settle();
}

void fail(benchmark::State& state, const std::exception& e) { state.SkipWithError(e.what()); }

// The door's CPU share while it waits where reach leaves it.
void cpuWhileWaiting(benchmark::State& state, void (*reach)(Door&)) {
  try {
    Door door;
    reach(door);
    double share = 0;
    for (auto _ : state) share = door.cpuShare(kWaitSeconds);
    state.counters["cpu_%_of_core"] = share;
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

void BM_KeyPollLoopCpu(benchmark::State& state) { cpuWhileWaiting(state, atQuestion); }
void BM_IdleWaitCpu(benchmark::State& state) { cpuWhileWaiting(state, atColourQuestion); }

// A letter and a Backspace in turn in the line editor, so the line never fills.
void BM_KeyToEchoLatency(benchmark::State& state) {
  try {
    Door door;
    atColourQuestion(door);
    door.type("c\r");
    if (!door.waitFor("Enter your line", 20000)) throw std::runtime_error("no line editor");
    door.settle();
    std::vector<double> ms;
    for (auto _ : state) {
      for (int i = 0; i < kEchoKeys; ++i) {
        const bool letter = i % 2 == 0;
        const size_t from = door.outputSize();
        const auto start = Clock::now();
        door.type(letter ? "q" : "\x7f");
        const bool echoed = letter ? door.waitFor("q", 2000, from) : door.waitMore(from, 2000);
        if (!echoed) throw std::runtime_error("a key was not echoed");
        ms.push_back(msSince(start));
        door.settle(5);  // the rest of the echo, so the next key starts clean
      }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

BENCHMARK(BM_KeyPollLoopCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleWaitCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_KeyToEchoLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("Door waiting for a key: goal under 1%% of a core in both waits; key to echo under 5 ms.\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
