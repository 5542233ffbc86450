// Tests of the error texts: the names of language 0, the fall-backs, texts
// added by applications, the buffers' bounds and look-ups running while
// texts are added.
#include <bvc/error_report.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/error_mgr.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

// Checks how an error code and a language become a text, and which fall-back is given when the
// code, its category or the language is unknown. The fixture creates the driver object without
// opening it, so tests start with the few texts known before an open; opening the driver or adding
// texts extends them. Texts are read through the exported calls, either copied into a caller's
// buffer or handed out as a pointer. The last test does this from several threads at once.
class ErrorTextsTest : public DriverFixture {
 protected:
  ErrorTextsTest() { driver(); }

  // Expects success for fall-backs too: an unknown code is answered with a text, not with an
  // error. The buffer holds the longest text, 255 characters, and its terminator.
  static std::string textOf(uint32_t error, uint32_t language) {
    char text[256];
    EXPECT_EQ(BV_getErrorStringEx(error, text, language), 0u);
    return text;
  }
};

TEST_F(ErrorTextsTest, NamesAndFallBacksBeforeAndAfterTheFirstOpen) {
  struct Case {
    uint32_t error;
    uint32_t language;
    const char* before_open;
    const char* after_open;  // null: as before
  };
  // The top byte selects the category, the next byte the index within it, and the low 16 bits are
  // the sub-code. So 0x10450000 is index 0x45 of category 0x10, the last one there. Bit 0x400000
  // of the language is the no-trace flag and is not part of the language number.
  const Case cases[] = {
      {0, 0, "BV_OK", nullptr},
      {0, 9, "BV_OK", nullptr},
      {0x10060000, 0, "BVERROR_BAD_PARAM", nullptr},
      {0x10061000, 0, "BVERROR_BAD_PARAM", nullptr},  // the sub-code takes no part
      {0x10060000, 0x400000, "BVERROR_BAD_PARAM", nullptr},
      {0x10450000, 0, "BVERROR_OPERATION_PENDING", nullptr},
      {0x10380000, 0, "BVERROR_UNKNOWN_ERROR_CODE", nullptr},  // an index without a name
      {0x10460000, 0, "BVERROR_UNKNOWN_ERROR_CODE", nullptr},  // past the last index
      {0x10060000, 1, "BVERROR_UNKNOWN_ERROR_LANGUAGE", nullptr},
      {5, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", nullptr},  // category index 0 exists only as an empty entry
      {0xC0000005, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", nullptr},
      {0x14010000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", "BVERROR_BUS_NOT_FOUND"},
      {0x15000000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", "BVERROR_NO_RDTSC_AVAILABLE"},
      {0x16090000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", "BVERROR_CANNOT_START_TIMER"},
      {0x18050000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", "BVERROR_CANNOT_RELOCATE_KERNEL"},
      {0x19030000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", "BVERROR_LINE_ERROR"},
      {0x19040000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", "BVERROR_UNKNOWN_ERROR_CODE"},
      {0x17010000, 0, "BVERROR_UNKNOWN_ERROR_CATEGORY", nullptr},  // the class library names none
  };
  for (const Case& test : cases) EXPECT_EQ(textOf(test.error, test.language), test.before_open) << std::hex << test.error;
  putKernelFile();
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // The same codes again: the open has added the categories 0x14, 0x15, 0x16, 0x18 and 0x19, while
  // rows with a null after_open must not change.
  for (const Case& test : cases) {
    EXPECT_EQ(textOf(test.error, test.language), test.after_open ? test.after_open : test.before_open)
        << std::hex << test.error;
  }
}

TEST_F(ErrorTextsTest, AnAddedLanguageFallsBackToLanguageZeroNames) {
  ASSERT_EQ(BV_addErrorString(0x10060000, "Falscher Parameter", 1), 0u);
  EXPECT_EQ(textOf(0x10062000, 1), "Falscher Parameter");
  // Language 1 now exists but has no text for this code. The answer is the generic fall-back name,
  // not the text language 0 may hold for the same code.
  EXPECT_EQ(textOf(0x10070000, 1), "BVERROR_UNKNOWN_ERROR_CODE");
  EXPECT_EQ(textOf(0x14010000, 1), "BVERROR_UNKNOWN_ERROR_CATEGORY");
  EXPECT_EQ(textOf(0x10060000, 2), "BVERROR_UNKNOWN_ERROR_LANGUAGE");
  EXPECT_EQ(textOf(0x10060000, 0), "BVERROR_BAD_PARAM");
  // An operating-system code gets its own fall-back.
  ASSERT_EQ(BV_addErrorString(0x00000002, "Datei fehlt", 1), 0u);
  EXPECT_EQ(textOf(2, 1), "Datei fehlt");
  EXPECT_EQ(textOf(3, 1), "BVERROR_ERROR_CATEGORY_OPERATING_SYSTEM");
}

TEST_F(ErrorTextsTest, EmptiedFallBackTextsGiveTheirBuiltInNamesWithoutLookingAgain) {
  // With the stored fall-back texts empty, a look-up that relied on them would return nothing or
  // search for a fall-back of the fall-back.
  for (const uint32_t fallback : {0x10000000u, 0x10010000u, 0x10020000u, 0x10030000u}) {
    ASSERT_EQ(BV_addErrorString(fallback, "", 0), 0u);
  }
  EXPECT_EQ(textOf(0x10380000, 0), "BVERROR_UNKNOWN_ERROR_CODE");
  EXPECT_EQ(textOf(0x14010000, 0), "BVERROR_UNKNOWN_ERROR_CATEGORY");
  EXPECT_EQ(textOf(0x10060000, 7), "BVERROR_UNKNOWN_ERROR_LANGUAGE");
  // Gives category 0 an entry in language 0. Without it, code 3 would be answered as an unknown
  // category, as code 5 is in the first test.
  ASSERT_EQ(BV_addErrorString(0x00000002, "x", 0), 0u);
  EXPECT_EQ(textOf(3, 0), "BVERROR_ERROR_CATEGORY_OPERATING_SYSTEM");
}

TEST_F(ErrorTextsTest, TextsAreCutTo255CharactersAndLanguagesAreBounded) {
  const std::string long_text(400, 'x');
  ASSERT_EQ(BV_addErrorString(0x10060000, long_text.c_str(), 0), 0u);
  char buffer[300];
  // The filler makes a write past the limit visible: 255 characters and the terminator fill
  // indexes 0 to 255, so index 256 must still hold '#'.
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(BV_getErrorStringEx(0x10060000, buffer, 0), 0u);
  EXPECT_EQ(std::strlen(buffer), 255u);
  EXPECT_EQ(buffer[256], '#');
  const char* shared = nullptr;
  ASSERT_EQ(BV_getErrorString(0x10060000, &shared, 0), 0u);
  EXPECT_EQ(std::string(shared), long_text.substr(0, 255));
  // The bound is inclusive. Adding beyond it is refused with the position of the third argument,
  // 0x3000, whereas looking up such a language still succeeds with a fall-back text.
  EXPECT_EQ(BV_addErrorString(0x10060000, "t", ErrorMgr::kMaxLanguage), 0u);
  EXPECT_EQ(BV_addErrorString(0x10060000, "t", ErrorMgr::kMaxLanguage + 1), 0x10063000u);
  EXPECT_EQ(BV_addErrorString(0x10060000, "t", 0x3FFFFF), 0x10063000u);
  EXPECT_EQ(textOf(0x10060000, 0x3FFFFF), "BVERROR_UNKNOWN_ERROR_LANGUAGE");
}

TEST_F(ErrorTextsTest, WithoutTheErrorManagerTheBufferIsEmptiedFirst) {
  BvcustDriver::destroyInstance();
  const char* text = "untouched";
  EXPECT_EQ(BV_getErrorString(0x10060000, &text, 0), 0x10160008u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(BVC::lastErrorReport().text, "ErrorMgr::_getInstance");
  char buffer[256];
  // Error 0 gets its text even while the error manager is gone.
  EXPECT_EQ(BV_getErrorStringEx(0, buffer, 0), 0u);
  EXPECT_STREQ(buffer, "BV_OK");
}

TEST_F(ErrorTextsTest, LookUpsRunWhileTextsAreAdded) {
  std::vector<std::thread> threads;
  for (uint32_t thread = 0; thread < 4; ++thread) {
    threads.emplace_back([thread] {
      char text[256];
      for (uint32_t i = 0; i < 500; ++i) {
        // Runs through the indexes 0 to 0x45 of category 0x10, 70 codes in all, so the threads
        // keep meeting on the same entries.
        const uint32_t code = 0x10000000u | (i % 0x46) << 16;
        BV_addErrorString(code, "text", 1 + (i + thread) % 8);
        // Which text is found depends on timing, since another thread may not have added its own
        // yet. A fall-back is therefore accepted, and only a failure or an empty text aborts.
        if (BV_getErrorStringEx(code, text, 1 + i % 8) != 0 || text[0] == '\0') std::abort();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Certain to be there after the joins: thread 0 adds it at i = 216, where 216 % 70 is index 6
  // and 1 + 216 % 8 is language 1.
  EXPECT_EQ(textOf(0x10060000, 1), "text");
}

}  // namespace
}  // namespace vemrel::test
