// The sysop's command shell.
#pragma once

namespace termlib {

void sysopShell();

}  // namespace termlib
