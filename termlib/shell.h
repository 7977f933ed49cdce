// The sysop's command shell.
#pragma once

namespace termlib {

void SYSOPSHELL();

}  // namespace termlib
