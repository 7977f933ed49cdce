// The one end that is not exit code 0: a failed file operation or a damaged
// record. Each program decides once how the report is shown.
#pragma once
#include <string>

namespace config {

// Text for a system error number: "File not found", "Disk full", ...
std::string ERRORTEXT(int err);

// Reports the error text and ends the program with a non-zero exit code.
[[noreturn]] void FATALERROR(const std::string& text);

// The handler restores the terminal, shows the report and exits; it must not
// return. The default writes the report to standard error and exits with 1.
using FatalHandler = void (*)(const std::string& text);
void SETFATALHANDLER(FatalHandler handler);

}  // namespace config
