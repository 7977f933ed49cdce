// The real machine on Linux: the caller's line on standard input and output
// (or a mapped serial device), the sysop's terminal as local screen and
// keyboard, the clock of the system, and a blocking wait that costs nothing.
#pragma once
#include <memory>
#include <string>

#include "services/linux_attach.h"
#include "services/machine.h"

namespace services::linuxmachine {

// Makes the Linux machine, current from now on, for main to hold for the
// whole run; call once, first thing in main. Descriptors
// inherited from the BBS are kept from every program the door starts. The
// sysop's terminal is decided when first needed, and only in local mode;
// signal handling is installed here (SIGPIPE ignored, SIGHUP a carrier
// loss, SIGTERM and SIGINT a clean end at the next poll: terminals restored,
// then exit).
std::unique_ptr<Machine> install();

// The end by a fatal report: terminals restored, the text on the sysop's
// terminal or standard error, exit code 1.
[[noreturn]] void reportFatal(const std::string& report);

// Lets a sysop attach to this call (`quilbord --attach`) while it runs
// headless: opens the call's socket in the door directory. id is what the
// sysop types for this call (empty: the process id); describe tells the
// caller's name and minutes left when the calls are listed. Without a socket
// (the directory refused it) the call goes on as before: 0, or the errno of
// why not.
int offerAttach(const std::string& id, DescribeCall describe);

}  // namespace services::linuxmachine
