// quilbord: the oneliners door. The BBS starts it with the drop file's path.
#include <cstdint>
#include <string>
#include <vector>

#include "door/kittables.h"
#include "door/mainflow.h"
#include "services/linux_machine.h"
#include "services/services.h"

int main(int argc, char** argv) {
  services::linuxmachine::install();

  door::PREPARECALL(std::vector<std::string>(argv + 1, argv + argc));
  // The port the library will open, read as DOORSTART reads it.
  const std::string& portText = door::kit.msg[termlib::kitmessage::portNumber];
  const auto port = static_cast<int16_t>(services::TEXTTOLONG(portText));
  services::linuxmachine::expectCaller(port != 0);
  door::RUNCALL();
}
