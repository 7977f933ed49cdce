/*
 * Lists the calls running in the door directory, lends the sysop's terminal to one of them, and,
 * from within a starting call, offers the socket that makes this possible. listCalls and
 * attachToCall both start from the list linuxmachine gives and return the program's exit code.
 * offerSysopAttach is the other end: it runs in the call's own process and registers describeCall,
 * which answers with the caller's name and minutes left. Names and IDs pass through utf8 before
 * they are printed, since they come from other processes.
 */
#include "door/sysopcommands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/fatal.h"
#include "door/callstate.h"
#include "services/linux_attach.h"
#include "services/linux_machine.h"
#include "services/services.h"
#include "termlib/library.h"
#include "termlib/status.h"

namespace door {

namespace {

using services::linuxmachine::AttachEnd;
using services::linuxmachine::CallList;
using services::linuxmachine::CallSummary;

// What a door said, for the sysop's UTF-8 terminal: its control bytes shown
// as '?', so no answer can steer that terminal.
std::string utf8(const std::string& cp437) { return base::visibleUtf8(cp437); }

// Hours are neither padded nor wrapped at a day: 3725 seconds give 1:02:05 and 90061 give
// 25:01:01.
std::string duration(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

void printCalls(const std::vector<CallSummary>& calls) {
  std::printf("%-8s %-26s %8s %9s %8s\n", "ID", "User", "Left", "On for", "PID");
  for (const CallSummary& c : calls) {
    const std::string name = utf8(c.name);
    // Padded by characters, not bytes, so the columns line up in UTF-8.
    size_t shown = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the others counts
    // characters: a two-byte letter adds one.
    for (unsigned char b : name) shown += (b & 0xC0) != 0x80;
    // A name of 26 characters or more gets no padding and is printed whole; the subtraction is
    // guarded because it is unsigned.
    const std::string pad(shown < 26 ? 26 - shown : 0, ' ');
    std::printf("%-8s %s%s %4d min %9s %8ld\n", utf8(c.id).c_str(), name.c_str(), pad.c_str(), c.minutesLeft,
                duration(c.secondsRun).c_str(), static_cast<long>(c.pid));
  }
}

// What else is named like a call's socket, and the calls not shown.
void tellTheRest(const CallList& list) {
  for (const auto& other : list.others)
    std::printf("%s: %s\n", utf8(other.name).c_str(), utf8(other.what).c_str());
  if (list.denied > 0)
    std::printf("%d call%s of another user not shown: only the door's own user and root may see them.\n",
                list.denied, list.denied == 1 ? "" : "s");
}

// The sysop may type the PID or the ID, the latter in either case: "com1" finds COM1. One call's
// ID may equal another's PID, which is why attachToCall has to handle several matches.
bool answersTo(const CallSummary& c, const std::string& id) {
  if (std::to_string(c.pid) == id) return true;
  return base::upperCased(c.id) == base::upperCased(id);
}

// Prints how the attach ended and gives the exit code: 0 when the terminal had been lent and came
// back, also after a stall, and 1 when no attach came about.
int attachOutcome(AttachEnd end) {
  switch (end) {
    case AttachEnd::detached: std::printf("Detached: the call goes on.\n"); return 0;
    case AttachEnd::callEnded: std::printf("The call has ended.\n"); return 0;
    case AttachEnd::busy: std::printf("Another sysop is attached to this call.\n"); return 1;
    case AttachEnd::hasTerminal: std::printf("This call has a sysop's terminal of its own.\n"); return 1;
    case AttachEnd::refused:
      std::printf("Permission denied: only the door's own user and root may attach.\n");
      return 1;
    case AttachEnd::noTerminal: std::printf("quilbord --attach must be run in a terminal.\n"); return 1;
    case AttachEnd::failed: std::printf("The call did not answer.\n"); return 1;
    case AttachEnd::stalled:
      std::printf("Detached: the terminal took nothing for too long; the call goes on.\n");
      return 0;
  }
  return 1;
}

// Reads the library at the moment it is called, so the answer follows the call's remaining time.
void describeCall(termlib::Library& lib, std::string& name, int& minutesLeft) {
  name = lib.setup.callerName;
  minutesLeft = termlib::minutesOnStatusLine(lib);
}

}  // namespace

int listCalls() {
  const CallList list = services::linuxmachine::listCalls();
  // With denied calls this line would be untrue, so tellTheRest reports them instead.
  if (list.calls.empty() && list.denied == 0) std::printf("No calls in this door directory.\n");
  if (!list.calls.empty()) printCalls(list.calls);
  tellTheRest(list);
  return 0;
}

int attachToCall(const std::string& id) {
  const CallList list = services::linuxmachine::listCalls();
  const std::vector<CallSummary>& calls = list.calls;
  std::vector<CallSummary> chosen;
  for (const CallSummary& c : calls)
    if (id.empty() || answersTo(c, id)) chosen.push_back(c);
  if (calls.empty()) {
    if (list.denied == 0) std::printf("No calls in this door directory.\n");
    tellTheRest(list);
    return 1;
  }
  if (chosen.size() != 1) {
    if (chosen.empty())
      std::printf("No call with ID %s in this door directory.\n", utf8(id).c_str());
    else if (id.empty())
      std::printf("Several calls: name one with quilbord --attach ID.\n");
    else
      std::printf("Several calls answer to %s: name one by its PID.\n", utf8(id).c_str());
    // Shows the whole list, not just the matches, so the sysop can pick an ID or PID from it.
    printCalls(calls);
    return 1;
  }
  const CallSummary& call = chosen.front();
  std::printf("Attaching to %s (ID %s). Ctrl-] gives the terminal back.\n", utf8(call.name).c_str(),
              utf8(call.id).c_str());
  // The text may still sit in stdout's buffer; it has to be out before attachTo takes over the
  // terminal.
  std::fflush(stdout);
  return attachOutcome(services::linuxmachine::attachTo(call));
}

// The name a call goes by in --calls and --attach: node 3 gives "3"; a node of 0 or below falls
// back on the port, so port 1 gives "COM1".
std::string callId(const CallState& call) {
  const int32_t node = services::TEXTTOLONG(call.node);
  if (node > 0) return std::to_string(node);
  return "COM" + std::to_string(namedPort(call));
}

std::string offerSysopAttach(termlib::Library& lib, const CallState& call) {
  // The callback keeps a reference to lib, so lib must outlive the offer; main creates it before
  // this call for that reason.
  const int err = services::linuxmachine::offerAttach(
      callId(call), [&lib](std::string& name, int& minutesLeft) { describeCall(lib, name, minutesLeft); });
  // An empty note means success. Otherwise the call goes on without a socket: the note goes to
  // stderr at once, and runCall logs it after the call's first entries.
  if (err == 0) return {};
  const std::string why = err == EACCES || err == EPERM || err == EROFS
                              ? "the door directory is not writable (" + base::errorText(err) + ")"
                              : base::errorText(err) + " (quilbord-" + std::to_string(getpid()) + ".sock)";
  const std::string note = "No attach socket: " + why + "; --calls and --attach cannot reach this call";
  std::fprintf(stderr, "quilbord: %s\n", note.c_str());
  return note;
}

}  // namespace door
