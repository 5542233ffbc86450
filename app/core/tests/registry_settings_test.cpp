// The numbered registry settings: ranges, defaults, carriers, the
// per-controller key, strings and "-reg".
#include <cstring>
#include <string>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "core/params/registry_settings.h"
#include "testing/startup_fixture.h"

namespace {

using RegistrySettingsTest = StartupTest;

// Preset into outputs before a read. No case stores or expects this number, so finding it
// afterwards proves that ReadSetting left the output alone, which a preset of 0 could not tell
// from a written 0.
constexpr int32_t kUntouched = 12345;

// A stored value outside its range returns false and still overwrites the output, with 0. A caller
// that ignores the return value therefore gets 0, not the rejected number.
TEST_F(RegistrySettingsTest, ReadsIntegersWithinTheirRangesAndCountsOthersAsNotRead) {
  struct Case {
    int32_t number;
    const char* name;
    int32_t stored;
    int32_t expected;
    bool read;
  };
  // The pairs sit on both sides of a limit: MainLeft refuses -21 and takes -20, MainTop takes 2000
  // and refuses 2001. The limits differ by setting: ManualLeft already refuses -1, while MainWidth
  // takes -5.
  const Case cases[] = {
      {setting::MainLeft, "MainLeft", -21, 0, false},      {setting::MainLeft, "MainLeft", -20, -20, true},
      {setting::MainTop, "MainTop", 2000, 2000, true},     {setting::MainTop, "MainTop", 2001, 0, false},
      {setting::ManualLeft, "ManualLeft", -1, 0, false},   {setting::JobTop, "JobTop", 0, 0, true},
      {setting::FileListLeft, "FileListLeft", 2001, 0, false},
      {setting::PosInfoTop, "PosInfoTop", -20, -20, true}, {setting::MainWidth, "MainWidth", -5, -5, true},
      {setting::Viewport, "Viewport", 0, 0, true},         {setting::FileExt, "FileExt", 4, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.stored));
    // The registry holds unsigned 32-bit numbers, so -21 is stored as 4294967275 and has to come
    // back signed before the range check.
    SetRegDword(c.name, static_cast<uint32_t>(c.stored));
    int32_t value = kUntouched;
    EXPECT_EQ(ReadSetting(c.number, &value, nullptr, nullptr), c.read);
    EXPECT_EQ(value, c.expected);
  }
}

// False does not mean the output is unset: once the main key exists, a missing integer gives its
// setting's own default, such as 2 for Viewport and 1 for FileExt.
TEST_F(RegistrySettingsTest, MissingValuesGiveTheirDefaultsAndFalse) {
  SetRegString("Other", "x");  // the main key exists
  const std::pair<int32_t, int32_t> defaults[] = {
      {setting::FileExt, 1},       {setting::MainState, 0},      {setting::MainLeft, 0},
      {setting::MessRicht, 1},     {setting::MessKRicht, 1},     {setting::FileListWidth, 1},
      {setting::StopWatchTop, 1},  {setting::PosInfoLeft, 1},    {setting::Viewport, 2},
  };
  for (const auto& [number, expected] : defaults) {
    SCOPED_TRACE(number);
    int32_t value = kUntouched;
    EXPECT_FALSE(ReadSetting(number, &value, nullptr, nullptr));
    EXPECT_EQ(value, expected);
  }
}

// Without the main key not even defaults are written, so callers have to preset their variables.
// The last check shows that reading does not create the key either.
TEST_F(RegistrySettingsTest, AMissingMainKeyStoresNothing) {
  int32_t value = kUntouched;
  char text[kSettingTextSize] = "kept";
  EXPECT_FALSE(ReadSetting(setting::Viewport, &value, nullptr, nullptr));
  EXPECT_FALSE(ReadSetting(setting::LastDir, nullptr, nullptr, text));
  EXPECT_EQ(value, kUntouched);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(program_->Registry().OpenKey(platform::RegHive::CurrentUser, kSettingsKey), platform::RegResult::NotFound);
}

TEST_F(RegistrySettingsTest, NoRegistryWritesNothingAndReadsNothing) {
  // Stored before the registry is switched off, so the failed read below is due to gNoRegistry and
  // not to a missing value.
  SetRegDword("MainWidth", 640);
  gNoRegistry = 1;
  EXPECT_EQ(WriteSetting(setting::MainTop, 10, 0, nullptr), 0);
  int32_t value = kUntouched;
  EXPECT_FALSE(ReadSetting(setting::MainWidth, &value, nullptr, nullptr));
  EXPECT_EQ(value, kUntouched);
  EXPECT_FALSE(RegDword("MainTop").has_value());
}

