// What headless doors cost while their callers sit at the add question:
// each door as a BBS starts it (DOOR.SYS for COM1, no controlling terminal,
// the caller on a pipe pair, its own door directory), measured from outside.
//   - one door alone: its wake-ups per second (voluntary context switches
//     over 10 s, from /proc) and its CPU share;
//   - 250 doors waiting at once: their CPU together, as a share of one core
//     (goal: under 1%), and their wake-ups per second each.
// This build's door next to today's when QUILL_REFERENCE_DOOR names its
// binary, in the same run, one after the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/doorsys.h"
#include "support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kThisDoor[] = QUILL_BINARY_DIR "/quilbord";
constexpr int kMeasureSeconds = 10;
constexpr int kManyDoors = 250;
constexpr int kStartPatienceMs = 120'000;  // only bounds a hang
constexpr char kQuestion[] = "add a line?";
constexpr char kCursorQuestion[] = "\x1b[6n";
constexpr char kCp437Answer[] = "\x1b[1;4R";  // a code page 437 terminal

struct Door {
  pid_t pid = -1;
  int toDoor = -1, fromDoor = -1;
  std::string seen;
  bool answered = false, asking = false;
};

// A door directory with the wall picture and the caller's drop file.
void makeDoorDir(const std::string& dir) {
  std::filesystem::create_directories(dir);
  testsupport::writeFile(dir + "/DOOR.SYS", testsupport::doorSys("Waiting Caller"));
  testsupport::writeFile(dir + "/qugrn.ans", testsupport::readFile(QUILL_SOURCE_DIR "/share/qugrn.ans"));
}

Door startDoor(const std::string& program, const std::string& dir) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipes");
  Door d;
  d.pid = fork();
  if (d.pid == 0) {
    setsid();  // no controlling terminal, as under a BBS
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execl(program.c_str(), program.c_str(), "DOOR.SYS", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  d.toDoor = in[1];
  d.fromDoor = out[0];
  fcntl(d.fromDoor, F_SETFL, O_NONBLOCK);
  return d;
}

// Reads every door's output until each one asks the question, answering
// the terminal question on the way.
void waitAtQuestion(std::vector<Door>& doors) {
  const auto giveUp = Clock::now() + std::chrono::milliseconds(kStartPatienceMs);
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Door*> which;
    for (Door& d : doors) {
      if (d.seen.find(kQuestion) != std::string::npos) continue;
      fds.push_back({d.fromDoor, POLLIN, 0});
      which.push_back(&d);
    }
    if (fds.empty()) return;
    if (Clock::now() > giveUp) throw std::runtime_error("a door never asked the question");
    poll(fds.data(), fds.size(), 100);
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n == 0) throw std::runtime_error("a door ended before the question");
      if (n < 0) continue;
      Door& d = *which[i];
      d.seen.append(buffer, static_cast<size_t>(n));
      if (!d.answered && d.seen.find(kCursorQuestion) != std::string::npos) {
        d.answered = true;
        if (write(d.toDoor, kCp437Answer, sizeof kCp437Answer - 1) < 0) throw std::runtime_error("no line");
      }
      // Only the end is kept: the question may still come.
      if (d.seen.size() > 4096 && d.seen.find(kQuestion) == std::string::npos) d.seen.erase(0, d.seen.size() - 64);
    }
  }
}

void stopDoors(std::vector<Door>& doors) {
  for (Door& d : doors)
    if (d.pid > 0) kill(d.pid, SIGTERM);
  for (Door& d : doors) {
    if (d.pid > 0) waitpid(d.pid, nullptr, 0);
    close(d.toDoor);
    close(d.fromDoor);
  }
  doors.clear();
}

// CPU time on a core (ns) and voluntary context switches, as the kernel counts them.
struct Usage {
  double cpuNs = 0;
  long wakeUps = 0;
};

Usage usageOf(pid_t pid) {
  Usage u;
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  sched >> u.cpuNs;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeUps = std::atol(line.c_str() + 24);
  return u;
}

