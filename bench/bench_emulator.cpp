// Throughput of the local screen emulator over real pictures and pictures made
// here (fed byte by byte through EMULATECHAR, and a picture at a time through
// emulateText, the form LOCALTEXT uses), the same bytes through libvterm as an
// 80x25 screen, and the cost of one short SENDTEXT with its status tick on the
// scripted machine.
//
// Goals: the emulator at least five times libvterm's throughput on the same
// pictures; SENDTEXT of a short text with its tick under one microsecond.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "door/callsetup.h"
#include "services/services.h"
#include "support/doorsetup.h"
#include "support/scripted.h"
#include "termlib/emulator.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/startup.h"

#include "vterm.h"

namespace {

namespace scripted = services::scripted;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The pictures

struct PictureSet {
  std::string name;
  std::vector<std::string> pictures;
  size_t bytes() const {
    size_t n = 0;
    for (const std::string& p : pictures) n += p.size();
    return n;
  }
};

std::string lowerExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Every picture file of the folder QUILL_ART_DIR (not its notes), in name order.
PictureSet realPictures() {
  PictureSet set{"art", {}};
  const fs::path folder = QUILL_ART_DIR;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return set;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file() && lowerExtension(entry.path()) != ".md") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    set.pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return set;
}

// A small fixed generator, so every run draws the same pictures.
struct Lcg {
  uint32_t state = 12345;
  uint32_t next(uint32_t below) {
    state = state * 1'103'515'245u + 12'345u;
    return (state >> 16) % below;
  }
};

const std::string kEsc = "\x1b";

// A colour change before nearly every cell, as dense shaded art has it.
std::string denseColours() {
  Lcg rng;
  std::string s = kEsc + "[2J";
  for (int screen = 0; screen < 4; ++screen) {
    for (int row = 1; row <= 23; ++row) {
      s += kEsc + "[" + std::to_string(row) + ";1H";
      for (int column = 0; column < 80; ++column) {
        if (rng.next(5) != 0) {
          s += kEsc + "[" + (rng.next(2) ? "1;" : "0;") + "3" + std::to_string(rng.next(8)) + ";4" +
               std::to_string(rng.next(8)) + "m";
        }
        static const char kShades[] = "\xb0\xb1\xb2\xdb\xdc\xdf ";
        s += kShades[rng.next(7)];
      }
    }
  }
  return s;
}

// Lines of plain text that scroll the window many times over.
std::string longText() {
  static const char* kWords[] = {"the",  "caller", "left",   "a",     "line",  "on",   "wall",
                                 "of",   "quill",  "board",  "modem", "night", "door", "sysop",
                                 "ANSI", "colour", "screen", "text",  "shows", "BBS"};
  Lcg rng;
  std::string s;
  for (int line = 0; line < 400; ++line) {
    std::string text;
    while (text.size() < 70) text += std::string(kWords[rng.next(20)]) + ' ';
    s += text + "\r\n";
  }
  return s;
}

// AVATAR art: attributes, moves, repeated characters and repeated patterns.
std::string avatarRepeats() {
  Lcg rng;
  std::string s = "\x0c";
  for (int block = 0; block < 300; ++block) {
    const char row = static_cast<char>(1 + rng.next(23));
    const char column = static_cast<char>(1 + rng.next(40));
    s += std::string("\x16\x08") + row + column;
    s += std::string("\x16\x01") + static_cast<char>(rng.next(256));
    s += std::string("\x19") + "\xc4" + static_cast<char>(1 + rng.next(30));
    s += std::string("\x16\x01") + static_cast<char>(rng.next(128));
    s += std::string("\x16\x19\x02") + "\xcd\xcb" + static_cast<char>(1 + rng.next(15));
    s += " quill ";
  }
  return s;
}

// The sets by number: the pictures of QUILL_ART_DIR, then ours one by one.
const PictureSet& pictureSet(int which) {
  static const PictureSet sets[] = {realPictures(),
                                    {"colours", {denseColours()}},
                                    {"text", {longText()}},
                                    {"avatar", {avatarRepeats()}}};
  return sets[which];
}
constexpr int kSets = 4;

// ---------------------------------------------------------------------------
// Our emulator

// The library's emulator in the door's window, drawing in the text memory.
void startEmulator(termlib::Library& lib) {
  scripted::install();
  lib.emulator = termlib::Emulator(services::videoMemory(), {.avatar = true, .windowRows = 23});
}

// The pictures of one set through the emulator, fed by feed(picture), with
// the bytes counted, in a library of its own.
template <typename Feed>
void feedPictures(benchmark::State& state, int which, Feed feed) {
  const PictureSet& set = pictureSet(which);
  if (set.pictures.empty()) {
    state.SkipWithError(("no pictures in QUILL_ART_DIR (\"" + std::string(QUILL_ART_DIR) + "\")").c_str());
    return;
  }
  termlib::Library lib;
  startEmulator(lib);
  for (auto _ : state) {
    for (const std::string& picture : set.pictures) feed(lib, picture);
    benchmark::DoNotOptimize(services::videoMemory()[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(set.bytes()));
}

// Byte by byte through EMULATECHAR.
void Emulator(benchmark::State& state, int which) {
  feedPictures(state, which, [](termlib::Library& lib, const std::string& picture) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.data());
    const size_t n = picture.size();
    termlib::Emulator& emulator = lib.emulator;
    for (size_t i = 0; i < n; ++i) emulator.EMULATECHAR(bytes[i]);
  });
}

