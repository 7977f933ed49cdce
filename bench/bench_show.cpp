// What `quilbord --show` costs the sysop's script: the real door run in a door
// directory with the shipped picture and six saved lines, once per format, from
// the start of the process to its end, with its output read whole. Beside it
// in the same run, the floor that starting the program at all sets:
// `quilbord --version`. Goal: every format well under 10 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kDoor[] = QUILL_BINARY_DIR "/quilbord";

// A door directory of its own for the run, entered once.
class DoorDirectory {
 public:
  DoorDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quill-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    fs::copy_file(QUILL_SOURCE_DIR "/share/qugrn.ans", path_ / "qugrn.ans");
    std::string image;
    for (int n = 1; n <= 6; ++n) {
      const std::string text = "a line of caller " + std::to_string(n) + " & <friends>\x12" "Caller " +
                               std::to_string(n) + "\x14" + std::to_string(8 + n);
      std::string slot(128, '\0');
      slot[0] = static_cast<char>(text.size());
      slot.replace(2, text.size(), text);
      image += slot;
    }
    std::ofstream(path_ / "quilbord.qwb", std::ios::binary) << image;
    fs::current_path(path_);
  }
  ~DoorDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

 private:
  fs::path path_;
};

// Runs the door with these arguments and reads its standard output to the
// end; the bytes it printed.
size_t run(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv = {const_cast<char*>(kDoor)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execv(kDoor, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  size_t total = 0;
  char buffer[65536];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    total += static_cast<size_t>(got);
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the door failed");
  return total;
}

void measure(benchmark::State& state, const std::vector<std::string>& args) {
  static DoorDirectory directory;
  size_t bytes = 0;
  for (auto _ : state) bytes = run(args);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_StartOnly(benchmark::State& state) { measure(state, {"--version"}); }
void BM_Show(benchmark::State& state, const char* format) { measure(state, {"--show", format}); }

BENCHMARK(BM_StartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Show, text, "text")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Show, json, "json")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Show, ansi, "ansi")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Show, utf8, "utf8")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Show, html, "html")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