struct Figures {
  bool measured = false;
  double oneWakeUpsPerSecond = 0, oneCpuPercent = 0;
  double manyCpuPercent = 0, manyWakeUpsPerSecond = 0;  // all the doors together; wake-ups per door
};
std::map<std::string, Figures> figures;  // by which door

// The doors' CPU share (percent of one core, together) and wake-ups per
// second per door while they wait.
void measureWaiting(const std::vector<Door>& doors, double& cpuPercent, double& wakeUpsPerSecond) {
  std::vector<Usage> before;
  for (const Door& d : doors) before.push_back(usageOf(d.pid));
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpuNs = 0, wakeUps = 0;
  for (size_t i = 0; i < doors.size(); ++i) {
    const Usage after = usageOf(doors[i].pid);
    if (after.cpuNs == 0) throw std::runtime_error("a door ended while waiting");
    cpuNs += after.cpuNs - before[i].cpuNs;
    wakeUps += static_cast<double>(after.wakeUps - before[i].wakeUps);
  }
  cpuPercent = 100.0 * cpuNs / 1e9 / wall;
  wakeUpsPerSecond = wakeUps / wall / static_cast<double>(doors.size());
}

void BM_HeadlessDoorsWaiting(benchmark::State& state, const char* which) {
  const char* reference = std::getenv("QUILL_REFERENCE_DOOR");
  const bool today = std::string(which) == "today";
  if (today && (!reference || !*reference)) {
    state.SkipWithError("QUILL_REFERENCE_DOOR is not set");
    return;
  }
  const std::string program = today ? reference : kThisDoor;
  testsupport::TempDir root;
  Figures f;
  std::vector<Door> doors;
  try {
    for (auto _ : state) {
      const std::string first = root.path().string() + "/node0";
      makeDoorDir(first);
      doors.push_back(startDoor(program, first));
      waitAtQuestion(doors);
      double cpu = 0;
      measureWaiting(doors, cpu, f.oneWakeUpsPerSecond);
      f.oneCpuPercent = cpu;
      for (int i = 1; i < kManyDoors; ++i) {
        const std::string dir = root.path().string() + "/node" + std::to_string(i);
        makeDoorDir(dir);
        doors.push_back(startDoor(program, dir));
      }
      waitAtQuestion(doors);
      measureWaiting(doors, f.manyCpuPercent, f.manyWakeUpsPerSecond);
      stopDoors(doors);
    }
    f.measured = true;
    figures[which] = f;
    state.counters["one_door_wakeups_per_s"] = f.oneWakeUpsPerSecond;
    state.counters["one_door_cpu_%"] = f.oneCpuPercent;
    state.counters["250_doors_cpu_%_of_core"] = f.manyCpuPercent;
    state.counters["250_doors_wakeups_per_s_each"] = f.manyWakeUpsPerSecond;
  } catch (const std::exception& e) {
    stopDoors(doors);
    state.SkipWithError(e.what());
  }
}

BENCHMARK_CAPTURE(BM_HeadlessDoorsWaiting, today, "today")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HeadlessDoorsWaiting, this_build, "this build")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void printSummary() {
  std::printf("\nHeadless doors at the add question, %d s each measure:\n", kMeasureSeconds);
  if (!figures.count("today")) std::printf("today's door not measured: set QUILL_REFERENCE_DOOR to its binary\n");
  for (const auto& [name, f] : figures) {
    std::printf("%-10s one door: %.2f wake-ups/s, %.3f%% of a core\n", name.c_str(), f.oneWakeUpsPerSecond,
                f.oneCpuPercent);
    std::printf("%-10s %d doors: %.3f%% of a core together (goal < 1: %s), %.2f wake-ups/s each\n", name.c_str(),
                kManyDoors, f.manyCpuPercent, f.manyCpuPercent < 1.0 ? "met" : "MISSED", f.manyWakeUpsPerSecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  signal(SIGPIPE, SIG_IGN);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
