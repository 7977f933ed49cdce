// The one end that is not exit code 0: a failed file operation or a damaged
// record. Each program decides once how the report is shown.
#pragma once
#include <string>

namespace base {

// Text for a system error number: "File not found", "Disk full", ...
std::string ERRORTEXT(int err);

// Text for a failed operation on path: as ERRORTEXT, except that a missing
// file is "File not found" and a missing directory on its way "Path not found".
std::string FILEERRORTEXT(int err, const std::string& path);

// Reports the error text and ends the program with a non-zero exit code.
[[noreturn]] void FATALERROR(const std::string& text);

// The handler restores the terminal, shows the report and exits; it must not
// return. The default writes the report to standard error and exits with 1.
using FatalHandler = void (*)(const std::string& text);
void SETFATALHANDLER(FatalHandler handler);

}  // namespace base
