// The sysop's command shell.
#pragma once

namespace termlib {

struct Library;

void sysopShell(Library& lib);

}  // namespace termlib
