// The sysop's chat with the caller.
#pragma once

namespace termlib {

void SYSOPCHAT();

}  // namespace termlib
