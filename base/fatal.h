// The one end that is not exit code 0: a failed file operation or a damaged
// record. Each program decides once, in its main, how the report is shown.
#pragma once
#include <string>

namespace base {

// Text for a system error number: "File not found", "Disk full", ...
std::string errorText(int err);

// Text for a failed operation on path: as errorText, except that a missing
// file is "File not found" and a missing directory on its way "Path not found".
std::string fileErrorText(int err, const std::string& path);

// The report is the error text and the file it concerns, as the sysop will
// look for it: "File not found (qugrn.ans)", a control byte in the name shown
// as '?'.
std::string fatalText(const std::string& text, const std::string& file);

// A failed file operation or a damaged record on its way out: fatalError
// throws it, and each program's main decides once how it is shown (a log
// entry, the sysop's terminal restored first) and ends with a non-zero code.
struct FatalReport {
  std::string text;  // the whole report, as fatalText gives it
};

// Throws FatalReport{fatalText(text, file)}.
[[noreturn]] void fatalError(const std::string& text, const std::string& file);

// A failed file operation as its report names it, for code that must not end
// the program (the sysop's commands outside a call): the caller decides.
struct FileError {
  std::string text;  // "File not found", "Bad record length", ...; empty: no failure
  std::string file;
  explicit operator bool() const { return !text.empty(); }
};
[[noreturn]] void fatalError(const FileError& error);

// The report for a system error on path: fileErrorText and the path.
[[noreturn]] void fileFailure(int err, const std::string& path);

// The text when a file system refuses a record lock.
constexpr char kNoLockingText[] = "File system does not support locking";
// The text when another process holds a record lock past the wait for it.
constexpr char kLockHeldText[] = "File locked by another process";

// How a program with no terminal of its own shows a report: on standard
// error, then exit code 1.
[[noreturn]] void reportToStderr(const std::string& report);

}  // namespace base
