#include "door/oneliners.h"

namespace door {

OnelinerState oneliners;

const std::string& RAW(int n) { return oneliners.slots.at(n - 1).raw; }
const std::string& TEXT(int n) { return oneliners.slots.at(n - 1).text; }
const std::string& AUTHOR(int n) { return oneliners.slots.at(n - 1).author; }
const std::string& COLOR(int n) { return oneliners.slots.at(n - 1).color; }

Oneliner PARSEONELINER(const std::string& raw) {
  Oneliner one;
  one.raw = raw;
  one.text = raw;
  one.color = "15";
  return one;
}

void LOADONELINERS() {}

void ADDONELINER(const std::string&, const std::string&, const std::string&) {}

void RESETONELINERS() { oneliners = OnelinerState{}; }

}  // namespace door
