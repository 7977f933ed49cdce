// The sysop's chat with the caller.
#pragma once

namespace termlib {

struct Library;

void SYSOPCHAT(Library& lib);

}  // namespace termlib
