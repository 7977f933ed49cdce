// What waiting for a key costs the real door, how soon a key shows, and how
// fast the caller's line runs.
//
// The sysop's side: the door in local mode on a pseudo-terminal of its own.
//   - at the add-a-line question it polls GETKEY in a loop (no idle wait);
//   - at the colour question it sits in the line editor's idle wait;
//   - in the line editor each typed key is echoed on the screen.
// The caller's side: the door as a BBS starts it, headless (no controlling
// terminal) with DOOR.SYS for COM1 and the caller on its standard input and
// output, as a pipe pair, a pseudo-terminal and a socket pair. In the line
// editor: key to echo, a pasted line echoed whole, the CPU share while
// waiting, and an Enter answered after a flood; then a multi-megabyte
// picture end to end, next to libvterm on the very bytes the caller got (on a
// pty also behind a telnet relay, the door doubling every 255).
// A caller whose terminal speaks UTF-8 next to one whose terminal speaks
// code page 437, in turn on the same kind of line: key to echo and a pasted
// line with accented letters; and the door's start to the first question
// with the terminal asked and answering at once, next to a line set to code
// page 437 (no question) and to today's door when QUILL_REFERENCE_DOOR names
// its binary.
//
// CPU share: the door's CPU time over 10 s of waiting, from the kernel's
// accounting of the child. Latency: from writing a key until its echo
// arrives. Goals: under 1% of a core; on the sysop's side under 5 ms; on the
// caller's line a median of 0.3 ms or less and a p99 of 1 ms or less, the
// pasted line within 1 ms, the Enter within 1 s of the flood's end, and the
// picture at least 3 times libvterm's rate; a UTF-8 caller's echo and paste
// within 10% of a code page 437 caller's, and the start with a prompt answer
// within 1 ms of today's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "vterm.h"

namespace {

using Clock = std::chrono::steady_clock;
using testpty::CallerLine;
using testpty::Options;
using testpty::Process;

constexpr char kDoor[] = QUILL_BINARY_DIR "/quilbord";
constexpr int kWaitSeconds = 10;
constexpr int kEchoKeys = 200;
constexpr size_t kFloodBytes = 10'000'000;
constexpr size_t kPictureBytes = 8'000'000;
constexpr int kPatience = 60000;  // ms; only bounds a hang

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// What a caller's terminal answers to the door's cursor position request
// (column 4: code page 437, column 2: UTF-8), or nothing.
constexpr char kCp437Terminal[] = "\x1b[1;4R";
constexpr char kUtf8Terminal[] = "\x1b[1;2R";
constexpr char kQuestion[] = "\x1b[6n";

// Which side the bench types on and reads from. The caller's side is a
// terminal that answers the door's question at once (a code page 437 one
// unless told otherwise).
struct Side {
  Process& door;
  bool caller;
  const char* answer = kCp437Terminal;
  mutable bool answered = false;
  const std::string& output() const { return caller ? door.callerOutput() : door.sysopOutput(); }
  void type(const std::string& keys) const { caller ? door.sendCaller(keys) : door.typeSysop(keys); }
  bool wait(const std::function<bool(const std::string&)>& pred, int ms) const {
    if (!caller) return door.waitSysop(pred, ms);
    return door.waitCaller(
        [&](const std::string& out) {
          if (answer && !answered && out.find(kQuestion) != std::string::npos) {
            answered = true;
            door.sendCaller(answer);
          }
          return pred(out);
        },
        ms);
  }
  // Waits for text that arrives after `from`, searching only the new part,
  // so that a long output is not searched again at every read.
  bool waitText(const std::string& text, size_t from, int ms = kPatience) const {
    size_t searched = from;
    return wait(
        [&](const std::string& out) {
          const size_t at = out.find(text, searched);
          if (at != std::string::npos) return true;
          searched = std::max(from, out.size() > text.size() ? out.size() - text.size() : 0);
          return false;
        },
        ms);
  }
  bool waitMore(size_t from, int ms) const {
    return wait([&](const std::string& out) { return out.size() > from; }, ms);
  }
  // Reads until nothing has come for quietMs: the door has settled.
  void settle(int quietMs) const {
    for (size_t seen = output().size();;) {
      wait([](const std::string&) { return false; }, quietMs);
      if (output().size() == seen) return;
      seen = output().size();
    }
  }
  void expect(const std::string& text, const char* what) const {
    if (!waitText(text, 0)) throw std::runtime_error(what);
    settle(300);
  }
};

// A door directory of its own, removed afterwards.
class DoorDir {
 public:
  DoorDir() { testsupport::writePicture(); }
  std::string path() const { return dir_.path().string(); }

