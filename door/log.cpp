#include "door/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/cp437.h"
#include "base/fatal.h"
#include "base/recordfile.h"

namespace door {

void logFatalReport(const std::string& report) {
  try {
    LOGLINE("Fatal error: " + report);
  } catch (const base::FatalReport&) {
    // The log failed while it took a report: that report is the one to show.
  }
}

std::string logEntry(const std::string& text, const services::DateTime& when) {
  // Hundredths of 50 or more round up; the carry stops at the hour, so the
  // last half second of the day reads 24:00:00 on the same date.
  int second = when.second, minute = when.minute, hour = when.hour;
  if (when.hundredths >= 50) ++second;
  if (second >= 60) second -= 60, ++minute;
  if (minute >= 60) minute -= 60, ++hour;
  char stamp[96];  // room for six ints of any value
  std::snprintf(stamp, sizeof stamp, " <%02d-%02d-%04d %02d:%02d:%02d> ", when.month, when.day,
                when.year, hour, minute, second);
  std::string entry = stamp;
  // A name from a drop file or a stray byte in a typed line must not start a
  // new line or move the sysop's cursor when the log is viewed.
  entry += base::visibleText(text);
  entry += "\r\n";
  return entry;
}

void LOGLINE(const std::string& text) {
  const std::string entry = logEntry(text, services::localTime());
  const int fd = base::openFile(kLogFile, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) base::fileFailure(errno, kLogFile);
  base::OpenFile file{fd};
  // One write with O_APPEND puts the whole line at the end at once, so lines
  // of other nodes never land inside it.
  ssize_t w;
  do w = ::write(fd, entry.data(), entry.size());
  while (w < 0 && errno == EINTR);
  if (w < 0) base::fileFailure(errno, kLogFile);
  if (static_cast<size_t>(w) != entry.size()) base::fileFailure(ENOSPC, kLogFile);
  file.close(kLogFile);
}

}  // namespace door
