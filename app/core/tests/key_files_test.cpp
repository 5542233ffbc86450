// Key-binding files: binding-line grammar, the KEY file and the sections of the KEYS file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/text_file_io.h"
#include "core/link/controller_caps.h"
#include "core/params/key_files.h"
#include "core/params/param_files.h"
#include "core/tests/param_files_fixture.h"

namespace {

// Writes KEY and KEYS files with chosen bytes into the program folder, runs the readers on them
// and checks the codes that land in gKeyBindings. The helpers return nothing, so all results pass
// through globals. ReadKeyText clears the bindings before each read, while ReadKeysSection leaves
// them alone, so that a test can plant old codes and see what becomes of them. The section number
// has to be in parameter SS before ReadKeysFile runs, as that call takes no argument.
class KeyFilesTest : public ParamFilesTest {
 protected:
  void ReadKeyText(const std::string& bytes) {
    WriteProgramFile("TORVIK.KEY", bytes);
    ClearKeyBindings();
    std::FILE* file = OpenForReading(programDir_ + "TORVIK.KEY");
    // A failed ASSERT_NE leaves only this helper; the calling test goes on with cleared bindings.
    ASSERT_NE(file, nullptr);
    ReadKeyFile(file);
    std::fclose(file);
  }
  void ReadKeysSection(const std::string& bytes, int32_t section) {
    WriteProgramFile("TORVIK.KEYS", bytes);
    gParamTable[param::SS].value = section;
    ReadKeysFile();
  }
};

TEST_F(KeyFilesTest, BindingLines) {
  struct Case {
    std::string line;
    int32_t slot;
    int32_t code;
  };
  // Since the bindings start out cleared, an expected 0 cannot tell a code read as zero from a
  // line that bound nothing.
  const Case cases[] = {
      {"start=13", ksStart, 13},
      {"start 13", ksStart, 13},
      {"start\t13", ksStart, 13},
      {"  START=13", ksStart, 13},  // names without regard to case
      {"start = 13", ksStart, 0},   // the code token is "="
      {"start=-7", ksStart, -7},
      {"start=abc", ksStart, 0},
      {"start=1013", ksStart, 1013},
      {"start=99999999999", ksStart, 2147483647},
      {"start=", ksStart, 0},
      {"*start=13", ksStart, 0},
      {"moveparkxyz=819", ksMoveParkXYZ, 819},
      {"setDistEndless=5", ksSetDistEndless, 5},
      {"feedrateovrzm=2100", ksFeedRateOvrZMinus, 2100},
      {"nosuchslot=5", ksStart, 0},
  };
  for (const Case& c : cases) {
    ReadKeyText(c.line + "\r\n");
    EXPECT_EQ(gKeyBindings[c.slot], c.code) << c.line;
  }
}

TEST_F(KeyFilesTest, SlotNames) {
  EXPECT_STREQ(KeySlotName(ksAlt), "alt");
  EXPECT_STREQ(KeySlotName(ksSpindleSpeedOvrPlus), "spindlespeedovrp");
  EXPECT_STREQ(KeySlotName(ksMoveParkXYZ), "moveparkxyz");
  EXPECT_STREQ(KeySlotName(kKeySlotsUsed), "");
  // Names must be unique among the used slots: the lookup gives one number per name, so a second
  // slot with the same name would fail here.
  for (int32_t slot = 0; slot < kKeySlotsUsed; ++slot) EXPECT_EQ(FindKeySlot(KeySlotName(slot)), slot);
  EXPECT_EQ(FindKeySlot(nullptr), -1);
}

TEST_F(KeyFilesTest, KeyFileEndsAtALaterSectionLine) {
  // A section line before the first binding is passed over, but one after bindings ends the
  // reading, so esc stays 0.
  ReadKeyText("[ignored]\r\nstart=13\r\nstop=14\r\n[next]\r\nesc=15\r\n");
  EXPECT_EQ(gKeyBindings[ksStart], 13);
  EXPECT_EQ(gKeyBindings[ksStop], 14);
  EXPECT_EQ(gKeyBindings[ksEsc], 0);
  ReadKeyText("start=13\r\nstart=20\r\nquit=3");  // the later line wins; no break at the end
  EXPECT_EQ(gKeyBindings[ksStart], 20);
  EXPECT_EQ(gKeyBindings[ksQuit], 3);
}

TEST_F(KeyFilesTest, KeysSections) {
  const std::string keys = "[one]\r\nstart=21\r\n[two]\r\n[three]\r\nstart=41\r\nstop=42\r\n";
  struct Case {
    int32_t section;
    int32_t start;
    int32_t stop;
    int32_t loaded;
  };
  const Case cases[] = {
      {0, 0, 0, 0},     // no binding at all, even those of the KEY file
      {1, 21, 0, 1},
      {2, 41, 42, 1},   // an empty section takes the bindings of the next one
      {3, 41, 42, 1},
      {4, 0, 0, 1},     // no such section: nothing read, but loaded
  };
  for (const Case& c : cases) {
    // Both values are planted wrong on purpose: section 1 has no stop line, so its expected 0
    // shows that the old 99 was cleared, and the flag starts as the opposite of what the reader
    // must leave.
    gKeyBindings[ksStop] = 99;
    gKeyBindingsLoaded = 1 - c.loaded;
    ReadKeysSection(keys, c.section);
    EXPECT_EQ(gKeyBindings[ksStart], c.start) << c.section;
    EXPECT_EQ(gKeyBindings[ksStop], c.stop) << c.section;
    EXPECT_EQ(gKeyBindingsLoaded, c.loaded) << c.section;
  }
}

TEST_F(KeyFilesTest, WithoutKeysFileTheKeyBindingsStay) {
  StartTrace();
  gKeyBindings[ksStart] = 13;
  gKeyBindingsLoaded = 1;
  ReadKeysFile();
  EXPECT_EQ(gKeyBindings[ksStart], 13);
  EXPECT_EQ(gKeyBindingsLoaded, 1);
  EXPECT_EQ(Notes(), std::vector<std::string>{"KeysFile not found"});
}

TEST_F(KeyFilesTest, KeyFileAtStart) {
  WriteProgramFile("torvik.key", "start=13\nalt=100\n");  // LF only, name in lower case
  gKeypadActive = 1;
  GetParameters();
  EXPECT_EQ(gKeyBindings[ksStart], 13);
  EXPECT_EQ(gKeyBindings[ksAlt], 100);
  EXPECT_EQ(gKeyBindingsLoaded, 1);
  EXPECT_EQ(gKeypadActive, 1);
}

}  // namespace
