// quilbord.cfg: the ten sysop settings, shared by the door and QUCONF.
#pragma once
#include <string>

#include "base/fatal.h"

namespace config {

// The ten settings, in record order (records 1 to 10 of the file).
struct Settings {
  std::string opening_line;
  std::string exit_message;
  std::string enter_message_line;
  std::string save_that_message;
  std::string pause_string;
  std::string add_line_message;
  std::string ansi_file_name;
  std::string saving_message;
  std::string done_message;
  std::string line_length;
};

// Setting of record n (1..10), for code that walks them in order.
std::string& setting(Settings& of, int record);
const std::string& setting(const Settings& of, int record);

// Fills the settings from "quilbord.cfg" in the current directory, creating
// the file with the defaults and the filler records when record 1 is empty.
void LOADCONFIG(Settings& into);

// The settings as the door would use them, for the sysop's commands: read
// without creating or changing the file or ending the program; a missing
// file, or one whose first setting is empty, gives the defaults the door
// would write. A damaged record is the error, and `into` is left as it was.
base::FileError readSettings(Settings& into);

// Writes the ten settings to records 1 to 10; records 11 to 25 stay as they are.
void SAVECONFIG(const Settings& from);

// An empty ANSi File Name names no picture: that is the error, reported
// as such and naming quilbord.cfg; empty (no error) for any other name.
base::FileError pictureNameError(const Settings& set);

// For an editor that saves at the end: the file, when there is one, can be
// opened for writing, or the program ends now with the error, for example
// "Permission denied (quilbord.cfg)", before the sysop edits anything. A
// missing one is created by LOADCONFIG, which says so if it cannot.
void requireWritableConfig();

}  // namespace config
