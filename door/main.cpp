// quilbord: the oneliners door. The BBS starts it with the drop file's path;
// the sysop may run it with --calls or --attach to reach the calls running.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/kittables.h"
#include "door/log.h"
#include "door/mainflow.h"
#include "door/sysopcommands.h"
#include "services/linux_machine.h"
#include "services/services.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const std::optional<int> code = door::runSysopCommand(arguments)) return *code;

  services::linuxmachine::install();
  door::LOGFATALREPORTS();
  door::PREPARECALL(arguments);
  // The port the library will open, read as DOORSTART reads it.
  const std::string& portText = door::kit.msg[termlib::kitmessage::portNumber];
  const auto port = static_cast<int16_t>(services::TEXTTOLONG(portText));
  services::linuxmachine::expectCaller(port != 0);
  if (port != 0) door::offerSysopAttach();
  door::RUNCALL();
}
