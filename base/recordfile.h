// Files of 128-byte records, each a 16-bit little-endian length L and L text
// bytes: quilbord.cfg and quilbord.qwb. A record puts down only its 2 + L
// significant bytes, so its tail keeps what the file held there.
//
// A save is all or nothing: the whole new image of the file's records is
// built in memory from the image read, and stored with one write at offset 0.
// The images of both files lie within the first page of the file, which the
// system writes in one step, so a kill (even SIGKILL) leaves either the old
// or the new file, never a mixture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal.h"

namespace base {

constexpr int kRecordSize = 128;
constexpr int kRecordTextMax = kRecordSize - 2;

// Opens a file of the door directory with the flags and O_CLOEXEC, creating
// with mode 0666 where the flags say so, tried again when a signal interrupts
// it: a descriptor, or -1 with errno. Symbolic links are followed. The file
// must be a regular file: a FIFO, device, socket or directory would hang the
// program or feed it without end, so it ends the program with "Path/File
// access error" naming path. The open itself never blocks.
int openFile(const char* path, int flags);

// Opens for reading and writing, creating a missing file empty. Any failure
// ends the program with the error's text.
int openRecordFile(const char* path);

// How a lock that another process holds is waited for: in short pauses, any
// of which may end the program (a call's hang-up or time limit), never in a
// wait the kernel would hold without end (a node stopped in the middle of a
// save, a lock server that hangs). A lock still held after kLockWaitMs in all
// is given up with kLockHeldText.
class LockWait {
 public:
  virtual int64_t nowMs() = 0;  // a clock in milliseconds, never going back
  virtual void pause() = 0;     // between two tries: a tick at most
  // How long one try may wait in the kernel's queue for the lock (woken the
  // moment it is free); 0: a try only looks.
  virtual int sliceMs() { return 0; }
 protected:
  ~LockWait() = default;
};
constexpr int64_t kLockWaitMs = 10000;

// Slices of 250 ms in the kernel's queue on the system's monotonic clock,
// for a program that has nothing else to watch (the sysop's commands outside
// a call).
LockWait& plainLockWait();

// Takes (F_RDLCK, F_WRLCK) or drops (F_UNLCK) an advisory lock over the whole
// file, waiting for other nodes as `wait` does. A file system that refuses
// locks ends the program with kNoLockingText naming path, a lock held too long
// with kLockHeldText.
void lockRecordFile(int fd, short type, const char* path, LockWait& wait = plainLockWait());

// The first `bytes` bytes of the file, fewer when it is shorter.
std::string readImage(int fd, std::size_t bytes, const char* path);

// Record n (from 1) of an image. Bytes past the end of the image read as
// zeros; a stored length above 126 ends the program with "Bad record length".
std::string recordAt(const std::string& image, int n, const char* path);

// Puts record n (from 1) into the image: the length word and the text,
// nothing else, growing the image with zeros as needed. A text longer than
// 126 bytes ends the program before the image is changed.
void putRecord(std::string& image, int n, const std::string& text, const char* path);

// Writes the image at offset 0 in one write. Catchable signals wait until it
// is stored, so no handler (not even an emergency exit) ends the program
// halfway. The file never shrinks.
void storeImage(int fd, const std::string& image, const char* path);

void closeRecordFile(int fd, const char* path);

// For a reader that must not end the program (the sysop's commands outside a
// call): the same steps, each failure returned instead of reported.
// openFile's descriptor, or -1 with `error` set for every failure.
int openChecked(const char* path, int flags, FileError& error);
FileError lockChecked(int fd, short type, const char* path, LockWait& wait = plainLockWait());
FileError readChecked(int fd, std::size_t bytes, const char* path, std::string& image);
FileError recordChecked(const std::string& image, int n, const char* path, std::string& text);
FileError storeChecked(int fd, const std::string& image, const char* path);
FileError closeChecked(int fd, const char* path);

// The first `bytes` bytes of a file that is only looked at: opened read-only
// and never created (a missing file reads as empty). With sharedLock it is
// read under a shared lock, so that a save of another node is never seen
// half done.
FileError readOnly(const char* path, std::size_t bytes, std::string& image, bool sharedLock);

// Closes a descriptor that an operation is leaving by a fatal error (its
// report is thrown to main); the normal way out is closeRecordFile.
struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  // A copy would close the descriptor a second time, perhaps another file's by then.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
  ~OpenFile() {
    if (fd >= 0) closeQuietly(fd);
  }
  void close(const char* path) {
    const int f = fd;
    fd = -1;
    closeRecordFile(f, path);
  }
  FileError closeChecked(const char* path) {
    const int f = fd;
    fd = -1;
    return base::closeChecked(f, path);
  }
  static void closeQuietly(int fd);
};

}  // namespace base
