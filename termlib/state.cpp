/*
 * Holds the library state the program shares.
 */
#include "termlib/state.h"

namespace termlib {

Library lib;

// Assigns in place, so references to lib stay valid.
void resetLibrary() { lib = Library{}; }

}  // namespace termlib
