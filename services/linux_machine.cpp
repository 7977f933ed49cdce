#include "services/linux_machine.h"

namespace services::linuxmachine {

void install() {}
void expectCaller(bool) {}

}  // namespace services::linuxmachine
