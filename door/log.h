// quilbord.log: the activity log, one dated line per entry, shared by all nodes.
#pragma once
#include <string>

#include "services/services.h"

namespace door {

constexpr char kLogFile[] = "quilbord.log";

// Appends " <MM-DD-YYYY HH:MM:SS> text" and CR LF in one write, the time from
// services::localTime rounded to the nearest second. Control bytes in text
// (below 32, and 127) are written as '?', so an entry is always one line.
void LOGLINE(const std::string& text);

// Logs a fatal report, "Fatal error: " and the report, before the call shows
// it, so a door without a sysop's terminal leaves a trace. A log that cannot
// be written is passed over: the report to show is still this one.
void logFatalReport(const std::string& report);

// The entry LOGLINE writes for text at the time when.
std::string logEntry(const std::string& text, const services::DateTime& when);

}  // namespace door