 private:
  testsupport::TempDir dir_;
};

Options localDoor(const DoorDir& dir) {
  Options o;
  o.program = kDoor;
  o.cwd = dir.path();
  return o;
}

Options callerDoor(const DoorDir& dir, CallerLine line) {
  testsupport::writeFile(dir.path() + "/DOOR.SYS", testsupport::doorSys("Bench Caller"));
  Options o;
  o.program = kDoor;
  o.args = {"DOOR.SYS"};
  o.cwd = dir.path();
  o.sysopTerminal = false;
  o.caller = line;
  return o;
}

void atQuestion(const Side& s) { s.expect("add a line?", "the door never asked"); }

void atColourQuestion(const Side& s) {
  atQuestion(s);
  s.type("y\r");
  s.expect("Choose a color", "no colour question");
}

void atLineEditor(const Side& s) {
  atColourQuestion(s);
  s.type("c\r");
  s.expect("Enter your line", "no line editor");
}

// The door's CPU time in seconds, as the kernel counts it.
double cpuSeconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) return ns / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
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

// CPU share (percent of one core) over `seconds` of waiting; the output is
// read meanwhile so that the door never waits for its line.
double cpuShare(const Side& s, int seconds) {
  const double before = cpuSeconds(s.door.pid());
  const auto start = Clock::now();
  s.wait([](const std::string&) { return false; }, seconds * 1000);
  const double wall = msSince(start) / 1000.0;
  const double share = 100.0 * (cpuSeconds(s.door.pid()) - before) / wall;
  if (!s.door.running()) throw std::runtime_error("the door ended while waiting");
  return share;
}

struct Spread {
  double median = 0, p99 = 0, max = 0;
};

// One key in the line editor until its echo is back: the letter's own bytes,
// or for Backspace (DEL) anything.
double echoOnce(const Side& s, const std::string& key) {
  const size_t from = s.output().size();
  const auto start = Clock::now();
  s.type(key);
  const bool echoed = key != "\x7f" ? s.waitText(key, from, 2000) : s.waitMore(from, 2000);
  if (!echoed) throw std::runtime_error("a key was not echoed");
  const double ms = msSince(start);
  s.settle(5);  // the rest of the echo, so the next key starts clean
  return ms;
}

Spread spreadOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

// A letter and a Backspace in turn in the line editor, so the line never fills.
Spread keyToEcho(const Side& s) {
  std::vector<double> ms;
  for (int i = 0; i < kEchoKeys; ++i) ms.push_back(echoOnce(s, i % 2 == 0 ? "q" : "\x7f"));
  return spreadOf(std::move(ms));
}

void report(benchmark::State& state, const Spread& echo) {
  state.counters["echo_median_ms"] = echo.median;
  state.counters["echo_p99_ms"] = echo.p99;
  state.counters["echo_max_ms"] = echo.max;
}

void fail(benchmark::State& state, const std::exception& e) { state.SkipWithError(e.what()); }

// ---------------------------------------------------------------------------
// The sysop's side, in local mode

