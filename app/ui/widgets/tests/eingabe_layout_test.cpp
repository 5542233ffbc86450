// Where the on-screen keypad and keyboard put their controls for a dialog size.
#include <gtest/gtest.h>

#include <string>

#include "ui/widgets/eingabe_layout.h"

// Checks the positions and sizes the layout functions compute, with no window or application
// needed. Find and PlaceOf look keys up by name; a missing key yields a rectangle of -1s, so the
// comparison fails instead of reading a null pointer. PrintTo stands outside the unnamed
// namespace, beside TRect, where googletest finds it and prints rectangles readably on failure.
void PrintTo(const TRect& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ") " << rect.width << " x " << rect.height;
}

namespace {

// The pointer leads into the layout's button list, so it is valid only while that layout lives.
// PlaceOf returns a copy and may be used on a temporary.
const TKeyButton* Find(const TEingabeLayout& layout, const std::string& name) {
  for (const TKeyButton& button : layout.buttons) {
    if (button.name == name) return &button;
  }
  return nullptr;
}

TRect PlaceOf(const TEingabeLayout& layout, const std::string& name) {
  const TKeyButton* button = Find(layout, name);
  return button != nullptr ? button->place : TRect{-1, -1, -1, -1};
}

TEST(EingabeLayoutTest, KeypadOfTheDefaultGeometry) {
  // Keys repeat every 60 pixels across and 54 down, so a 59 x 52 key leaves gaps of 1 and 2.
  const TEingabeLayout pad = KeypadLayout({250, 300}, true, true);
  EXPECT_EQ(pad.fontSize, 10);
  EXPECT_EQ(PlaceOf(pad, "B7"), (TRect{3, 59, 59, 52}));
  EXPECT_EQ(PlaceOf(pad, "B1"), (TRect{3, 167, 59, 52}));
  EXPECT_EQ(PlaceOf(pad, "B0"), (TRect{63, 221, 59, 52}));
  EXPECT_EQ(PlaceOf(pad, "BExit"), (TRect{183, 221, 59, 52}));
  EXPECT_EQ(PlaceOf(pad, "BAbort"), (TRect{183, 167, 59, 52}));
  EXPECT_EQ(PlaceOf(pad, "BPkt"), (TRect{3, 221, 59, 52}));
  EXPECT_EQ(PlaceOf(pad, "BVz"), (TRect{123, 221, 59, 52}));
  // The field spans three keys and the two gaps between them, 179 pixels.
  EXPECT_EQ(pad.field, (TRect{3, 5, 3 * 59 + 2, 52}));
}

TEST(EingabeLayoutTest, KeypadLeavesOutPointAndSign) {
  const TEingabeLayout pad = KeypadLayout({250, 300}, false, false);
  EXPECT_EQ(Find(pad, "BPkt"), nullptr);
  EXPECT_EQ(Find(pad, "BVz"), nullptr);
  // Ten digits, Abort and Enter.
  EXPECT_EQ(pad.buttons.size(), 12u);
}

TEST(EingabeLayoutTest, KeyboardOfTheTextGeometry) {
  const TEingabeLayout keys = KeyboardLayout({750, 400});
  EXPECT_EQ(keys.fontSize, 13);
  EXPECT_EQ(PlaceOf(keys, "BChar0"), (TRect{62, 62, 56, 53}));   // "1"
  EXPECT_EQ(PlaceOf(keys, "BChar10"), (TRect{76, 118, 56, 53}));  // "Q", a quarter key further right
  // Nine steps of 58 along the last row, plus three quarter-key shifts: 43.5 cut to 43.
  EXPECT_EQ(PlaceOf(keys, "BChar39"), (TRect{62 + 9 * 58 + 43, 230, 56, 53}));  // "-"
  EXPECT_EQ(PlaceOf(keys, "BSpace"), (TRect{236, 286, 280, 53}));
  EXPECT_EQ(PlaceOf(keys, "BExit"), (TRect{656, 118, 70, 53}));
  EXPECT_EQ(PlaceOf(keys, "BAbort"), (TRect{4, 62, 56, 53}));
  EXPECT_EQ(PlaceOf(keys, "BBS"), (TRect{642, 62, 56, 53}));
  EXPECT_EQ(PlaceOf(keys, "BCaps"), (TRect{4, 118, 70, 53}));
  EXPECT_EQ(keys.field, (TRect{178, 6, 290, 53}));
  std::string characters;
  for (int32_t index = 0; index < 40; ++index) characters += Find(keys, "BChar" + std::to_string(index))->character;
  // Ten keys a row: index 10 is "Q", 29 "#", 39 "-".
  EXPECT_EQ(characters, "1234567890QWERTZUIOPASDFGHJKL#YXCVBNM,.-");
}

TEST(EingabeLayoutTest, DialogAtMostTheScreenAndCentred) {
  // Only the size counts: 2000 is cut to 1024, 400 fits, and the position 100, 200 gives way to
  // centring, (768 - 400) / 2 = 184.
  const TScreenSize outer = EingabeSize({100, 200, 2000, 400}, {1024, 768});
  EXPECT_EQ(outer.width, 1024);
  EXPECT_EQ(outer.height, 400);
  EXPECT_EQ(CentredOnScreen(outer, {1024, 768}), (TRect{0, 184, 1024, 400}));
  // Every size follows from the 1024 pixels.
  EXPECT_EQ(PlaceOf(KeyboardLayout(outer), "BChar0").width, 76);
}

}  // namespace
