// What the door's start costs a caller and the machine: from the moment the
// BBS starts it until the add question has reached the caller on a pipe, and
// the memory the door holds while it waits there.
//
// The door is started as a BBS starts it for a caller: headless (a session
// of its own, no terminal), DOOR.SYS for COM1, the caller on a pipe in each
// direction, the line set to code page 437 in quilbord.ports so no question
// goes to the caller's terminal. Beside it, in turn in the same rounds: a bare
// C++ program (bare_program) that writes the very bytes the door wrote and
// waits as the door does, the same program linked with the door's link
// options (what is left is the door's own cost), and today's door when
// QUILL_REFERENCE_DOOR names its binary, each run from a copy of its own. Each start is timed from before the spawn until the last byte of
// the question has been read; then, once the program sleeps, its memory is
// read from /proc/PID/smaps_rollup: the resident set (Rss) and the pages only
// it holds (Private_Clean + Private_Dirty). Medians of kRounds starts each.
//
// Goals: the door within 0.5 ms of the bare program; private memory at most
// 600 kB and a resident set at most 3.5 MB (3584 kB) at the question.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/doorsys.h"
#include "support/tempdir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kDoor[] = QUILL_BINARY_DIR "/quilbord";
constexpr char kBare[] = QUILL_BINARY_DIR "/bench/bare_program";
constexpr char kBareDoorLinked[] = QUILL_BINARY_DIR "/bench/bare_program_door_linked";
constexpr char kBytesFile[] = "question.bytes";
constexpr int kRounds = 31;
constexpr int kPatienceMs = 10000;  // only bounds a hang
constexpr char kQuestion[] = "add a line?";

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Memory {
  long rssKb = -1;
  long privateKb = -1;
  long dirtyKb = -1;  // of the private pages, those written
};

