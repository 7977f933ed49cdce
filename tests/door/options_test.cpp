/*
 * Runs readOptions over a table of command lines and compares the whole result with the expected
 * one. Each OptionCase row becomes one test: its arguments go in, and the request, option, call
 * id, format, slot and yes flag that come out are checked. Rows that leave out the last fields
 * expect their defaults, so they also show that a command doesn't set what it has no use for.
 */
#include "door/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using door::DoorRequest;
using door::ShowFormat;

struct OptionCase {
  // Becomes the test's name through the lambda at the end of the table, so it has to be unique and
  // made of letters and digits.
  const char* name;
  std::vector<std::string> arguments;
  DoorRequest request;
  // The option that decided the request, as typed: -h stays -h. It is empty for a plain call and
  // filled in for misused and badOption too.
  std::string option;
  std::string callId;
  // A misused command expects these defaults as well: --delete 1 2 gives slot 0, not 1.
  ShowFormat format = ShowFormat::text;
  int slot = 0;
  bool yes = false;
};

class ReadOptions : public testing::TestWithParam<OptionCase> {};

// EXPECT doesn't stop the test, so a failing row shows each field that differs.
TEST_P(ReadOptions, TheCommandLineNamesOneRequest) {
  const OptionCase& c = GetParam();
  const door::DoorOptions got = door::readOptions(c.arguments);
  EXPECT_EQ(got.request, c.request);
  EXPECT_EQ(got.option, c.option);
  EXPECT_EQ(got.callId, c.callId);
  EXPECT_EQ(got.format, c.format);
  EXPECT_EQ(got.slot, c.slot);
  EXPECT_EQ(got.yes, c.yes);
}

// The first argument that counts as an option decides, so --bogus before --help is a bad option.
// /LOCAL and a lone dash don't count. --version may follow a drop file, but --calls and --show are
// misused there. --yes or -y may stand before or after the slot of --delete, but only once; --yes
// alone is an unknown option.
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
        OptionCase{"CommandsStandFirst", {"DOOR.SYS", "--calls"}, DoorRequest::misused, "--calls", ""},
        OptionCase{"ShowIsTextUnlessToldOtherwise", {"--show"}, DoorRequest::show, "--show", ""},
        OptionCase{"ShowHtml", {"--show", "html"}, DoorRequest::show, "--show", "", ShowFormat::html},
        OptionCase{"ShowFragment", {"--show", "html-fragment"}, DoorRequest::show, "--show", "",
                   ShowFormat::htmlFragment},
        OptionCase{"ShowJson", {"--show", "json"}, DoorRequest::show, "--show", "", ShowFormat::json},
        OptionCase{"ShowUnknownFormat", {"--show", "pdf"}, DoorRequest::misused, "--show", ""},
        OptionCase{"ShowFormatsAreLowerCase", {"--show", "HTML"}, DoorRequest::misused, "--show", ""},
        OptionCase{"ShowTakesOneFormat", {"--show", "ansi", "utf8"}, DoorRequest::misused, "--show", ""},
        OptionCase{"ShowAfterADropFile", {"DOOR.SYS", "--show"}, DoorRequest::misused, "--show", ""},
        OptionCase{"Wall", {"--wall"}, DoorRequest::wall, "--wall", ""},
        OptionCase{"WallTakesNoArgument", {"--wall", "1"}, DoorRequest::misused, "--wall", ""},
        OptionCase{"Delete", {"--delete", "3"}, DoorRequest::deleteLine, "--delete", "", ShowFormat::text, 3},
        OptionCase{"DeleteYesAfter", {"--delete", "6", "--yes"}, DoorRequest::deleteLine, "--delete", "",
                   ShowFormat::text, 6, true},
        OptionCase{"DeleteShortYesBefore", {"--delete", "-y", "1"}, DoorRequest::deleteLine, "--delete", "",
                   ShowFormat::text, 1, true},
        OptionCase{"DeleteNeedsASlot", {"--delete"}, DoorRequest::misused, "--delete", ""},
        OptionCase{"DeleteSlotsAreOneToSix", {"--delete", "7"}, DoorRequest::misused, "--delete", ""},
        OptionCase{"DeleteSlotZero", {"--delete", "0"}, DoorRequest::misused, "--delete", ""},
        OptionCase{"DeleteOneSlotOnly", {"--delete", "1", "2"}, DoorRequest::misused, "--delete", ""},
        OptionCase{"DeleteOnceYes", {"--delete", "1", "-y", "--yes"}, DoorRequest::misused, "--delete", ""},
        OptionCase{"DeleteNoOtherWords", {"--delete", "1", "--force"}, DoorRequest::misused, "--delete", ""},
        OptionCase{"YesAloneIsUnknown", {"--yes"}, DoorRequest::badOption, "--yes", ""}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

}  // namespace
