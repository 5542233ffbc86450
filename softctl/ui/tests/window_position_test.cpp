// The status window's stored place in the registry.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/temp_folder.h"
#include "softctl/ui/window_position.h"

namespace {

using platform::RegHive;
using platform::RegValueData;
using tvlink::WindowCoordinate;

// Checks that window coordinates survive a round trip through a registry kept in a temporary
// folder, and that unusable values load as missing. SetUp installs the fixture's own store for the
// functions under test, and TearDown takes it out before the store is destroyed. The folder is
// declared ahead of the store, which needs its path and so must also go first.
class WindowPositionTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetRegistry(&registry_); }
  void TearDown() override { platform::SetRegistry(nullptr); }

  // Writes past store_window_position, so that a case can choose the value's type as well as its
  // number.
  void StoreRaw(const char* name, const RegValueData& data) {
    ASSERT_EQ(registry_.SetValue(RegHive::CurrentUser, tvlink::kWindowPositionKey, name, data),
              platform::RegResult::Ok);
  }

  torvik_test::TempFolder folder_{"tvlink-window-position"};
  platform::RegistryStore registry_{folder_.path().string()};
};

TEST_F(WindowPositionTest, StoredValuesReadBackUnderTheirNames) {
  ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kLeft, -20));
  ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kTop, 2000));
  EXPECT_EQ(tvlink::load_window_position(WindowCoordinate::kLeft), -20);
  EXPECT_EQ(tvlink::load_window_position(WindowCoordinate::kTop), 2000);
  RegValueData data;
  ASSERT_EQ(registry_.QueryValue(RegHive::CurrentUser, "Software\\Vantra\\Torvik", "TVLINKLeft", data),
            platform::RegResult::Ok);
  // A negative coordinate is kept as its 32-bit two's complement: -20 becomes 2^32 - 20, which is
  // 0xFFFFFFEC.
  EXPECT_EQ(data, RegValueData::Dword(0xFFFFFFECu));
}

// The accepted range runs from -20 to 2000 with both ends included, so -21 and 2001 are the
// nearest values refused.
TEST_F(WindowPositionTest, MissingOutOfRangeAndNonNumbersCountAsMissing) {
  EXPECT_EQ(tvlink::load_window_position(WindowCoordinate::kLeft), std::nullopt) << "no key";
  const struct {
    RegValueData data;
    std::optional<int32_t> loaded;
  } cases[] = {
      {RegValueData::Dword(2500), std::nullopt},
      {RegValueData::Dword(2001), std::nullopt},
      {RegValueData::Dword(static_cast<uint32_t>(-21)), std::nullopt},
      {RegValueData::Dword(static_cast<uint32_t>(-20)), -20},
      {RegValueData::Dword(0), 0},
      {RegValueData::String("300"), std::nullopt},
      {RegValueData::Binary("\x01\x00"), std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same value, so a refused one cannot fall back on the number stored
    // before it.
    StoreRaw("TVLINKTop", c.data);
    EXPECT_EQ(tvlink::load_window_position(WindowCoordinate::kTop), c.loaded) << c.data.bytes.size();
  }
}

}  // namespace
