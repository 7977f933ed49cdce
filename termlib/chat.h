// The sysop's chat with the caller and the sysop's command shell.
#pragma once

namespace termlib {

void SYSOPCHAT();
void SYSOPSHELL();

}  // namespace termlib
