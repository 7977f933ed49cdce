// The Linux machine's state, one struct, shared by its files; the machine holds it.
#pragma once
#include <poll.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/keydecoder.h"
#include "services/linux_attach.h"
#include "services/linux_clock.h"
#include "services/linux_handover.h"
#include "services/linux_line.h"
#include "services/linux_terminal.h"

namespace services::linuxmachine {

// A connection to the call's socket whose request has not come yet.
struct PendingRequest {
  int fd = -1;
  int64_t deadlineMs = 0;  // closed unanswered then
};
constexpr int kPendingRequests = 8;

// Where a sysop's command reaches a call that runs headless.
struct AttachPoint {
  int listenFd = -1;
  std::string path;         // the socket's name in the door directory
  struct stat socketFile {};  // the file it made there: removed at the end only while it is that
  std::string id;           // what the sysop types; empty: the process id
  DescribeCall describe = nullptr;
  int64_t startedMs = 0;
  PendingRequest pending[kPendingRequests];
  int64_t acceptPausedUntil = 0;  // accept failed for want of descriptors: tried again then
  int connectionFd = -1;    // the attach command whose terminal is lent to us
  int lentFlags = 0;        // that terminal's file status flags, put back on return
  bool shellRunning = false;  // the attach command runs the sysop's shell
};
// The attach point's descriptors in a poll, at most.
constexpr int kAttachPollFds = 2 + kPendingRequests;

struct MachineState {
  TickClock clock;  // started as the machine is made: the call's time counts from then
  CallerLine line;
  std::optional<HandedDescriptor> handed;  // the line a DOOR32.SYS handed over
  SysopTerminal terminal;
  base::KeyDecoder keys{base::kEscapeWaitMs, base::pcKeys};
  // The last poll found nothing and nothing has happened since: a poll now
  // is a loop waiting for input, and may block for a tick.
  bool quiet = false;
  // Polls after a release that find nothing without blocking: the loop that
  // released polls its line and keys once each before it releases again.
  int freePolls = 0;
  bool carrierLossTold = false;  // a long release returned at once for the lost carrier
  bool ending = false;       // on the way out: no more checkpoints
  AttachPoint attach;
  bool altSeen = false;      // a poll has seen the Alt key at the front held
  // The end's last bytes are given up at this time (monotonic ms), once set.
  int64_t lastBytesBy = -1;
  int64_t keysLookedAt = -1;  // when a loop last had the sysop's terminal read
  int64_t keptUpAt = -1;      // when a wait with input pending last wrote out and drew
  // The renderer's next frame and its output, kept to avoid allocations.
  Frame next;
  std::string drawing;
};

// The state of the Linux machine in use (which main made and holds): its
// steps run only while it is the machine the services forward to.
MachineState& machineState();

// Shared steps of the machine.
bool terminalReady();             // decides the sysop's terminal when first needed
void pumpKeys();
void presentScreen();
// The one place the machine blocks: until the caller's line has bytes or can
// take the ones waiting to go out, a sysop's key arrives, a signal comes, or
// timeoutMs passes. Then whatever came is taken in and written out.
void pollOnce(int64_t timeoutMs);
// A wait for input: writes out what waits and blocks in pollOnce, but never
// while received bytes or keys are already there to be handled.
constexpr int64_t kUntilNextTick = -1;
void waitForInput(int64_t limitMs);
void checkpoint();                // ends the program when a signal asked for it
void runShell(CallEnds callEnds);
std::string loginShell();
// In a child: the terminal as standard input, output and error, on a
// descriptor of its own without O_NONBLOCK, default signal handling, then the shell.
[[noreturn]] void startShell(int terminalFd, const std::string& shell);

// The attach point: its descriptors for a poll (at most kAttachPollFds), what to do
// when they are ready, and giving a lent terminal back (with a message to its
// attach command, or none when it went away).
nfds_t attachPollFds(pollfd* fds);
// Milliseconds until the attach point has something to do with no descriptor
// ready (a connection's request overdue, accepting tried again); -1: nothing.
int64_t attachDueInMs();
void serveAttach(const pollfd* fds, nfds_t n);
bool terminalLent();
void giveBack(const char* message);
void detachSysop();   // Ctrl-] on the lent terminal
// A lent terminal that has taken nothing for this long is given back.
constexpr int64_t kStalledTerminalMs = 10000;
void letStalledTerminalGo();
// Alt-J on a lent terminal: the attach command runs the shell and says when it is done.
void askForLentShell();
bool lentShellRunning();
// The call ends during that shell: the terminal goes back, the shell runs on.
void leaveLentShell();
void closeAttach();   // at the end: the socket goes

}  // namespace services::linuxmachine
