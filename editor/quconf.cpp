/*
 * Runs the settings menu: draws the ten settings, takes a one-key choice, then either replaces one
 * setting or saves them all and returns. QUCONF owns the one Settings object and lends it to the
 * drawing and editing steps, so edits stay in memory until Q. Menu letters, labels and config
 * records share one order, with records counted from 1. The help and version texts are built here
 * too, without a console.
 */
#include "editor/quconf.h"

#include <array>

#include "base/ascii.h"

#include "config/config.h"
#include "editor/fieldinput.h"

namespace editor {

namespace {

constexpr const char* kProductName = "QU Config Tool";
constexpr const char* kVersionText = "1.1";
constexpr const char* kMakerName = "Ferngate";
constexpr const char* kMakerSuffix = "Development";
constexpr const char* kReleaseYear = "2004";

// PC colours of the editor.
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kBlack = 0;

constexpr int kMenuTop = 4;  // rows above it hold the banner and stay put
constexpr int kChoiceRow = 21;
constexpr int kChoiceCol = 22;
constexpr int kPromptRow = 22;
static_assert(kLeastRows == kPromptRow + 1, "the field of a setting is the last row written");
constexpr int kSettingKeystrokes = 70;
// Counted in bytes, not keystrokes: a key without a character adds two (NUL and scan code), so 63
// such keys fill the 126 bytes before the 70 keystrokes are used up.
constexpr size_t kLongestSetting = 126;  // what one record of the file holds
constexpr int kChoiceFill = 255;

// Menu labels of settings A to J, in record order.
constexpr std::array<const char*, 10> kLabels = {
    "A. Opening Line: ",  "B. Exit Message: ",      "C. Enter Message Line: ",
    "D. Save That Message: ", "E. Pause String: ", "F. Add A Line Message: ",
    "G. ANSi File Name: ", "H. Saving Message: ",   "I. Done Message: ",
    "J. Line Length: ",
};

void showBanner(Console& console) {
  std::string banner = bannerLine();
  // The banner's 60 characters leave (80 - 60) / 2 = 10 blanks. It must fit the row: a negative
  // count would turn into a huge size_t below and make std::string throw.
  int blanks = (kScreenCols - static_cast<int>(banner.size())) / 2;
  console.setColours(kMagenta, kBlack);
  console.printLine(std::string(static_cast<size_t>(blanks), ' ') + banner);
  console.printLine("");  // row 2 blank; the menu window starts below row 3
}

void showMenu(Console& console, const config::Settings& settings) {
  console.setColours(kRed, kBlack);
  console.clearWindow();
  for (int record = 1; record <= 10; ++record) {
    console.setForeground(kRed);
    console.printText("    ");
    console.printText(kLabels[record - 1]);
    console.setForeground(kLightRed);
    console.printLine(config::setting(settings, record));
  }
  console.setForeground(kRed);
  console.printText("    Q. Quit");
}

// The prompt's 15 characters put the field at column 37. With a width of 1, FIELDINPUT returns on
// the first accepted key without waiting for Enter; Enter itself gives an empty answer.
std::string readChoice(Console& console) {
  console.moveCursor(kChoiceRow, kChoiceCol);
  console.setColours(kRed, kBlack);
  console.printText("Make a choice: ");
  console.setForeground(kLightRed);
  std::string answer;
  FIELDINPUT(console, 1, answer, kChoiceFill);
  return base::upperCased(answer);
}

// The field starts empty on the row below the prompt, and what is typed replaces the whole
// setting: Enter at once stores an empty string.
void editSetting(Console& console, config::Settings& settings, int record) {
  console.moveCursor(kPromptRow, 1);
  console.setForeground(kMagenta);
  console.printLine("Enter new string:");
  console.setForeground(kLightMagenta);
  std::string text;
  FIELDINPUT(console, kSettingKeystrokes, text, 0, kLongestSetting);
  config::setting(settings, record) = text;
}

}  // namespace

std::string bannerLine() {
  return std::string(kProductName) + " v" + kVersionText + " - Copyright " + kReleaseYear +
         " by " + kMakerName + " " + kMakerSuffix;
}

// The 80x23 in this text is typed by hand and has to follow kScreenCols and kLeastRows.
std::string usageText() {
  return "Usage: quconf\n"
         "  or:  quconf OPTION\n"
         "Edits the ten settings of the Quillboard door in quilbord.cfg, in the\n"
         "current directory (the door's directory), at the sysop's terminal; Q saves\n"
         "them and ends. A missing quilbord.cfg is first written with the defaults.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Exit status: 0 after Q has saved; 1 on a file error, an unknown option, a\n"
         "terminal smaller than 80x23 or no terminal at all; 128+N when ended by\n"
         "signal N (nothing is saved then).\n"
         "\n"
         "Full documentation: man quconf (in the source tree, before it is\n"
         "installed: man -l share/man/quconf.1)\n";
}

std::string versionText() {
  return std::string("quconf (") + kProductName + ") " + kVersionText + "\n" + "Copyright (C) " +
         kReleaseYear + " " + kMakerName + " " + kMakerSuffix + "\n";
}

void QUCONF(Console& console) {
  console.setColours(7, kBlack);
  console.clearScreen();
  showBanner(console);
  console.flush();
  config::Settings settings;
  config::LOADCONFIG(settings);
  // Set only after the banner is printed, since the window confines printing to its own rows.
  console.setWindow(kMenuTop, kScreenRows);
  for (;;) {
    showMenu(console, settings);
    std::string choice = readChoice(console);
    if (choice == "Q") {
      config::SAVECONFIG(settings);
      console.flush();
      return;
    }
    // C gives record 3. Any other answer, such as an empty one or a two-byte key, just redraws the
    // menu.
    if (choice.size() == 1 && choice[0] >= 'A' && choice[0] <= 'J') {
      editSetting(console, settings, choice[0] - 'A' + 1);
    }
  }
}

}  // namespace editor
