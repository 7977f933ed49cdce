#include "door/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using door::DoorRequest;

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  DoorRequest request;
  std::string option;
  std::string callId;
};

class ReadOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(ReadOptions, TheCommandLineNamesOneRequest) {
  const OptionCase& c = GetParam();
  const door::DoorOptions got = door::readOptions(c.arguments);
  EXPECT_EQ(got.request, c.request);
  EXPECT_EQ(got.option, c.option);
  EXPECT_EQ(got.callId, c.callId);
}

INSTANTIATE_TEST_SUITE_P(
    Door, ReadOptions,
    testing::Values(
        OptionCase{"NothingIsLocalMode", {}, DoorRequest::call, "", ""},
        OptionCase{"ADropFileIsACall", {"/srv/bbs/node1/DOOR.SYS"}, DoorRequest::call, "", ""},
        OptionCase{"SlashLocalIsNoOption", {"/LOCAL"}, DoorRequest::call, "", ""},
        OptionCase{"ALoneDashIsNoOption", {"-"}, DoorRequest::call, "", ""},
        OptionCase{"ShortHelp", {"-h"}, DoorRequest::help, "-h", ""},
        OptionCase{"VersionAfterADropFile", {"DOOR.SYS", "--version"}, DoorRequest::version, "--version", ""},
        OptionCase{"FirstOptionDecides", {"--bogus", "--help"}, DoorRequest::badOption, "--bogus", ""},
        OptionCase{"Calls", {"--calls"}, DoorRequest::calls, "--calls", ""},
        OptionCase{"CallsTakeNoArgument", {"--calls", "3"}, DoorRequest::misused, "--calls", ""},
        OptionCase{"AttachTheOnlyCall", {"--attach"}, DoorRequest::attach, "--attach", ""},
        OptionCase{"AttachById", {"--attach", "COM2"}, DoorRequest::attach, "--attach", "COM2"},
        OptionCase{"AttachTakesOneId", {"--attach", "3", "4"}, DoorRequest::misused, "--attach", ""},
        OptionCase{"CommandsStandFirst", {"DOOR.SYS", "--calls"}, DoorRequest::misused, "--calls", ""}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

}  // namespace
