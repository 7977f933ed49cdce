// Runs one call with one build: the directory made from the call's files,
// each program fed its steps, and everything seen collected as streams.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "differential/differential.h"
#include "support/pty.h"
#include "support/vtscreen.h"

namespace differential {

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 10000;  // only bounds a wait whose text never comes
constexpr int kExitMs = 15000;
constexpr int kAfterVainMs = 2000;  // a run whose script broke is ended soon
constexpr int kQuietMs = 150;       // the sysop's screen has been drawn when nothing came for this long

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

char hexDigit(int n) { return n < 0 ? '.' : "0123456789abcdef"[n & 15]; }

// A screen as text: each row's cells, then its foreground and background
// colours (one digit a cell, '.' for the terminal's default), then the cursor.
std::string picture(const testpty::VtScreen& s) {
  std::string out;
  for (int r = 1; r <= s.rows(); ++r) {
    std::string fg, bg;
    for (int c = 1; c <= s.cols(); ++c) {
      fg += hexDigit(s.fg(r, c));
      bg += hexDigit(s.bg(r, c));
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", r);
    out += std::string(number) + " |" + s.text(r, 1, s.cols()) + "|\n";
    out += "fg |" + fg + "|\nbg |" + bg + "|\n";
  }
  out += "cursor " + std::to_string(s.cursorRow()) + "," + std::to_string(s.cursorCol()) +
         (s.cursorVisible() ? " shown" : " hidden") + ", bells " + std::to_string(s.bells()) + "\n";
  return out;
}

// A terminal fed one side's bytes up to a point.
struct Terminal {
  testpty::VtScreen screen;
  bool utf8;
  size_t fed = 0;
  explicit Terminal(bool utf8_) : utf8(utf8_) {}
  void feedTo(const std::string& out, size_t end) {
    if (end <= fed) return;
    const std::string news = out.substr(fed, end - fed);
    fed = end;
    if (utf8)
      screen.feed(news);
    else
      screen.feedCp437(news);
    screen.takeAnswers();  // the script answers for the terminal
  }
};

std::string exitText(const testpty::ExitStatus& end) {
  if (end.timedOut) return "still running, killed\n";
  if (end.exited) return "exit code " + std::to_string(end.code) + "\n";
  return "ended by signal " + std::to_string(end.signal) + "\n";
}

// Waits until the door has drawn on the sysop's screen since the sysop's
// last key, shows text there, and has drawn nothing more for kQuietMs: it
// waits for the next key with everything drawn.
bool waitSysopScreen(testpty::Process& p, Terminal& term, const std::string& text, size_t sentAt) {
  // A row is read without its trailing blanks, an empty field's among them.
  const std::string shown = text.substr(0, text.find_last_not_of(' ') + 1);
  size_t lastSize = static_cast<size_t>(-1);
  auto lastChange = std::chrono::steady_clock::now();
  return p.waitSysop(
      [&](const std::string& out) {
        const auto now = std::chrono::steady_clock::now();
        if (out.size() != lastSize) {
          lastSize = out.size();
          lastChange = now;
          term.feedTo(out, out.size());
          return false;
        }
        if (out.size() <= sentAt || now - lastChange < std::chrono::milliseconds(kQuietMs)) return false;
        for (int r = 1; r <= term.screen.rows(); ++r)
          if (term.screen.row(r).find(shown) != std::string::npos) return true;
        return false;
      },
      kWaitMs);
}

const char* sideName(Side s) {
  return s == Side::caller ? "caller" : s == Side::sysop ? "sysop" : "attached terminal";
}

void runOne(const Run& run, const std::string& buildDir, const fs::path& dir, const std::string& prefix,
            Outcome& outcome) {
  testpty::Options o;
  o.program = (fs::path(buildDir) / run.program).string();
  o.args = run.args;
  o.cwd = dir.string();
  o.sysopTerminal = run.sysopTerminal;
  o.caller = run.line;
  o.callerDescriptor = run.callerDescriptor;
  testpty::Process p(o);
  outcome.pids.push_back(p.pid());
  running.store(p.pid());

  Terminal callerTerm(run.callerUtf8), sysopTerm(true), attachTerm(true);
  std::unique_ptr<testpty::Process> attached;
  size_t after[2] = {0, 0};  // where the last wait on each side ended
  size_t sentAt = 0;         // the sysop's output when a key was last sent
  size_t attachSentAt = 0;   // the attached terminal's then
  std::string attachScreens;
  std::string script, callerScreens, sysopScreens;
  bool broken = false;
  for (size_t k = 0; k < run.steps.size() && !broken; ++k) {
    const Step& step = run.steps[k];
    const std::string label = "step " + std::to_string(k + 1);
    if (step.attach && !attached) {
      // The call opens its sysop's socket on its own time, possibly after
      // its first question: the sysop attaches once it is there.
      const fs::path socket = dir / ("quilbord-" + std::to_string(p.pid()) + ".sock");
      p.waitCaller([&](const std::string&) { return fs::exists(socket); }, kWaitMs);
      testpty::Options a;
      a.program = o.program;
      a.args = {"--attach"};
      a.cwd = o.cwd;
      attached = std::make_unique<testpty::Process>(a);
      outcome.pids.push_back(attached->pid());
    }
    // A sysop's screen is drawn from what changed on it, at times the door's
    // waits decide: its text is looked for on the screen once the door has
    // answered the last key and gone quiet, not in the bytes.
    const auto waitScreen = [&](testpty::Process* process, Terminal& term, size_t since, const char* where,
                                std::string& screens) {
      if (!process || !waitSysopScreen(*process, term, step.text, since)) {
        const std::string vain = prefix + label + ": waited in vain for \"" + escaped(step.text) + "\" on " + where;
        outcome.waitedInVain.push_back(vain);
        script += vain + ", which shows:\n" + picture(term.screen);
        return false;
      }
      script += label + ": saw \"" + escaped(step.text) + "\" on " + where + "\n";
      screens += label + ", showing \"" + escaped(step.text) + "\":\n" + picture(term.screen);
      return true;
    };
    if (!step.text.empty() && step.on == Side::attached) {
      if (!waitScreen(attached.get(), attachTerm, attachSentAt, "the attached terminal", attachScreens)) {
        broken = true;
        break;
      }
    } else if (!step.text.empty() && step.on == Side::sysop && run.sysopTerminal) {
      if (!waitScreen(&p, sysopTerm, sentAt, "the sysop's screen", sysopScreens)) {
        broken = true;
        break;
      }
    } else if (!step.text.empty()) {
      const int side = step.on == Side::caller ? 0 : 1;
      size_t found = std::string::npos;
      auto seen = [&](const std::string& out) {
        found = out.find(step.text, after[side]);
        return found != std::string::npos;
      };
      const bool met = step.on == Side::caller ? p.waitCaller(seen, kWaitMs) : p.waitSysop(seen, kWaitMs);
      if (!met) {
        const std::string vain = prefix + label + ": waited in vain for \"" + escaped(step.text) + "\" from the " +
                                 sideName(step.on);
        outcome.waitedInVain.push_back(vain);
        script += vain + "\n";
        broken = true;
        break;
      }
      after[side] = found + step.text.size();
      script += label + ": saw \"" + escaped(step.text) + "\" from the " + sideName(step.on) + "\n";
      // The screen as it stood when the text had come: the same bytes in
      // both runs, however the reads happened to split them.
      if (step.on == Side::caller && run.line != testpty::CallerLine::none) {
        callerTerm.feedTo(p.callerOutput(), after[side]);
        callerScreens += label + ", after \"" + escaped(step.text) + "\":\n" + picture(callerTerm.screen);
      }
    }
    if (!step.send.empty()) {
      p.pump();  // what came before the key is not taken for its answer
      sentAt = p.sysopOutput().size();
      if (attached) {
        attached->pump();
        attachSentAt = attached->sysopOutput().size();
      }
      if (step.to == Side::caller)
        p.sendCaller(step.send);
      else if (step.to == Side::sysop)
        p.typeSysop(step.send);
      else if (attached)
        attached->typeSysop(step.send);
    }
    if (step.hangUp) p.closeCaller();
  }
  const testpty::ExitStatus end = p.waitExit(broken ? kAfterVainMs : kExitMs);
  running.store(0);
  outcome.streams[prefix + "exit"] = exitText(end);
  outcome.streams[prefix + "script"] = script;
  const std::string sysopName = run.sysopTerminal ? "sysop.bytes" : "stderr";
  outcome.streams[prefix + sysopName] = p.sysopOutput();
  if (run.line != testpty::CallerLine::none) {
    outcome.streams[prefix + "caller.bytes"] = p.callerOutput();
    callerTerm.feedTo(p.callerOutput(), p.callerOutput().size());
    outcome.streams[prefix + "caller.screens"] = callerScreens + "at the end:\n" + picture(callerTerm.screen);
  }
  if (attached) {
    // The attached terminal is given back when the call ends.
    const testpty::ExitStatus given = attached->waitExit(broken ? kAfterVainMs : kExitMs);
    outcome.streams[prefix + "attach.exit"] = exitText(given);
    outcome.streams[prefix + "attach.sysop.bytes"] = attached->sysopOutput();
    attachTerm.feedTo(attached->sysopOutput(), attached->sysopOutput().size());
    outcome.streams[prefix + "attach.screens"] = attachScreens + "at the end:\n" + picture(attachTerm.screen);
  }
  if (run.sysopTerminal) {
    sysopTerm.feedTo(p.sysopOutput(), p.sysopOutput().size());
    outcome.streams[prefix + "sysop.screens"] = sysopScreens + "at the end:\n" + picture(sysopTerm.screen);
  }
}

// The files of the directory after the call: their names, kinds and modes
// in one stream, each one's contents (time stamps masked) in another.
void collectFiles(const fs::path& dir, Outcome& outcome) {
  std::string listing;
  std::map<std::string, fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    found[fs::relative(entry.path(), dir).string()] = entry.path();
  for (const auto& [name, path] : found) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%06o", static_cast<unsigned>(st.st_mode));
    listing += name + " mode " + mode;
    if (S_ISREG(st.st_mode)) {
      const std::string bytes = readAll(path);
      listing += " size " + std::to_string(bytes.size());
      outcome.streams["file " + name] = maskTimeStamps(bytes);
    }
    listing += "\n";
  }
  outcome.streams["files"] = listing;
}

// The number in a file name, between a '-' and a '.', replaced with "$PID".
std::string maskNumber(std::string text, pid_t pid) {
  const std::string number = "-" + std::to_string(pid) + ".";
  for (size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1))
    text.replace(at + 1, number.size() - 2, "$PID");
  return text;
}

}  // namespace

