// The call set-up the door hands to the terminal library: the caller and
// the line from the call state, and the texts and timings this door gives
// the library.
#pragma once
#include <cstdint>
#include <string>

#include "door/callstate.h"
#include "termlib/callsetup.h"

namespace door {

constexpr uint8_t kStatusAttribute = 28;  // the status rows: light red on blue

// The set-up for the call state as it is now (the name already capitalised)
// and the product strings.
termlib::CallSetup callSetup(const CallState& call);

// The status line title: the product name and version, centred in 80 columns
// by leading blanks.
std::string statusTitleText();

}  // namespace door
