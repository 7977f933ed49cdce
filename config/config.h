// quilbord.cfg: the ten sysop settings, shared by the door and QUCONF.
#pragma once
#include <string>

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

extern Settings settings;

// Setting of record n (1..10), for code that walks them in order.
std::string& setting(int record);

// Fills the settings from "quilbord.cfg" in the current directory, creating
// the file with the defaults and the filler records when record 1 is empty.
void LOADCONFIG();

// Writes the ten settings to records 1 to 10; records 11 to 25 stay as they are.
void SAVECONFIG();

// Back to empty settings (tests).
void resetConfig();

}  // namespace config
