// The differential run: every call with the reference build's programs and
// with the candidate's, each stream compared. Prints the counts and every
// difference; exits 0 when all streams are the same and every step of the
// reference's runs was met, 1 on a difference, 2 when the script itself
// broke on the reference (or on a wrong command line).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "differential/differential.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::cerr << "usage: quill_differential --reference BUILD_DIR --candidate BUILD_DIR [--art DIR]\n"
               "                          [--jobs N] [--only TEXT] [--keep DIR] [--list]\n"
               "Runs every call with the quilbord and quconf of both build directories and compares\n"
               "what the caller, the sysop and the files see. --only runs the calls whose name holds\n"
               "TEXT; --list prints the calls' names; --jobs runs N calls at a time; --keep writes\n"
               "every stream of both sides under DIR/<call>/.\n";
  return 2;
}

bool hasPrograms(const std::string& dir) {
  return ::access((fs::path(dir) / "quilbord").c_str(), X_OK) == 0 &&
         ::access((fs::path(dir) / "quconf").c_str(), X_OK) == 0;
}

// Interrupted, the harness leaves no program of a call running (each runs
// in a session and process group of its own).
constexpr int kMostJobs = 64;
pid_t workerPids[kMostJobs];  // the parent's workers, which end their own programs
std::atomic<int> workerCount{0};

void endRunning(int sig) {
  const pid_t pid = differential::running.load();
  if (pid > 0) ::kill(-pid, SIGKILL);
  for (int i = 0; i < workerCount.load(); ++i) ::kill(workerPids[i], SIGTERM);
  ::_exit(128 + sig);
}

// What the comparison of one call found, as a worker hands it over.
struct Result {
  size_t runs = 0, streams = 0, bytes = 0, differences = 0;
  std::vector<std::string> vain, unstable, drawn;
  std::string report;  // the call's differences as printed

  void add(const Result& r) {
    runs += r.runs;
    streams += r.streams;
    bytes += r.bytes;
    differences += r.differences;
    vain.insert(vain.end(), r.vain.begin(), r.vain.end());
    unstable.insert(unstable.end(), r.unstable.begin(), r.unstable.end());
    drawn.insert(drawn.end(), r.drawn.begin(), r.drawn.end());
    report += r.report;
  }

  // One line each: a tag, a blank, the text (which holds no line end).
  std::string serialised() const {
    std::string out = "N " + std::to_string(runs) + " " + std::to_string(streams) + " " + std::to_string(bytes) +
                      " " + std::to_string(differences) + "\n";
    for (const std::string& v : vain) out += "V " + v + "\n";
    for (const std::string& u : unstable) out += "U " + u + "\n";
    for (const std::string& d : drawn) out += "D " + d + "\n";
    size_t at = 0;
    while (at < report.size()) {
      const size_t end = report.find('\n', at);
      out += "R " + report.substr(at, end - at) + "\n";
      at = end == std::string::npos ? report.size() : end + 1;
    }
    return out;
  }
  static Result parse(std::istream& in) {
    Result r;
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() < 2) continue;
      const std::string text = line.substr(2);
      switch (line[0]) {
        case 'N': std::sscanf(text.c_str(), "%zu %zu %zu %zu", &r.runs, &r.streams, &r.bytes, &r.differences); break;
        case 'V': r.vain.push_back(text); break;
        case 'U': r.unstable.push_back(text); break;
        case 'D': r.drawn.push_back(text); break;
        case 'R': r.report += text + "\n"; break;
        default: break;
      }
    }
    return r;
  }
};

// Every stream of an outcome as a file of its own under dir/<call>/<which>/.
void keep(const std::string& dir, const differential::Call& call, const char* which,
          const differential::Outcome& outcome) {
  const fs::path to = fs::path(dir) / call.name / which;
  fs::create_directories(to);
  for (const auto& [name, text] : outcome.streams) {
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    std::ofstream(to / file, std::ios::binary) << text;
  }
}

