// The record lock another process holds: waited for in the pauses the
// caller gives, taken as soon as it is free, and given up after the bound
// with a report that names the file, never a wait the kernel holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/fatal.h"
#include "base/recordfile.h"
#include "support/lockholder.h"
#include "support/tempdir.h"

namespace {

using testsupport::LockHolder;

// A clock that moves a second at each pause, which can let the holder go.
class CountingWait final : public base::LockWait {
 public:
  int pauses = 0;
  int letGoAt = -1;
  LockHolder* holder = nullptr;
  int64_t nowMs() override { return pauses * 1000; }
  void pause() override {
    ++pauses;
    if (pauses == letGoAt) holder->letGo();
  }
};

class RecordLock : public testing::Test {
 protected:
  testsupport::TempDir dir;
  static constexpr char kFile[] = "quilbord.qwb";
};

TEST_F(RecordLock, ALockHeldPastTheBoundIsReportedNamingTheFile) {
  LockHolder holder(kFile);
  CountingWait wait;
  const int fd = base::openRecordFile(kFile);
  for (short type : {F_RDLCK, F_WRLCK}) {
    wait.pauses = 0;
    const base::FileError error = base::lockChecked(fd, type, kFile, wait);
    EXPECT_EQ(base::fatalText(error.text, error.file), "File locked by another process (quilbord.qwb)");
    EXPECT_EQ(wait.pauses, base::kLockWaitMs / 1000);
  }
  close(fd);
}

TEST_F(RecordLock, ALockIsTakenAsSoonAsItsHolderLetsGo) {
  LockHolder holder(kFile);
  CountingWait wait;
  wait.holder = &holder;
  wait.letGoAt = 3;
  const int fd = base::openRecordFile(kFile);
  EXPECT_FALSE(base::lockChecked(fd, F_WRLCK, kFile, wait));
  EXPECT_EQ(wait.pauses, 3);
  close(fd);
}

TEST_F(RecordLock, AFreeLockNeedsNoPause) {
  CountingWait wait;
  const int fd = base::openRecordFile(kFile);
  EXPECT_FALSE(base::lockChecked(fd, F_WRLCK, kFile, wait));
  EXPECT_FALSE(base::lockChecked(fd, F_UNLCK, kFile, wait));
  EXPECT_EQ(wait.pauses, 0);
  close(fd);
}

}  // namespace
