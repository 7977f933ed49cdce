// The two tables the door hands to the terminal library at start-up: the 37
// kit messages (every text the library shows by itself) and the 20 kit
// parameters (its timings and switches).
#pragma once
#include "termlib/state.h"

namespace door {

struct KitTables {
  termlib::KitMessages msg{};
  termlib::KitParams param{};
};

extern KitTables kit;

// Fills messages 1..37, then parameters 1..20, from the call state as it is now.
void BUILDKITTABLES();

// Empty tables again (tests).
void RESETKIT();

}  // namespace door
