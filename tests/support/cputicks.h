// The processor time another process has used, read from /proc.
#pragma once
#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace testsupport {

// In clock ticks, user and system together; -1 when the process is gone.
inline long cpuTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  long user = 0, system = 0;
  // After the name: state is field 3, utime field 14, stime field 15.
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  fields >> user >> system;
  return user + system;
}

}  // namespace testsupport
