// A sysop's terminal lent to a call that runs headless. A door with a caller
// listens on a Unix-domain socket of its own in the door directory
// ("quilbord-<pid>.sock", mode 0600, only its own user and root get an
// answer); `quilbord --calls` asks every such socket that a door of the
// directory is proven to serve about its call, and `quilbord --attach`
// passes its terminal over it and waits until the door gives the terminal
// back (Ctrl-], the end of the call, a lost terminal or one that stopped
// reading).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace services::linuxmachine {

// What the door says of its call; name in code page 437.
using DescribeCall = std::function<void(std::string& name, int& minutesLeft)>;

// What a call says of itself in the list of calls.
struct CallSummary {
  std::string id;          // what the sysop types: the node, the COM port or the process id
  std::string name;
  int minutesLeft = 0;
  int64_t secondsRun = 0;
  pid_t pid = 0;           // the door's process, as its socket's credentials prove it
  uid_t uid = 0;           // the user the door runs as
  std::string socketPath;
};

// A file named like a call's socket that is not a call, or a call that did
// not answer, and what the sysop is told of it.
struct OtherSocket {
  std::string name;
  std::string what;
};

// What is found in the current directory. Sockets whose door has gone are
// removed on the way; nothing else is touched.
struct CallList {
  std::vector<CallSummary> calls;  // answered, in the order of their process ids
  std::vector<OtherSocket> others;
  int denied = 0;                  // calls this user may not reach
};
CallList listCalls();

enum class AttachEnd {
  detached,     // the sysop pressed Ctrl-]: the call goes on headless
  callEnded,    // the door ended while attached
  busy,         // another sysop is attached
  hasTerminal,  // the call has a sysop's terminal of its own
  refused,      // not the door's user nor root
  noTerminal,   // standard input is not a terminal
  failed,       // the socket did not answer, or is no longer the call's
  stalled,      // the terminal took nothing for long: the door let it go, the call goes on
};

// Lends the terminal on standard input to the call until it is given back;
// the terminal's settings are as before when this returns.
AttachEnd attachTo(const CallSummary& call);

// The key that gives the terminal back.
constexpr uint8_t kDetachKey = 0x1d;  // Ctrl-]

}  // namespace services::linuxmachine