// The door's CPU share while it waits where reach leaves it.
void cpuWhileWaiting(benchmark::State& state, void (*reach)(const Side&)) {
  try {
    DoorDir dir;
    Process door(localDoor(dir));
    const Side s{door, false};
    reach(s);
    double share = 0;
    for (auto _ : state) share = cpuShare(s, kWaitSeconds);
    state.counters["cpu_%_of_core"] = share;
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

void BM_KeyPollLoopCpu(benchmark::State& state) { cpuWhileWaiting(state, atQuestion); }
void BM_IdleWaitCpu(benchmark::State& state) { cpuWhileWaiting(state, atColourQuestion); }

void BM_KeyToEchoLatency(benchmark::State& state) {
  try {
    DoorDir dir;
    Process door(localDoor(dir));
    const Side s{door, false};
    atLineEditor(s);
    Spread echo;
    for (auto _ : state) echo = keyToEcho(s);
    report(state, echo);
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

// ---------------------------------------------------------------------------
// The caller's line

const std::string kPasted =
    "The quick brown fox jumps over the lazy dog, then naps by the BBS for a while.";

// A pasted line of 78 characters (the field's length) in one write, until
// its last character is back; then Esc empties the field again. The echo
// is the very bytes pasted, in either character set.
double pastedLine(const Side& s, const std::string& pasted = kPasted, size_t characters = kPasted.size()) {
  if (characters != 78) throw std::logic_error("the pasted line is not 78 characters");
  const size_t from = s.output().size();
  const auto start = Clock::now();
  s.type(pasted);
  if (!s.waitText(pasted, from, 10000)) throw std::runtime_error("the pasted line was not echoed");
  const double ms = msSince(start);
  std::string erased;
  for (size_t i = 0; i < characters; ++i) erased += "\b \b";
  const size_t before = s.output().size();
  s.type("\x1b");
  if (!s.waitText(erased, before, 10000)) throw std::runtime_error("Esc did not empty the field");
  s.settle(50);
  return ms;
}

// 10 MB of letters: the field takes the first 78, the rest are ignored. Then
// Enter, until the save question shows. Gives the time from the flood's end
// (its last byte written) to the question, and the flood's rate.
std::pair<double, double> enterAfterFlood(const Side& s) {
  const std::string flood(kFloodBytes, 'x');
  const auto start = Clock::now();
  s.type(flood);
  const double floodMs = msSince(start);
  const size_t from = s.output().size();
  const auto end = Clock::now();
  s.type("\r");
  if (!s.waitText("what you want to save?", from)) throw std::runtime_error("the Enter went unanswered");
  return {msSince(end), kFloodBytes / 1e3 / floodMs};
}

// The same keys through cat on the same kind of line: what the line and the
// bench take by themselves, without a door.
Spread keyToEchoOfCat(CallerLine line) {
  Options o;
  o.program = "/bin/cat";
  o.sysopTerminal = false;
  o.caller = line;
  Process cat(o);
  const Side s{cat, true};
  return keyToEcho(s);
}

struct LineFigures {
  Spread echo, catEcho;
  double pasteMs = 0, cpu = 0, enterMs = 0, floodMBs = 0;
  double doorMBs = 0, vtermMBs = 0, lineMBs = 0;
  bool measured = false, pictureMeasured = false;
};
std::map<std::string, LineFigures> figures;  // by the line's name, for the summary

void BM_CallersLine(benchmark::State& state, const char* name, CallerLine line) {
  try {
    DoorDir dir;
    Process door(callerDoor(dir, line));
    const Side s{door, true};
    atLineEditor(s);
    LineFigures f;
    for (auto _ : state) {
      f.echo = keyToEcho(s);
      f.catEcho = keyToEchoOfCat(line);
      f.pasteMs = pastedLine(s);
      f.cpu = cpuShare(s, kWaitSeconds);
      std::tie(f.enterMs, f.floodMBs) = enterAfterFlood(s);
    }
    report(state, f.echo);
    state.counters["cat_echo_median_ms"] = f.catEcho.median;
    state.counters["paste_ms"] = f.pasteMs;
    state.counters["cpu_%_of_core"] = f.cpu;
    state.counters["enter_after_flood_ms"] = f.enterMs;
    state.counters["flood_MB/s"] = f.floodMBs;
    f.measured = true;
    LineFigures& kept = figures[name];
    f.pictureMeasured = kept.pictureMeasured;  // in case a filter ran the picture first
    f.doorMBs = kept.doorMBs;
    f.vtermMBs = kept.vtermMBs;
    f.lineMBs = kept.lineMBs;
    kept = f;
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

// ---------------------------------------------------------------------------
// A multi-megabyte picture end to end

// The shared art folder's pictures (each up to its Ctrl-Z) when it is there,
// else the shipped picture, repeated to the size wanted.
std::string bigPicture() {
  namespace fs = std::filesystem;
  std::vector<std::string> pieces;
  std::error_code error;
  if (fs::is_directory(QUILL_ART_DIR, error)) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(QUILL_ART_DIR, error))
      if (entry.is_regular_file() && entry.path().extension() != ".md") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) pieces.push_back(testsupport::readFile(path.string()));
  }
  if (pieces.empty()) pieces.push_back(testsupport::readFile(QUILL_SOURCE_DIR "/share/qugrn.ans"));
  for (std::string& piece : pieces) piece = piece.substr(0, piece.find('\x1a'));
  std::string picture;
  while (picture.size() < kPictureBytes)
    for (const std::string& piece : pieces) picture += piece;
  return picture;
}

// From the door's start until the question after the wall has arrived: the
// bytes the caller got, over that time. libvterm gets the same bytes, and cat
// sends them down the same kind of line, for what the line itself allows.
// With a ports file, the door sends as that file says (a relay's doubled 255s).
void BM_PictureEndToEnd(benchmark::State& state, const char* name, CallerLine line,
                        const char* portsFile) {
  try {
    static const std::string picture = bigPicture();
    DoorDir dir;
    testsupport::writeFile(dir.path() + "/qugrn.ans", picture);
    if (*portsFile) testsupport::writeFile(dir.path() + "/quilbord.ports", portsFile);
    double doorMs = 0;
    std::string received;
    for (auto _ : state) {
      const auto start = Clock::now();
      Process door(callerDoor(dir, line));
      const Side s{door, true};
      if (!s.waitText("add a line?", 0)) throw std::runtime_error("the wall never ended");
      doorMs = msSince(start);
      received = door.callerOutput();
    }
    double vtermMs = 0;
#ifdef QUILL_HAVE_VTERM
    const std::string utf8 = benchvterm::forVterm(received);
    benchvterm::Screen screen;
    const auto start = Clock::now();
    screen.feed(utf8);
    vtermMs = msSince(start);
#endif
    // The line alone: cat sends the same bytes as fast as the line takes them.
    testsupport::writeFile(dir.path() + "/sent", received);
    Options o;
    o.program = "/bin/cat";
    o.args = {"sent"};
    o.cwd = dir.path();
    o.sysopTerminal = false;
    o.caller = line;
    const auto catStart = Clock::now();
    Process cat(o);
    const size_t size = received.size();
    if (!cat.waitCaller([size](const std::string& out) { return out.size() >= size; }, kPatience))
      throw std::runtime_error("cat did not send it all");
    const double catMs = msSince(catStart);
    LineFigures& f = figures[name];
    f.lineMBs = received.size() / 1e3 / catMs;
    f.doorMBs = received.size() / 1e3 / doorMs;
    f.vtermMBs = vtermMs > 0 ? received.size() / 1e3 / vtermMs : 0;
    f.pictureMeasured = true;
    state.counters["picture_MB"] = received.size() / 1e6;
    state.counters["door_MB/s"] = f.doorMBs;
    state.counters["cat_MB/s"] = f.lineMBs;
    if (vtermMs > 0) {
      state.counters["libvterm_MB/s"] = f.vtermMBs;
      state.counters["ratio"] = f.doorMBs / f.vtermMBs;
    }
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

// ---------------------------------------------------------------------------
// A caller whose terminal speaks UTF-8, next to one whose terminal speaks code page 437

// 78 characters with letters and signs beyond ASCII that code page 437 has.
const std::string kPastedUtf8 =
    "Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, na\u00efve r\u00e9sum\u00e9: \u00bd or \u00bc, \u00c7a va "
    "Se\u00f1or \u00d1and\u00fa? \u00dcber-gr\u00f6\u00dfe \u00e4\u00e5\u00e6 \u2248 \u03c0";

// The same characters in code page 437, and how many there are.
std::pair<std::string, size_t> inCodePage437(const std::string& utf8) {
  std::string out;
  base::Utf8Reader reader;
  for (const unsigned char b : utf8) {
    char32_t ch = 0;
    if (!reader.feed(b, ch)) continue;
    const int code = base::unicodeToCp437(ch);
    if (code < 32) throw std::logic_error("a pasted character code page 437 lacks");
    out += static_cast<char>(code);
  }
  return {out, out.size()};
}

struct CharsetFigures {
  Spread echo[2];       // code page 437, UTF-8
  double pasteMs[2] = {0, 0};
  // The median of UTF-8 over code page 437 for each pair measured one right
  // after the other: what the machine's drift does least to.
  double echoRatio = 0, pasteRatio = 0;
  bool measured = false;
};

double medianRatio(const std::vector<double>& over, const std::vector<double>& under) {
  std::vector<double> ratios;
  for (size_t i = 0; i < over.size() && i < under.size(); ++i) ratios.push_back(over[i] / under[i]);
  return spreadOf(std::move(ratios)).median;
}
CharsetFigures charsetFigures;

constexpr int kPastes = 100;

// Two doors at their line editors, the callers' terminals answering as code
// page 437 and as UTF-8; keys and pastes go to one and the other in turn,
// so that the machine's drift falls on both alike.
void BM_Utf8CallerAgainstCp437(benchmark::State& state) {
  try {
    const auto [pastedCp437, characters] = inCodePage437(kPastedUtf8);
    // One door after the other: a question asked while the bench reads
    // only the other line would go unanswered.
    DoorDir dirs[2];
    Process cp437(callerDoor(dirs[0], CallerLine::socketpair));
    const Side first{cp437, true, kCp437Terminal};
    atLineEditor(first);
    Process utf8(callerDoor(dirs[1], CallerLine::socketpair));
    const Side sides[2] = {first, {utf8, true, kUtf8Terminal}};
    atLineEditor(sides[1]);
    const std::string letter[2] = {"\x82", "\u00e9"};  // the same é
    const std::string pasted[2] = {pastedCp437, kPastedUtf8};
    CharsetFigures f;
    for (auto _ : state) {
      std::vector<double> echo[2], paste[2];
      for (int i = 0; i < kEchoKeys; ++i)
        for (int k = 0; k < 2; ++k) echo[k].push_back(echoOnce(sides[k], i % 2 == 0 ? letter[k] : "\x7f"));
      for (int i = 0; i < kPastes; ++i)
        for (int k = 0; k < 2; ++k) paste[k].push_back(pastedLine(sides[k], pasted[k], characters));
      for (int k = 0; k < 2; ++k) {
        f.echo[k] = spreadOf(echo[k]);
        f.pasteMs[k] = spreadOf(paste[k]).median;
      }
      // Letters only: a Backspace's echo is the same in both.
      std::vector<double> letters[2];
      for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < echo[k].size(); i += 2) letters[k].push_back(echo[k][i]);
      f.echoRatio = medianRatio(letters[1], letters[0]);
      f.pasteRatio = medianRatio(paste[1], paste[0]);
    }
    state.counters["cp437_echo_median_ms"] = f.echo[0].median;
    state.counters["utf8_echo_median_ms"] = f.echo[1].median;
    state.counters["cp437_paste_median_ms"] = f.pasteMs[0];
    state.counters["utf8_paste_median_ms"] = f.pasteMs[1];
    state.counters["utf8_echo_share"] = f.echoRatio;
    state.counters["utf8_paste_share"] = f.pasteRatio;
    f.measured = true;
    charsetFigures = f;
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

struct StartFigures {
  double reference = -1;  // today's door, when named
  double unasked = 0, cp437 = 0, utf8 = 0, silent = 0;
  bool measured = false;
};
StartFigures startFigures;

constexpr int kStarts = 15;

// From the door's start until the wall's question has arrived, the caller's
// terminal answering at once (or never), medians of kStarts in turn.
void BM_StartWithTheQuestion(benchmark::State& state) {
  try {
    const char* reference = std::getenv("QUILL_REFERENCE_DOOR");
    DoorDir dir, setDir;
    testsupport::writeFile(setDir.path() + "/quilbord.ports", "CHARSET=CP437\n");
    struct Way {
      const DoorDir* dir;
      const char* program;
      const char* answer;
      std::vector<double> ms;
    };
    std::vector<Way> ways = {{&setDir, kDoor, nullptr, {}},
                             {&dir, kDoor, kCp437Terminal, {}},
                             {&dir, kDoor, kUtf8Terminal, {}},
                             {&dir, kDoor, nullptr, {}}};
    if (reference && *reference) ways.push_back({&dir, reference, nullptr, {}});
    for (auto _ : state) {
      for (int i = 0; i < kStarts; ++i) {
        // Each round starts with another way, so that none is always first.
        for (size_t n = 0; n < ways.size(); ++n) {
          Way& w = ways[(i + n) % ways.size()];
          Options o = callerDoor(*w.dir, CallerLine::socketpair);
          o.program = w.program;
          const auto start = Clock::now();
          Process door(o);
          const Side s{door, true, w.answer};
          if (!s.waitText("add a line?", 0)) throw std::runtime_error("no question after the start");
          w.ms.push_back(msSince(start));
        }
      }
    }
    StartFigures f;
    f.unasked = spreadOf(ways[0].ms).median;
    f.cp437 = spreadOf(ways[1].ms).median;
    f.utf8 = spreadOf(ways[2].ms).median;
    f.silent = spreadOf(ways[3].ms).median;
    if (ways.size() > 4) f.reference = spreadOf(ways[4].ms).median;
    state.counters["set_to_cp437_ms"] = f.unasked;
    state.counters["answered_cp437_ms"] = f.cp437;
    state.counters["answered_utf8_ms"] = f.utf8;
    state.counters["never_answered_ms"] = f.silent;
    if (f.reference >= 0) state.counters["today_ms"] = f.reference;
    f.measured = true;
    startFigures = f;
  } catch (const std::exception& e) {
    fail(state, e);
  }
}

BENCHMARK(BM_KeyPollLoopCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleWaitCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_KeyToEchoLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CallersLine, pipe, "pipe", CallerLine::pipes)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CallersLine, pty, "pty", CallerLine::pty)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CallersLine, socket, "socket", CallerLine::socketpair)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PictureEndToEnd, pipe, "pipe", CallerLine::pipes, "")
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PictureEndToEnd, pty, "pty", CallerLine::pty, "")
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PictureEndToEnd, socket, "socket", CallerLine::socketpair, "")
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// WWIV's STDIO mode: a pty behind a relay, every 255 doubled by the door.
BENCHMARK_CAPTURE(BM_PictureEndToEnd, pty_telnet_relay, "pty+relay", CallerLine::pty,
                  "STDIO=TELNET-RELAY\n")
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Utf8CallerAgainstCp437)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_StartWithTheQuestion)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void printSummary() {
  std::printf("\nThe caller's line, against the goals:\n");
  for (const auto& [name, f] : figures) {
    if (f.measured) {
      std::printf("%-6s key to echo median %.3f ms (goal <= 0.3: %s), p99 %.3f ms (goal <= 1: %s), max %.3f ms\n",
                  name.c_str(), f.echo.median, verdict(f.echo.median <= 0.3), f.echo.p99,
                  verdict(f.echo.p99 <= 1.0), f.echo.max);
      std::printf("%-6s the same keys through cat on the same line: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                  name.c_str(), f.catEcho.median, f.catEcho.p99, f.catEcho.max);
      std::printf("%-6s pasted 78 characters echoed in %.3f ms (goal <= 1: %s)\n", name.c_str(),
                  f.pasteMs, verdict(f.pasteMs <= 1.0));
      std::printf("%-6s Enter after a 10 MB flood answered in %.1f ms (goal <= 1000: %s); flood taken at %.0f MB/s\n",
                  name.c_str(), f.enterMs, verdict(f.enterMs <= 1000.0), f.floodMBs);
      std::printf("%-6s CPU while waiting %.3f%% of a core (goal < 1: %s)\n", name.c_str(), f.cpu,
                  verdict(f.cpu < 1.0));
    }
    if (f.pictureMeasured && f.vtermMBs > 0) {
      const double ratio = f.doorMBs / f.vtermMBs;
      std::printf("%-6s picture end to end %.0f MB/s, libvterm %.0f MB/s, ratio %.1f (goal >= 3: %s);"
                  " cat on the same line %.0f MB/s\n",
                  name.c_str(), f.doorMBs, f.vtermMBs, ratio, verdict(ratio >= 3.0), f.lineMBs);
    } else if (f.pictureMeasured) {
      std::printf("%-6s picture end to end %.0f MB/s, libvterm not measured\n", name.c_str(), f.doorMBs);
    }
  }
  if (const CharsetFigures& c = charsetFigures; c.measured) {
    std::printf("\nA UTF-8 caller next to a code page 437 caller, in turn on socket pairs (the share:"
                " the median of UTF-8 over code page 437 in each pair measured one after the other):\n");
    std::printf("key to echo median: code page 437 %.3f ms, UTF-8 %.3f ms; the letters' share %+.1f%%"
                " (goal within 10%%: %s); p99 %.3f / %.3f ms\n",
                c.echo[0].median, c.echo[1].median, 100.0 * (c.echoRatio - 1), verdict(c.echoRatio <= 1.10),
                c.echo[0].p99, c.echo[1].p99);
    std::printf("pasted 78 characters echoed, median: code page 437 %.3f ms, UTF-8 %.3f ms; share %+.1f%%"
                " (goal within 10%%: %s)\n",
                c.pasteMs[0], c.pasteMs[1], 100.0 * (c.pasteRatio - 1), verdict(c.pasteRatio <= 1.10));
  }
  if (const StartFigures& t = startFigures; t.measured) {
    std::printf("\nThe door's start to the wall's question (median of %d, socket pair):\n", kStarts);
    if (t.reference >= 0)
      std::printf("today's door (QUILL_REFERENCE_DOOR) %.2f ms\n", t.reference);
    else
      std::printf("today's door not measured: set QUILL_REFERENCE_DOOR to its binary\n");
    std::printf("line set to code page 437 (no question) %.2f ms\n", t.unasked);
    const double base = t.reference >= 0 ? t.reference : t.unasked;
    const char* against = t.reference >= 0 ? "today's" : "the unasked";
    std::printf("asked, answered as code page 437 %.2f ms: %+.2f ms on %s (goal within 1 ms: %s)\n", t.cp437,
                t.cp437 - base, against, verdict(t.cp437 - base <= 1.0));
    std::printf("asked, answered as UTF-8 %.2f ms: %+.2f ms on %s (goal within 1 ms: %s)\n", t.utf8,
                t.utf8 - base, against, verdict(t.utf8 - base <= 1.0));
    std::printf("asked, never answered %.2f ms: %+.2f ms on %s (goal at most 250 ms: %s)\n", t.silent,
                t.silent - base, against, verdict(t.silent - base <= 250.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Door waiting for a key: goal under 1%% of a core in every wait; key to echo under 5 ms on\n"
              "the sysop's side, median 0.3 ms and p99 1 ms on the caller's line. MB = 10^6 bytes.\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
