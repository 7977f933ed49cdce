#include "base/fatal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/cp437.h"

namespace base {

std::string errorText(int err) {
  switch (err) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS: return "Permission denied";
    case EMFILE:
    case ENFILE: return "Too many files";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return "Disk not ready";
    case EMEDIUMTYPE: return "Disk-media error";
    case EIO: return "Device I/O error";
    case ENOLCK: return kNoLockingText;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return "Bad file name";
    case EISDIR:
    case EBADF:  // read from a write-only open, or write to a read-only one
    case EBUSY:
    case ETXTBSY:
    case ELOOP:
    case EEXIST: return "Path/File access error";
    default: return "Device I/O error";
  }
}

std::string fileErrorText(int err, const std::string& path) {
  if (err == ENOENT) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return "File not found";  // the current directory exists
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "File not found";
    return "Path not found";
  }
  return errorText(err);
}

void reportToStderr(const std::string& report) {
  std::fprintf(stderr, "\r\nQuillboard: fatal error: %s\r\n", report.c_str());
  std::exit(1);
}

std::string fatalText(const std::string& text, const std::string& file) {
  // The name may come from a drop file's path or a setting: shown on the
  // sysop's terminal, a control byte in it must not steer that terminal.
  return file.empty() ? text : text + " (" + visibleText(file) + ")";
}

void fatalError(const std::string& text, const std::string& file) { throw FatalReport{fatalText(text, file)}; }

void fatalError(const FileError& error) { fatalError(error.text, error.file); }

void fileFailure(int err, const std::string& path) { fatalError(fileErrorText(err, path), path); }

}  // namespace base
