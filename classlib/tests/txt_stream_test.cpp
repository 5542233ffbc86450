// Tests of the text streams' format state: initial state and setf groups.
#include <bvc/txt_stream.h>

#include <gtest/gtest.h>

namespace BVC {
namespace {

TEST(BvcTxtStream, ConstructorFlagsBecomeTheWholeState) {
  const TxtStream zero(0);
  EXPECT_EQ(zero.flags(), 0u);
  EXPECT_EQ(zero.flagByte(), 0);
  EXPECT_EQ(zero.precision(), -1);
  EXPECT_EQ(zero.width(), 0);
  EXPECT_EQ(zero.fill(), ' ');
  const TxtStream hex(TxtStream::kHex | TxtStream::kShowBase | TxtStream::kAdjustLeft);
  EXPECT_EQ(hex.flags(), TxtStream::kHex | TxtStream::kAdjustLeft);
  EXPECT_EQ(hex.flagByte(), TxtStream::kByteShowBase);
}

TEST(BvcTxtStream, SetfReplacesGroupsAndCopiesByteFlags) {
  TxtStream s(TxtStream::kAdjustRight | TxtStream::kSkipWhite);
  // A masked-out group member is kept unless the new value touches the group.
  s.setf(TxtStream::kAdjustLeft, TxtStream::kAdjustLeft);
  EXPECT_EQ(s.flags(), TxtStream::kAdjustLeft | TxtStream::kSkipWhite);
  s.setf(TxtStream::kFixed, TxtStream::kNotationGroup);
  EXPECT_EQ(s.flags() & TxtStream::kNotationGroup, TxtStream::kFixed);
  s.setf(TxtStream::kScientific, TxtStream::kNotationGroup);
  EXPECT_EQ(s.flags() & TxtStream::kNotationGroup, TxtStream::kScientific);
  // Byte flags follow only where the mask covers them.
  s.setf(TxtStream::kUpperCase | TxtStream::kShowPlus, TxtStream::kUpperCase);
  EXPECT_EQ(s.flagByte(), TxtStream::kByteUpperCase);
  s.setf(TxtStream::kShowPlus, TxtStream::kShowPlus | TxtStream::kUpperCase);
  EXPECT_EQ(s.flagByte(), TxtStream::kByteShowPlus);
  EXPECT_EQ(s.flags() & (TxtStream::kShowPlus | TxtStream::kUpperCase), 0u);
  EXPECT_EQ(s.setf(0, TxtStream::kSkipWhite) & TxtStream::kSkipWhite, 0u);
}

}  // namespace
}  // namespace BVC
