#include "editor/quconf.h"

#include <array>

#include "base/ascii.h"

#include "config/config.h"
#include "editor/console.h"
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
constexpr size_t kLongestSetting = 126;  // what one record of the file holds
constexpr int kChoiceFill = 255;

// Menu labels of settings A to J, in record order.
constexpr std::array<const char*, 10> kLabels = {
    "A. Opening Line: ",  "B. Exit Message: ",      "C. Enter Message Line: ",
    "D. Save That Message: ", "E. Pause String: ", "F. Add A Line Message: ",
    "G. ANSi File Name: ", "H. Saving Message: ",   "I. Done Message: ",
    "J. Line Length: ",
};

void showBanner() {
  std::string banner = bannerLine();
  int blanks = (kScreenCols - static_cast<int>(banner.size())) / 2;
  setColours(kMagenta, kBlack);
  printLine(std::string(static_cast<size_t>(blanks), ' ') + banner);
  printLine("");  // row 2 blank; the menu window starts below row 3
}

void showMenu() {
  setColours(kRed, kBlack);
  clearWindow();
  for (int record = 1; record <= 10; ++record) {
    setForeground(kRed);
    printText("    ");
    printText(kLabels[record - 1]);
    setForeground(kLightRed);
    printLine(config::setting(record));
  }
  setForeground(kRed);
  printText("    Q. Quit");
}

std::string readChoice() {
  moveCursor(kChoiceRow, kChoiceCol);
  setColours(kRed, kBlack);
  printText("Make a choice: ");
  setForeground(kLightRed);
  std::string answer;
  FIELDINPUT(1, answer, kChoiceFill);
  return base::upperCased(answer);
}

void editSetting(int record) {
  moveCursor(kPromptRow, 1);
  setForeground(kMagenta);
  printLine("Enter new string:");
  setForeground(kLightMagenta);
  std::string text;
  FIELDINPUT(kSettingKeystrokes, text, 0, kLongestSetting);
  config::setting(record) = text;
}

}  // namespace

std::string bannerLine() {
  return std::string(kProductName) + " v" + kVersionText + " - Copyright " + kReleaseYear +
         " by " + kMakerName + " " + kMakerSuffix;
}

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

void QUCONF() {
  setColours(7, kBlack);
  clearScreen();
  showBanner();
  flushConsole();
  config::LOADCONFIG();
  setWindow(kMenuTop, kScreenRows);
  for (;;) {
    showMenu();
    std::string choice = readChoice();
    if (choice == "Q") {
      config::SAVECONFIG();
      flushConsole();
      return;
    }
    if (choice.size() == 1 && choice[0] >= 'A' && choice[0] <= 'J') {
      editSetting(choice[0] - 'A' + 1);
    }
  }
}

}  // namespace editor
