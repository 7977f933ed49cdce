/*
 * Checks the message and parameter tables that buildKitTables fills, partly from the global call
 * record, and the status title made from the product data. This state is global and shared between
 * tests, so the fixture resets it before each one. A test sets the caller's fields first and
 * builds the tables afterwards, because the build copies those fields into texts such as the
 * greeting.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/callstate.h"
#include "door/kittables.h"
#include "door/product.h"
#include "termlib/propername.h"

namespace {

class KitTables : public testing::Test {
 protected:
  void SetUp() override {
    door::resetCall();
    door::resetKit();
    door::resetProduct();
  }
};

TEST_F(KitTables, StatusTitleIsCentredByThirtyTwoBlanks) {
  // Has to come first, since the fixture has just reset the product data. The 47 characters
  // expected below are 32 blanks and the 15 of "Quillboard v1.0".
  door::SETPRODUCT();
  const std::string title = door::statusTitleText();
  EXPECT_EQ(title.size(), 47u);
  EXPECT_EQ(title, std::string(32, ' ') + "Quillboard v1.0");
}

TEST_F(KitTables, CallerTextsCarryTheCapitalisedName) {
  door::call.USERNAME = "JOHN SMITH";
  // Changes the name in place, so the tables built below already see John Smith.
  termlib::PROPERNAME(door::call.USERNAME);
  door::call.BAUDTEXT = "19200 BAUD";
  door::call.COMPORT = "2";
  door::call.EMULCODE = "1";
  door::call.MINUTESTEXT = "57";
  door::buildKitTables(0);
  const auto& m = door::kit.msg;
  EXPECT_EQ(m[3], "\r\nHello John Smith, this is the Sysop.\r\n");
  EXPECT_EQ(m[30], "John Smith");
  // LOCATION was not set after the reset, so its message is an empty text.
  EXPECT_EQ(m[31], "");
  EXPECT_EQ(m[32], "19200 BAUD");
  EXPECT_EQ(m[33], "2");
  EXPECT_EQ(m[34], "1");
  EXPECT_EQ(m[35], "57");
}

TEST_F(KitTables, EveryMessageByteForByte) {
  door::call.USERNAME = "Jo Bloggs";
  door::call.LOCATION = "Nowhere";
  door::call.BAUDTEXT = "0 BAUD,N,8,1";
  door::call.COMPORT = "0";
  door::call.EMULCODE = "1";
  door::call.MINUTESTEXT = "30";
  door::buildKitTables(0);
  // Entries the library never reads (4, 5, 9-13, 16, 20-23) and the title (24),
  // which the main flow sets later, are left empty.
  const char* const want[38] = {
      nullptr,
      "\x0c\r\n\r\nSysop Chat Mode Entered...",
      "\xfe ESC to End Chat Mode\r\n",
      "\r\nHello Jo Bloggs, this is the Sysop.\r\n",
      "",
      "",
      "\r\n\r\nSysop Chat Mode Ended.\r\n",
      "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.",
      "\r\n**** User inactivity timeout, Hanging Up...",
      "", "", "", "", "",
      " Hanging Up...",
      "No Carrier, Communication Lost.",
      "",
      "  Returning to BBS...",
      "Exceeded  ",
      "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n",
      "", "", "", "",
      "",
      " Paused   ",
      "\r\nThe Sysop has shelled to DOS...",
      "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door",
      "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!",
      "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n",
      "Jo Bloggs",
      "Nowhere",
      "0 BAUD,N,8,1",
      "0",
      "1",
      "30",
      "Local Mode",
      " min. ",
  };
  // Starting at 1 keeps the null pointer of entry 0, which only aligns index and message number,
  // out of the comparison.
  for (int k = 1; k <= 37; ++k) EXPECT_EQ(door::kit.msg[k], want[k]) << "message " << k;
}

TEST_F(KitTables, ParametersInTableOrder) {
  door::buildKitTables(0);
  // Entry 0 is a filler too; the argument 0 of the build gives the 1 in parameter 20.
  const int16_t want[21] = {0, 55, 15, 120, 18, 72, 23, 1, 0, 1, 0, 5, 1, 120, 1, 0, 0, 1, 42, 1, 1};
  for (int j = 1; j <= 20; ++j) EXPECT_EQ(door::kit.param[j], want[j]) << "parameter " << j;
  door::buildKitTables(1);
  EXPECT_EQ(door::kit.param[20], 0) << "a probe answering 1 turns the time-slice release off";
}

}  // namespace
