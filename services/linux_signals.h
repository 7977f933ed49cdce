// Signals on Linux. The handlers only record: SIGHUP a hang-up, SIGTERM,
// SIGINT and SIGQUIT a request to end, SIGWINCH a resize; the machine acts on
// them at its next poll. SIGPIPE is ignored, so a closed line is an error on
// the write, never the end of the program. A second request to end while the
// first is still pending restores the terminals at once and exits.
#pragma once
#include <termios.h>

namespace services::linuxmachine {

void installSignals();

// A descriptor that turns readable when one of these signals comes, so a
// wait that polls it cannot sleep over a signal that came just before it
// began. Made at the first wait, after the drop file has named the caller's
// descriptor, so that number is never this one; true when it was made just
// now (a signal before that is seen only by the flags). drainSignalWake()
// reads it empty again.
bool makeSignalWake();
int signalWakeFd();
void drainSignalWake();

bool hangupSeen();
int endRequested();        // the signal number, or 0
bool takeResize();         // true once after each resize
void clearSignals();       // for tests

// What the emergency exit puts back: a terminal's settings and the bytes
// that leave its screen. Set while a terminal is taken, cleared after.
void rememberForEmergency(int slot, int fd, const termios* settings, const char* leaveBytes);
// The attach socket the emergency exit removes (nullptr: none).
void rememberSocketForEmergency(const char* path);
constexpr int kSysopSlot = 0;
constexpr int kLineSlot = 1;
constexpr int kOutputSlot = 2;

}  // namespace services::linuxmachine