// The setting's number decides which argument counts, and the others are ignored: MainWidth takes
// the first integer (800, not 99), MessXMin the second (77, not 5) and LastDir the text.
TEST_F(RegistrySettingsTest, WritesEachNumberFromTheArgumentThatCarriesIt) {
  EXPECT_EQ(WriteSetting(setting::MainWidth, 800, 99, nullptr), 1);
  EXPECT_EQ(WriteSetting(setting::MessXMin, 5, 77, nullptr), 1);
  EXPECT_EQ(WriteSetting(setting::LastDir, 0, 0, "C:\\JOBS\\A.PLT"), 1);
  EXPECT_EQ(RegDword("MainWidth"), 800u);
  EXPECT_EQ(RegDword("MessXMin"), 77u);
  EXPECT_EQ(RegString("LastDir"), "C:\\JOBS\\A.PLT");

  int32_t value = kUntouched;
  int32_t result = kUntouched;
  // Reading follows the same split: the 77 goes to the second output and the first keeps its
  // preset.
  EXPECT_TRUE(ReadSetting(setting::MessXMin, &value, &result, nullptr));
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(result, 77);
}

TEST_F(RegistrySettingsTest, NumbersWithoutASettingWriteNothingButSucceed) {
  EXPECT_EQ(WriteSetting(77, 1, 2, "x"), 1);
  int32_t value = kUntouched;
  EXPECT_TRUE(ReadSetting(77, &value, &value, nullptr));
  EXPECT_EQ(value, kUntouched);
  platform::RegKeyInfo info;
  program_->Registry().QueryKeyInfo(platform::RegHive::CurrentUser, kSettingsKey, info);
  EXPECT_EQ(info.value_count, 0u);
}

TEST_F(RegistrySettingsTest, LastPositionsAndToolAreKeptPerController) {
  gControllerNumber = 0;
  int32_t position = kUntouched;
  // Unlike the plain settings, this read gives its default without a main key, and it leaves the
  // controller's own subkey behind, as the next check shows.
  EXPECT_FALSE(ReadSetting(setting::LastXPos, nullptr, &position, nullptr));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(program_->Registry().OpenKey(platform::RegHive::CurrentUser, std::string(kSettingsKey) + "\\0"),
            platform::RegResult::Ok);

  gControllerNumber = 7;
  const int32_t positions[4] = {1500, -2500, 30000, 90};
  for (int32_t axis = 0; axis < 4; ++axis) gMachinePos[axis] = positions[axis];
  // The 1 and 2 are decoys: positions are written from gMachinePos, not from the arguments. Adding
  // the axis needs the four position settings to be numbered consecutively in axis order.
  for (int32_t axis = 0; axis < 4; ++axis) EXPECT_EQ(WriteSetting(setting::LastXPos + axis, 1, 2, nullptr), 1);
  EXPECT_EQ(WriteSetting(setting::LastTool, 3, 0, nullptr), 1);
  EXPECT_EQ(RegDword("LastYPos", "7"), static_cast<uint32_t>(-2500));
  EXPECT_EQ(RegDword("LastTool", "7"), 3u);

  for (int32_t axis = 0; axis < 4; ++axis) {
    int32_t read = 0;
    EXPECT_TRUE(ReadSetting(setting::LastXPos + axis, nullptr, &read, nullptr));
    EXPECT_EQ(read, positions[axis]);
  }
  // Controller 9 has stored no tool, so it must get 0 and not the 3 kept under controller 7.
  gControllerNumber = 9;
  int32_t tool = kUntouched;
  EXPECT_FALSE(ReadSetting(setting::LastTool, &tool, nullptr, nullptr));
  EXPECT_EQ(tool, 0);
  EXPECT_FALSE(RegDword("LastTool").has_value());
}

TEST_F(RegistrySettingsTest, StringsAreCopiedAndCutToTheBuffer) {
  char text[kSettingTextSize] = "kept";
  SetRegString("Other", "x");
  // A missing string leaves the buffer as it was, while a missing integer is replaced by its
  // default.
  EXPECT_FALSE(ReadSetting(setting::NewFile, nullptr, nullptr, text));
  EXPECT_STREQ(text, "kept");

  // An empty string is a stored value: the read succeeds and clears the buffer.
  SetRegString("NewFile", "");
  EXPECT_TRUE(ReadSetting(setting::NewFile, nullptr, nullptr, text));
  EXPECT_STREQ(text, "");

  const std::string longPath(kSettingTextSize + 100, 'a');
  SetRegString("LastMessDir", longPath);
  EXPECT_TRUE(ReadSetting(setting::LastMessDir, nullptr, nullptr, text));
  // One place stays for the terminating zero; a cut text still counts as read.
  EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(kSettingTextSize - 1));

  SetRegDword("LastDir", 5);  // a value of the wrong type counts as missing
  std::strcpy(text, "kept");
  EXPECT_FALSE(ReadSetting(setting::LastDir, nullptr, nullptr, text));
  EXPECT_STREQ(text, "kept");
}

}  // namespace