// A program on the caller's pipes, started headless in the current directory.
class Started {
 public:
  explicit Started(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int failed = ::posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (failed) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + argv[0]);
    }
  }
  ~Started() { end(); }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads until done(output) holds; false when the line ends or after the
  // patience (or quietMs without a byte, when given).
  template <typename Done>
  bool readUntil(Done done, int quietMs = -1) {
    const auto start = Clock::now();
    char buffer[65536];
    while (!done(output_)) {
      const int left = kPatienceMs - static_cast<int>(msSince(start));
      if (left <= 0) return false;
      pollfd p{fromChild_, POLLIN, 0};
      const int ready = ::poll(&p, 1, quietMs >= 0 ? std::min(quietMs, left) : left);
      if (ready == 0 && quietMs >= 0) return false;
      if (ready <= 0) continue;
      const ssize_t n = ::read(fromChild_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // Waits until the program sleeps (at its question, waiting for the
  // caller), then reads its memory.
  Memory memoryWhenAsleep() const {
    const std::string dir = "/proc/" + std::to_string(pid_);
    const auto start = Clock::now();
    while (msSince(start) < kPatienceMs) {
      const std::string stat = testsupport::readFile(dir + "/stat");
      const size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') break;
      ::sched_yield();
    }
    Memory m;
    const std::string rollup = testsupport::readFile(dir + "/smaps_rollup");
    auto field = [&](const char* name) {
      const size_t at = rollup.find(std::string("\n") + name + ":");
      if (at == std::string::npos) throw std::runtime_error(std::string("no ") + name + " in smaps_rollup");
      return std::strtol(rollup.c_str() + at + std::strlen(name) + 2, nullptr, 10);
    };
    m.rssKb = field("Rss");
    m.dirtyKb = field("Private_Dirty");
    m.privateKb = field("Private_Clean") + m.dirtyKb;
    return m;
  }

  // The program is ended as a BBS ends a door it is done with (SIGTERM: the
  // door's quick and tidy end) and its end is waited for, killed after the
  // patience.
  void end() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    ::close(toChild_);
    toChild_ = -1;
    readUntil([](const std::string&) { return false; });
    ::close(fromChild_);
    fromChild_ = -1;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string output_;
};

// A copy of a program in the current directory, on the disk (so that its
// pages count as clean): its path.
std::string copyProgram(const std::string& from, const std::string& name) {
  testsupport::writeFile(name, testsupport::readFile(from));
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  const bool stored = fd >= 0 && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!stored) throw std::runtime_error("cannot store " + name);
  return (std::filesystem::current_path() / name).string();
}

std::vector<std::string> doorCommand(const std::string& program) { return {program, "DOOR.SYS"}; }

// Everything the door writes before it waits at the add question: read until
// the question has come and the line has then been quiet for a while.
std::string bytesUpToTheQuestion(const std::string& program) {
  Started door(doorCommand(program));
  const auto asked = [](const std::string& out) { return out.find(kQuestion) != std::string::npos; };
  if (!door.readUntil(asked)) throw std::runtime_error(program + " did not ask its question");
  door.readUntil([](const std::string&) { return false; }, 300);
  return door.output();
}

struct Way {
  std::string name;
  std::vector<std::string> command;
  std::vector<double> ms;
  std::vector<double> rssKb, privateKb, dirtyKb;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  bool measured = false;
  struct Row {
    std::string name;
    double ms, rssKb, privateKb, dirtyKb;
  };
  std::vector<Row> rows;  // this build, the bare program twice, then today's door
  size_t bytes = 0;
};
Figures figures;

void BM_StartToTheQuestion(benchmark::State& state) {
  try {
    const char* reference = std::getenv("QUILL_REFERENCE_DOOR");
    testsupport::TempDir dir;
    // Each program runs from a copy of its own, so that its pages are its
    // own as on a machine with one caller, whatever else runs the same binary.
    const std::string door = copyProgram(kDoor, "quilbord.this");
    const std::string bare = copyProgram(kBare, "bare_program");
    const std::string bareDoorLinked = copyProgram(kBareDoorLinked, "bare_program_door_linked");
    const std::string today = reference && *reference ? copyProgram(reference, "quilbord.today") : "";
    testsupport::writePicture();
    testsupport::writeFile("DOOR.SYS", testsupport::doorSys("Bench Caller"));
    testsupport::writeFile("quilbord.ports", "CHARSET=CP437\n");
    // The first call creates the settings and the wall; the starts measured
    // all find them.
    const std::string expected = bytesUpToTheQuestion(door);
    if (!today.empty() && bytesUpToTheQuestion(today) != expected)
      throw std::runtime_error("today's door and this build write different bytes before the question");
    testsupport::writeFile(kBytesFile, expected);

    std::vector<Way> ways = {{"this build", doorCommand(door), {}, {}, {}, {}},
                             {"bare program", {bare, kBytesFile}, {}, {}, {}, {}},
                             {"bare, linked as the door", {bareDoorLinked, kBytesFile}, {}, {}, {}, {}}};
    if (!today.empty()) ways.push_back({"today's door", doorCommand(today), {}, {}, {}, {}});
    const auto whole = [&](const std::string& out) { return out.size() >= expected.size(); };
    for (auto _ : state) {
      for (int i = 0; i < kRounds; ++i) {
        // Each round starts with another program, so that none is always first.
        for (size_t n = 0; n < ways.size(); ++n) {
          Way& w = ways[(i + n) % ways.size()];
          const auto start = Clock::now();
          Started program(w.command);
          if (!program.readUntil(whole)) throw std::runtime_error(w.name + ": the question did not arrive");
          w.ms.push_back(msSince(start));
          if (program.output() != expected) throw std::runtime_error(w.name + " wrote other bytes");
          const Memory m = program.memoryWhenAsleep();
          w.rssKb.push_back(static_cast<double>(m.rssKb));
          w.privateKb.push_back(static_cast<double>(m.privateKb));
          w.dirtyKb.push_back(static_cast<double>(m.dirtyKb));
        }
      }
    }
    Figures f;
    f.bytes = expected.size();
    for (const Way& w : ways) f.rows.push_back({w.name, median(w.ms), median(w.rssKb), median(w.privateKb), median(w.dirtyKb)});
    state.counters["door_ms"] = f.rows[0].ms;
    state.counters["bare_ms"] = f.rows[1].ms;
    state.counters["door_rss_kB"] = f.rows[0].rssKb;
    state.counters["door_private_kB"] = f.rows[0].privateKb;
    if (f.rows.size() > 3) state.counters["today_ms"] = f.rows[3].ms;
    f.measured = true;
    figures = f;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

BENCHMARK(BM_StartToTheQuestion)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void printSummary() {
  if (!figures.measured) return;
  std::printf("\nStart to the add question on a pipe (%zu bytes), medians of %d starts each, in turn:\n",
              figures.bytes, kRounds);
  for (const Figures::Row& r : figures.rows)
    std::printf("%-25s %6.3f ms   RSS %5.0f kB   private %4.0f kB (written %4.0f kB)\n", r.name.c_str(), r.ms,
                r.rssKb, r.privateKb, r.dirtyKb);
  const Figures::Row& door = figures.rows[0];
  const Figures::Row& bare = figures.rows[1];
  const Figures::Row& bareDoorLinked = figures.rows[2];
  std::printf("this build %+.3f ms on the bare program (goal within 0.5 ms: %s), %+.3f ms on the bare program"
              " linked as the door\n",
              door.ms - bare.ms, verdict(door.ms - bare.ms <= 0.5), door.ms - bareDoorLinked.ms);
  std::printf("this build's private memory %.0f kB (goal <= 600 kB: %s), RSS %.0f kB (goal <= 3584 kB: %s)\n",
              door.privateKb, verdict(door.privateKb <= 600), door.rssKb, verdict(door.rssKb <= 3584));
  if (figures.rows.size() > 3) {
    const Figures::Row& today = figures.rows[3];
    std::printf("today's door %+.3f ms on the bare program; this build %+.3f ms, %+.0f kB RSS, %+.0f kB private"
                " on today's\n",
                today.ms - bare.ms, door.ms - today.ms, door.rssKb - today.rssKb, door.privateKb - today.privateKb);
  } else {
    std::printf("today's door not measured: set QUILL_REFERENCE_DOOR to its binary\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
