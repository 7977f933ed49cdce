// The two tables the door hands to the terminal library at start-up: the 37
// kit messages (every text the library shows by itself) and the 20 kit
// parameters (its timings and switches). termlib/kit.h says what each means.
#pragma once
#include <cstdint>
#include <string>

#include "termlib/kit.h"

namespace door {

constexpr int16_t kStatusAttribute = 28;  // the status rows: light red on blue

struct KitTables {
  termlib::KitMessages msg{};
  termlib::KitParams param{};
};

extern KitTables kit;

// Fills messages 1..37, then parameters 1..20, from the call state as it is
// now. The status title and the status colour are left for the main flow,
// which sets them once the product strings are known. dosdcProbe: what DOSDCPROBE returned.
void buildKitTables(int16_t dosdcProbe);

// The status line title: the product name and version, centred in 80 columns
// by leading blanks. Needs SETPRODUCT first.
std::string statusTitleText();

// Empty tables again (tests).
void resetKit();

}  // namespace door