// A picture at a time through emulateText, as LOCALTEXT sends it.
void EmulatorText(benchmark::State& state, int which) {
  feedPictures(state, which,
               [](termlib::Library& lib, const std::string& picture) { lib.emulator.emulateText(picture); });
}

// ---------------------------------------------------------------------------
// libvterm

#ifdef QUILL_HAVE_VTERM
void Vterm(benchmark::State& state, int which) {
  const PictureSet& set = pictureSet(which);
  if (set.pictures.empty()) {
    state.SkipWithError(("no pictures in QUILL_ART_DIR (\"" + std::string(QUILL_ART_DIR) + "\")").c_str());
    return;
  }
  std::vector<std::string> utf8;
  for (const std::string& picture : set.pictures) utf8.push_back(benchvterm::forVterm(picture));
  benchvterm::Screen screen;
  for (auto _ : state) {
    for (const std::string& text : utf8) screen.feed(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(set.bytes()));
}
#endif

// ---------------------------------------------------------------------------
// One short SENDTEXT: the caller's copy, the local copy, the status tick.

void SendText(benchmark::State& state) {
  scripted::install();
  termlib::Library lib;
  door::CallState call;
  testsupport::setTestCaller(call, "60");
  termlib::DOORSTART(lib, testsupport::doorSetup(call));
  const std::string text = "Hello, Jane!";
  int64_t sinceClear = 0;
  for (auto _ : state) {
    termlib::SENDTEXT(lib, text);
    if (++sinceClear == 4096) {  // what the caller's line recorded
      scripted::clearSent();
      sinceClear = 0;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK_CAPTURE(Emulator, art, 0);
BENCHMARK_CAPTURE(Emulator, colours, 1);
BENCHMARK_CAPTURE(Emulator, text, 2);
BENCHMARK_CAPTURE(Emulator, avatar, 3);
BENCHMARK_CAPTURE(EmulatorText, art, 0);
BENCHMARK_CAPTURE(EmulatorText, colours, 1);
BENCHMARK_CAPTURE(EmulatorText, text, 2);
BENCHMARK_CAPTURE(EmulatorText, avatar, 3);
#ifdef QUILL_HAVE_VTERM
BENCHMARK_CAPTURE(Vterm, art, 0);
BENCHMARK_CAPTURE(Vterm, colours, 1);
BENCHMARK_CAPTURE(Vterm, text, 2);
BENCHMARK_CAPTURE(Vterm, avatar, 3);
#endif
BENCHMARK(SendText);

// ---------------------------------------------------------------------------
// The usual table, then the figures that the goals speak of.

class Summary : public benchmark::ConsoleReporter {
 public:
  Summary() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  std::map<std::string, double> rate;         // bytes per second by benchmark name
  std::map<std::string, double> nanoseconds;  // per iteration

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) rate[name] = bytes->second.value;
      nanoseconds[name] = run.GetAdjustedRealTime() * 1e9 /
                          benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
};

double megabytes(double perSecond) { return perSecond / 1e6; }

// One line per form of the emulator: byte by byte, and a picture at a time.
void printComparison(const Summary& s, const std::string& set) {
  const auto theirs = s.rate.find("Vterm/" + set);
  const std::pair<const char*, std::string> forms[] = {{"EMULATECHAR", "Emulator/"},
                                                       {"emulateText", "EmulatorText/"}};
  for (const auto& [form, prefix] : forms) {
    const auto ours = s.rate.find(prefix + set);
    if (ours == s.rate.end()) continue;  // skipped, or left out by a filter
    if (theirs == s.rate.end()) {
      std::printf("%-8s %-11s %7.1f MB/s, libvterm not measured\n", set.c_str(), form,
                  megabytes(ours->second));
      continue;
    }
    const double ratio = ours->second / theirs->second;
    std::printf(
        "%-8s %-11s %7.1f MB/s, libvterm %6.1f MB/s, ratio %5.1f (goal 5 or more: %s)\n",
        set.c_str(), form, megabytes(ours->second), megabytes(theirs->second), ratio,
        ratio >= 5.0 ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (pictureSet(0).pictures.empty())
    std::printf("No pictures in QUILL_ART_DIR (\"%s\"; set it with cmake -DQUILL_ART_DIR=<folder>): "
                "the art benchmarks are skipped.\n",
                QUILL_ART_DIR);
#ifndef QUILL_HAVE_VTERM
  std::printf("libvterm was not found at build time: no comparison.\n");
#endif
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();

  std::printf("\nThroughput in original bytes, MB = 10^6 bytes:\n");
  for (int which = 0; which < kSets; ++which) printComparison(summary, pictureSet(which).name);
  const auto send = summary.nanoseconds.find("SendText");
  if (send != summary.nanoseconds.end()) {
    std::printf("SENDTEXT of a short text with its status tick: %.0f ns (goal under 1000 ns: %s)\n",
                send->second, send->second < 1000.0 ? "met" : "MISSED");
  }
  return 0;
}
