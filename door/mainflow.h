// quilbord from the command line to the return to the BBS.
#pragma once
#include <string>
#include <vector>

#include "config/config.h"
#include "door/callstate.h"
#include "door/oneliners.h"
#include "termlib/callsetup.h"

namespace termlib {
struct Library;
}

namespace door {

// Reads the drop file named by the arguments (or ends the program with its
// error, exit code 0), tells the services where the caller is (or that the
// sysop runs the door by hand), puts the name into capitalised form and
// gives the library's set-up for the call. Nothing reaches the caller or the
// log yet. Local mode without a sysop's terminal ends here with exit code 1.
termlib::CallSetup prepareCall(CallState& call, const std::vector<std::string>& arguments);

// The log's first two entries of a call: the command and the user's name.
void logCallStart(const CallState& call, const termlib::CallSetup& setup);

// Starts the library lib (a caller already gone ends the call there), logs
// the start (and startNote after it, when there is one), runs the wall until
// the caller is done, shows the final screen, logs the end and leaves through
// DOOREXIT. Never returns.
[[noreturn]] void runCall(termlib::Library& lib, CallState& call, const termlib::CallSetup& setup,
                          const std::string& startNote = {});

// The screen the first wall is drawn on, after the library's start: cleared,
// and light magenta as the colour the picture starts in.
void openScreen(termlib::Library& lib);

// The closing prompt: pause_string in light red, then a key (discarded).
void FINALSCREEN(termlib::Library& lib, const config::Settings& set);

}  // namespace door
