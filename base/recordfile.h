// Files of 128-byte records, each a 16-bit little-endian length L and L text
// bytes: quilbord.cfg and quilbord.qwb. A write puts down only the 2 + L
// significant bytes, so a record's tail keeps what the file held there.
#pragma once
#include <string>

namespace base {

constexpr int kRecordSize = 128;
constexpr int kRecordTextMax = kRecordSize - 2;

// open() with the flags and O_CLOEXEC, creating with mode 0666 where the flags
// say so, and tried again when a signal interrupts it: a descriptor, or -1
// with errno.
int openFile(const char* path, int flags);

// Opens for reading and writing, creating a missing file empty. Any failure
// ends the program with the error's text.
int openRecordFile(const char* path);

// Reads record n (from 1). Bytes past the end of the file read as zeros; a
// stored length above 126 ends the program with "Bad record length".
std::string readRecord(int fd, int n, const char* path);

// Writes record n (from 1): the length word and the text, nothing else. A text
// longer than 126 bytes ends the program before anything is written.
void writeRecord(int fd, int n, const std::string& text, const char* path);

void closeRecordFile(int fd, const char* path);

// Closes a descriptor that an operation is leaving by a fatal error (a test's
// fatal handler throws); the normal way out is closeRecordFile.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) closeQuietly(fd);
  }
  void close(const char* path) {
    const int f = fd;
    fd = -1;
    closeRecordFile(f, path);
  }
  static void closeQuietly(int fd);
};

// Ends the program with the text for a system error on path.
[[noreturn]] void fileFailure(int err, const char* path);

}  // namespace base