std::atomic<pid_t> running{0};

std::string maskTimeStamps(std::string text) {
  // " <" 2 digits "-" 2 "-" 4 " " 2 ":" 2 ":" 2 "> "
  static const char kShape[] = " <00-00-0000 00:00:00> ";
  const size_t n = sizeof kShape - 1;
  for (size_t at = text.find(" <"); at != std::string::npos && at + n <= text.size(); at = text.find(" <", at + 1)) {
    bool fits = true;
    for (size_t i = 0; i < n && fits; ++i) {
      const char want = kShape[i], got = text[at + i];
      fits = want == '0' ? (got >= '0' && got <= '9') : got == want;
    }
    if (!fits) continue;
    for (size_t i = 0; i < n; ++i)
      if (kShape[i] == '0') text[at + i] = '#';
  }
  return text;
}

Outcome runCall(const Call& call, const std::string& buildDir) {
  std::string pattern = (fs::temp_directory_path() / "quill-differential-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  const fs::path dir = pattern;
  Outcome outcome;
  for (const auto& [name, bytes] : call.files) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
  }
  for (size_t i = 0; i < call.runs.size(); ++i) {
    const std::string prefix = call.runs.size() > 1 ? "run " + std::to_string(i + 1) + " " : "";
    runOne(call.runs[i], buildDir, dir, prefix, outcome);
  }
  collectFiles(dir, outcome);
  // Each run has a directory of its own; where its path shows, it is the same.
  const std::string path = dir.string();
  for (auto& [name, text] : outcome.streams)
    for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
      text.replace(at, path.size(), "$DIR");
  // A process id shows in names the door gives its files ("quilbord-<pid>.sock"):
  // each run has another.
  Streams masked;
  for (auto& [name, text] : outcome.streams) {
    std::string key = name;
    for (const pid_t pid : outcome.pids) {
      if (name == "files") text = maskNumber(std::move(text), pid);
      key = maskNumber(std::move(key), pid);
    }
    masked[key] = std::move(text);
  }
  outcome.streams = std::move(masked);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return outcome;
}

}  // namespace differential
