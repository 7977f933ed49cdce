// Two builds of the programs side by side on the same calls: what a call is
// (the door directory it starts from and the programs run in it, each fed
// the same keys after the same texts), what a run of it leaves behind (every
// stream a caller, a sysop or a file sees), and how two runs are compared.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "support/pty.h"

namespace differential {

// The caller's line; the program's own terminal (standard error without
// one); the terminal of a `quilbord --attach` lent to the call.
enum class Side { caller, sysop, attached };

// Waits until `text` has come on the `on` side after the place the last
// wait on that side ended (an empty text waits for nothing), then sends
// `send` from the `to` side: the caller's line or the sysop's keyboard.
struct Step {
  Side on = Side::caller;
  std::string text;
  Side to = Side::caller;
  std::string send;
  bool hangUp = false;  // then the caller hangs up
  bool attach = false;  // first starts `quilbord --attach` on a terminal of 80x25
};

// One program started in the call's directory.
struct Run {
  std::string program = "quilbord";  // the binary's name in the build directory
  std::vector<std::string> args;
  testpty::CallerLine line = testpty::CallerLine::none;
  bool sysopTerminal = false;  // a pty of 80x25 as the sysop's terminal
  int callerDescriptor = -1;   // a socket handed over on this descriptor
  bool callerUtf8 = false;     // the caller's terminal shows UTF-8 (else code page 437)
  std::vector<Step> steps;
};

struct Call {
  std::string name;
  std::map<std::string, std::string> files;  // the door directory before the first run
  std::vector<Run> runs;
};

// Every call of the comparison; pictures come from artDir (empty: only the
// shipped one).
std::vector<Call> everyCall(const std::string& sourceDir, const std::string& artDir);

// Stream name to its contents, in name order: bytes on the line and on the
// sysop's terminal, the screens at each step, the exit, the files left.
using Streams = std::map<std::string, std::string>;

struct Outcome {
  Streams streams;
  std::vector<std::string> waitedInVain;  // steps whose text never came
  std::vector<pid_t> pids;                // of the programs run, masked in the streams
};

// The program a call runs now (0: none), for a harness ended early to end it too.
extern std::atomic<pid_t> running;

// Runs the call with the programs of buildDir, in a fresh directory under /tmp.
Outcome runCall(const Call& call, const std::string& buildDir);

// Log time stamps (" <MM-DD-YYYY hh:mm:ss> ") with their digits masked.
std::string maskTimeStamps(std::string text);

struct Difference {
  std::string stream;
  std::string detail;  // the first differing offset and the bytes around it
};

std::vector<Difference> compare(const Streams& reference, const Streams& candidate);

// A byte string shown on one line: printable ASCII as it is, the rest escaped.
std::string escaped(const std::string& bytes);

}  // namespace differential
