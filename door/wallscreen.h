// The wall screen outside a call: drawn by the wall's own code for a caller
// on ANSI, on the offline machine, so what is shown from the command line is
// byte for byte what a caller receives and what the local screen holds.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "door/oneliners.h"
#include "services/services.h"

namespace door {

constexpr int kWallRows = 16;  // the banner, the picture behind it and the six lines

struct WallScreen {
  // What an ANSI caller receives from the first clear of the screen up to the
  // sixth line, then a colour reset and the cursor at the start of row 17.
  std::string ansi;
  // Rows 1 to 16 of the local screen, as the text memory holds them:
  // character, then attribute, for each of the 80 cells of a row.
  std::array<uint8_t, kWallRows * services::kColumns * 2> cells{};
};

// Draws the wall of these settings and records, with the picture opened as
// `picture` (closed here), through a terminal library of its own. Takes over
// the services for this process: for a program that serves no call.
WallScreen drawWallScreen(int picture, const config::Settings& set, const Slots& slots);

}  // namespace door