Result compareCall(const differential::Call& call, const std::string& reference, const std::string& candidate,
                   const std::string& keepDir) {
  Result result;
  const differential::Outcome ref = differential::runCall(call, reference);
  const differential::Outcome cand = differential::runCall(call, candidate);
  if (!keepDir.empty()) {
    keep(keepDir, call, "reference", ref);
    keep(keepDir, call, "candidate", cand);
  }
  result.runs = call.runs.size();
  result.streams = ref.streams.size();
  for (const auto& [name, text] : ref.streams) result.bytes += text.size();
  for (const std::string& vain : ref.waitedInVain) result.vain.push_back(call.name + ": " + vain);
  std::vector<differential::Difference> found = differential::compare(ref.streams, cand.streams);
  // The bytes on the sysop's terminal are drawn from what changed on the
  // screen since the door last drew, at waits that depend on how fast the
  // terminal reads: what the sysop sees is compared in the screens.
  std::erase_if(found, [&](const differential::Difference& d) {
    const bool drawing = d.stream.size() >= 11 && d.stream.compare(d.stream.size() - 11, 11, "sysop.bytes") == 0;
    if (drawing) result.drawn.push_back(call.name + ": " + d.stream);
    return drawing;
  });
  if (!found.empty()) {
    // A stream the reference does not reproduce in a second run depends on
    // timing: it is listed, not counted.
    const differential::Outcome again = differential::runCall(call, reference);
    std::erase_if(found, [&](const differential::Difference& d) {
      const auto a = ref.streams.find(d.stream), b = again.streams.find(d.stream);
      const bool stable = a != ref.streams.end() && b != again.streams.end() && a->second == b->second;
      if (!stable) result.unstable.push_back(call.name + ": " + d.stream);
      return !stable;
    });
  }
  result.differences = found.size();
  if (!found.empty()) {
    result.report = "DIFFERENT " + call.name + "\n";
    for (const differential::Difference& d : found) result.report += "  stream " + d.stream + ": " + d.detail + "\n";
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, endRunning);
  std::signal(SIGTERM, endRunning);
  std::signal(SIGHUP, endRunning);
  std::string reference, candidate, only, keepDir;
  std::string art = QUILL_ART_DIR;
  bool list = false;
  int jobs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--reference" && value(reference)) continue;
    if (a == "--candidate" && value(candidate)) continue;
    if (a == "--art" && value(art)) continue;
    if (a == "--only" && value(only)) continue;
    if (a == "--keep" && value(keepDir)) continue;
    if (a == "--jobs") {
      std::string n;
      if (!value(n) || (jobs = std::atoi(n.c_str())) < 1 || jobs > kMostJobs) return usage();
      continue;
    }
    if (a == "--list") {
      list = true;
      continue;
    }
    return usage();
  }
  std::vector<differential::Call> calls;
  for (differential::Call& c : differential::everyCall(QUILL_SOURCE_DIR, art))
    if (only.empty() || c.name.find(only) != std::string::npos) calls.push_back(std::move(c));
  if (list) {
    for (const differential::Call& c : calls) std::cout << c.name << "\n";
    return 0;
  }
  if (reference.empty() || candidate.empty()) return usage();
  for (const std::string& dir : {reference, candidate})
    if (!hasPrograms(dir)) {
      std::cerr << "quill_differential: no quilbord and quconf in " << dir << "\n";
      return 2;
    }
  // The programs run in directories of their own.
  reference = fs::absolute(reference).string();
  candidate = fs::absolute(candidate).string();
  if (art.empty() || !fs::is_directory(art))
    std::cout << "no picture folder (--art DIR or QUILL_ART_DIR): only the shipped picture is shown\n";
  std::cout << "reference: " << reference << "\ncandidate: " << candidate << "\n"
            << std::flush;

  // Calls run side by side in worker processes, each writing what it found
  // to a file of its own; they are read back in the calls' order.
  std::string results = (fs::temp_directory_path() / "quill-differential-results-XXXXXX").string();
  if (!::mkdtemp(results.data())) {
    std::cerr << "quill_differential: no directory for the results\n";
    return 2;
  }
  auto resultFile = [&](size_t n) { return fs::path(results) / std::to_string(n); };
  std::vector<pid_t> workers;
  for (int w = 0; w < jobs; ++w) {
    const pid_t pid = jobs == 1 ? 0 : ::fork();
    if (pid < 0) {
      std::cerr << "quill_differential: fork: " << std::strerror(errno) << "\n";
      return 2;
    }
    if (pid > 0) {
      workers.push_back(pid);
      workerPids[workerCount.load()] = pid;
      ++workerCount;
      continue;
    }
    workerCount.store(0);  // a worker has none of its own
    for (size_t n = static_cast<size_t>(w); n < calls.size(); n += static_cast<size_t>(jobs)) {
      std::ofstream out(resultFile(n));
      out << compareCall(calls[n], reference, candidate, keepDir).serialised();
      if ((n + 1) % 25 == 0) std::cerr << "  call " << (n + 1) << " of " << calls.size() << "\n";
    }
    if (jobs == 1) break;
    std::fflush(nullptr);
    ::_exit(0);
  }
  for (const pid_t pid : workers) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }

  Result all;
  size_t differing = 0;
  for (size_t n = 0; n < calls.size(); ++n) {
    std::ifstream in(resultFile(n));
    if (!in) {
      std::cerr << "quill_differential: no result for " << calls[n].name << "\n";
      return 2;
    }
    const Result r = Result::parse(in);
    std::cout << r.report;
    if (r.differences) ++differing;
    all.add(r);
  }
  std::error_code ec;
  fs::remove_all(results, ec);
  const size_t runs = all.runs, streams = all.streams, bytes = all.bytes, differences = all.differences;
  const std::vector<std::string>& brokenScripts = all.vain;
  const std::vector<std::string>& unstable = all.unstable;
  const std::vector<std::string>& drawnDifferently = all.drawn;
  std::cout << "compared " << calls.size() << " calls (" << runs << " program runs each side), " << streams
            << " streams, " << bytes << " bytes of the reference's\n";
  for (const std::string& d : drawnDifferently)
    std::cout << "DRAWN DIFFERENTLY (the sysop's terminal; its screens are compared) " << d << "\n";
  for (const std::string& u : unstable)
    std::cout << "NOT COMPARED (the reference differs from itself) " << u << "\n";
  for (const std::string& b : brokenScripts) std::cout << "SCRIPT " << b << "\n";
  if (differences == 0 && brokenScripts.empty()) {
    std::cout << "identical: no stream differs\n";
    return 0;
  }
  std::cout << differences << " differing streams in " << differing << " calls";
  if (!brokenScripts.empty()) std::cout << "; " << brokenScripts.size() << " steps of the reference waited in vain";
  std::cout << "\n";
  return differences ? 1 : 2;
}
