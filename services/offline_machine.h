// The machine of the sysop's commands outside a call (the wall shown or
// changed from the command line): no caller's line, no sysop's terminal, a
// clock that stands still and the system's local time for the log. What the
// door sends to the caller is kept, and the screen is the text memory, so the
// real wall code can draw a screen that no caller receives.
#pragma once
#include <string>

namespace services::offline {

// Makes the offline machine current, the services reset and nothing kept.
void install();

// Every byte sent down the caller's line since install() or clearSent().
const std::string& sent();
void clearSent();

}  // namespace services::offline
