// A caller whose terminal speaks UTF-8: what is sent becomes UTF-8, what is
// typed is read from it into code page 437, and the line editor counts and
// erases characters.
#include <gtest/gtest.h>

#include <string>

#include "services/services.h"
#include "started_library.h"
#include "support/scripted.h"
#include "termlib/callerinput.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/lineinput.h"
#include "termlib/output.h"

namespace {

using namespace testlib;
namespace scripted = services::scripted;

class Utf8Caller : public StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    scripted::setCharset(services::Charset::utf8);
    start();
    ASSERT_TRUE(lib.callerUtf8);
  }
  std::string keysFor(const std::string& typed) {
    scripted::callerBytes(typed);
    std::string keys;
    for (std::string k; !(k = termlib::GETKEY(lib)).empty();) keys += k;
    return keys;
  }
  // What the caller was sent after the field of n places, up to the
  // colours set back before the line end.
  static std::string echoed(int n) {
    const std::string& sent = scripted::sent();
    const std::string field = std::string(static_cast<size_t>(n), ' ') + "\x1b[" + std::to_string(n) + "D";
    const size_t from = sent.find(field);
    if (from == std::string::npos) return "no field";
    const size_t end = sent.rfind("\x1b[0m");
    return sent.substr(from + field.size(), end - from - field.size());
  }
  std::string read(int16_t length, const std::string& typed) {
    scripted::callerBytes(typed);
    std::string result;
    termlib::INPUTLINE(lib, "", result, 13, 0, length);
    return result;
  }
};

TEST_F(Utf8Caller, TypedCharactersBecomeTheirCodePage437Bytes) {
  const char kRefused = static_cast<char>(termlib::kRefusedCharacter);
  const struct {
    const char* what;
    std::string typed, keys;
  } cases[] = {
      {"ASCII as it is, controls too", "aZ9 \r\x1b\x7f\b\t", "aZ9 \r\x1b\x7f\b\t"},
      {"letters and signs code page 437 has", "caf\u00e9 \u00bd \u00fc \u2593\u03c0\u00a0",
       "caf\x82 \xab \x81 \xb2\xe3\xff"},
      {"a character code page 437 lacks is refused", "\u20ac\u00e3\U0001F600", std::string(3, kRefused)},
      {"the pictures of control bytes are refused", "\u25d8\u266a\u2190\u2302\u263a",
       std::string(5, kRefused)},
      {"overlong forms and surrogates are dropped", "\xC0\xAF" "\xE0\x80\xAF" "\xED\xA0\x80" "x", "x"},
      {"past U+10FFFF and stray bytes are dropped", "\xF4\x90\x80\x80" "\x80\xBF\xFE" "y", "y"},
      {"a character broken off keeps the byte that broke it", "\xC3" "a" "\xE2\x96" "\xC3\xA9", "a\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keysFor(c.typed), c.keys);
  }
}

// A key read from the line and decoded but not yet handed out is the
// services' to know of, so that no wait sleeps over it.
TEST_F(Utf8Caller, AKeyInHandIsKnownToTheServicesUntilItIsRead) {
  scripted::callerBytes("\u00e9\u00e8");
  EXPECT_TRUE(termlib::callerKeyWaiting(lib));
  EXPECT_TRUE(services::keysInHand());
  EXPECT_EQ(termlib::readCallerKey(lib), 0x82);
  EXPECT_FALSE(services::keysInHand()) << "the second is still on the line";
  EXPECT_EQ(termlib::readCallerKey(lib), 0x8A);
  scripted::callerBytes("\xC3");
  EXPECT_FALSE(termlib::callerKeyWaiting(lib));
  EXPECT_FALSE(services::keysInHand()) << "half a character is no key";
}

TEST_F(Utf8Caller, ACharacterSplitAcrossReadsWaitsForItsRest) {
  scripted::callerBytes("\xE2\x96");
  EXPECT_EQ(termlib::GETKEY(lib), "");
  scripted::callerBytes("\x88");
  EXPECT_EQ(termlib::GETKEY(lib), "\xDB");
}

// "café ½ ü" is stored as code page 437 and echoed as UTF-8; Backspace takes
// one character and erases one column; a refused character is neither
// stored nor echoed; the length counts characters.
TEST_F(Utf8Caller, TheLineEditorCountsAndErasesCharacters) {
  EXPECT_EQ(read(20, "caf\u00e9 \u00bd \u00fc\r"), "caf\x82 \xab \x81");
  EXPECT_EQ(echoed(20), "caf\u00e9 \u00bd \u00fc") << scripted::sent();

  scripted::clearSent();
  EXPECT_EQ(read(20, "\u00e9\u00e9\x7f\u20ac!\r"), "\x82!");
  EXPECT_EQ(echoed(20), "\u00e9\u00e9\b \b!") << scripted::sent();

  scripted::clearSent();
  EXPECT_EQ(read(4, "\u00e9\u00e9\u00e9\u00e9\u00e9\r"), "\x82\x82\x82\x82");
  EXPECT_EQ(lib.emulator.column(), 1);
}

TEST_F(Utf8Caller, WhatIsSentIsUtf8AndTheBellStaysABell) {
  termlib::SENDTEXT(lib, "\x1b[1;33m\xC9\xCD\xBB caf\x82\x07");
  termlib::SENDBELL(lib);
  EXPECT_EQ(scripted::sent(), "\x1b[1;33m\u2554\u2550\u2557 caf\u00e9\u2022\x07");
  EXPECT_EQ(scripted::row(1).substr(0, 9), "\xC9\xCD\xBB caf\x82\x07") << "the sysop's screen is code page 437";
}

}  // namespace
