#include "termlib/state.h"

namespace termlib {

Library lib;

void RESETLIBRARY() { lib = Library{}; }

}  // namespace termlib
