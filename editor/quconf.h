// QUCONF: the sysop's menu for the ten settings of quilbord.cfg.
#pragma once
#include <string>

#include "editor/console.h"

namespace editor {

// The lowest row the editor writes at: a setting's field on row 23.
constexpr int kLeastRows = 23;

// The one-line banner built from the product's fixed parts.
std::string bannerLine();

// The texts of --help and --version (each line with its line end).
std::string usageText();
std::string versionText();

// Banner, LOADCONFIG, then the menu on the console until Q saves with
// SAVECONFIG; returns after the save with the screen as it is.
void QUCONF(Console& console);

}  // namespace editor
