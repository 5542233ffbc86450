// The places of the on-screen keypad's and keyboard's controls.
#include "ui/widgets/eingabe_layout.h"

#include <algorithm>

namespace {

// One unit of width and of height, single precision as the dialogs were
// designed; a size is the exact product truncated toward zero.
struct TUnits {
  float wu;
  float hu;
  // The product is formed in double because float could round it up to the next whole number. At
  // width 1024, wu is the float just below 1.28, so W(100) gives 127, where a float product would
  // give 128.
  int32_t W(int32_t n) const { return static_cast<int32_t>(static_cast<double>(wu) * n); }
  int32_t H(int32_t n) const { return static_cast<int32_t>(static_cast<double>(hu) * n); }
};

// An outer size of 800 x 600 gives 1.0 for both units, so the numbers in the layouts below are
// pixels at that size.
TUnits UnitsOf(TScreenSize outer) {
  return {static_cast<float>(outer.width * 0.00125), static_cast<float>(outer.height) / 600.0f};
}

// Four rows of ten keys, read left to right. The position in this string decides both the place of
// a key and its object name, so the first Q is BChar10.
constexpr char kKeyboardCharacters[] = "1234567890QWERTZUIOPASDFGHJKL#YXCVBNM,.-";

}  // namespace

TScreenSize EingabeSize(const TEingabeGeometry& geometry, TScreenSize screen) {
  return {std::min<int32_t>(geometry.width, screen.width), std::min<int32_t>(geometry.height, screen.height)};
}

// An odd remainder is halved downwards, so the spare pixel falls on the right or at the bottom:
// 201 free pixels leave 100 on the left.
TRect CentredOnScreen(TScreenSize size, TScreenSize screen) {
  return {(screen.width - size.width) / 2, (screen.height - size.height) / 2, size.width, size.height};
}

// The sizes are truncated once and then multiplied, which keeps all columns and gaps equal. At 800
// x 600 the cells repeat every 195 across and 110 down, so Enter in row 4, column 3 sits at 595,
// 450.
TEingabeLayout KeypadLayout(TScreenSize outer, bool point, bool sign) {
  const TUnits u = UnitsOf(outer);
  const int32_t topMargin = u.H(10);
  const int32_t rowGap = u.H(5);
  const int32_t leftMargin = u.W(10);
  const int32_t columnGap = u.W(5);
  const int32_t height = u.H(105);
  const int32_t width = u.W(190);
  auto cell = [&](int32_t row, int32_t column) {
    return TRect{column * (width + columnGap) + leftMargin, row * (height + rowGap) + topMargin, width, height};
  };

  TEingabeLayout layout;
  layout.fontSize = u.H(20);
  layout.field = cell(0, 0);
  // The field spans columns 0 to 2 with the two gaps between them, 580 wide at 800 x 600, and ends
  // flush with column 2.
  layout.field.width = 3 * width + 2 * columnGap;
  // Rows 1..3 hold 7 8 9, 4 5 6, 1 2 3; row 4 holds 0 in the middle.
  for (int32_t digit = 0; digit <= 9; ++digit) {
    // Digit 7 gives 3 - 6 / 3 = row 1 and 6 % 3 = column 0; digit 3 gives row 3, column 2. Zero is
    // handled apart because it does not fit the formula.
    const int32_t row = digit == 0 ? 4 : 3 - (digit - 1) / 3;
    const int32_t column = digit == 0 ? 1 : (digit - 1) % 3;
    const char character = static_cast<char>('0' + digit);
    layout.buttons.push_back({std::string("B") + character, std::string(1, character), cell(row, column),
                              TKeyAction::Character, character});
  }
  // Point and sign take the cells left and right of 0. Without them the cells stay empty and no
  // other button moves.
  if (point) layout.buttons.push_back({"BPkt", ".", cell(4, 0), TKeyAction::Character, '.'});
  if (sign) layout.buttons.push_back({"BVz", "+/-", cell(4, 2), TKeyAction::Sign, 0});
  layout.buttons.push_back({"BAbort", "Abort", cell(3, 3), TKeyAction::Abort, 0});
  layout.buttons.push_back({"BExit", "Enter", cell(4, 3), TKeyAction::Enter, 0});
  return layout;
}

TEingabeLayout KeyboardLayout(TScreenSize outer) {
  const TUnits u = UnitsOf(outer);
  const int32_t topMargin = u.H(10);
  const int32_t rowGap = u.H(5);
  const int32_t leftMargin = u.W(5);
  const int32_t columnGap = u.W(3);
  const int32_t height = u.H(80);
  const int32_t width = u.W(60);
  const int32_t pitch = width + columnGap;
  auto rowTop = [&](int32_t row) { return row * (height + rowGap) + topMargin; };

  TEingabeLayout layout;
  layout.fontSize = u.H(20);
  layout.field = {3 * pitch + leftMargin, rowTop(0), 5 * pitch, height};
  // Column 0 of the characters starts one pitch in, leaving room for Abort and Caps on the left.
  // With a pitch of 63 the rows shift by 0, 15, 31 and 47; multiplying before dividing keeps
  // rounding errors from adding up.
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = 0; column < 10; ++column) {
      const int32_t index = row * 10 + column;
      const char character = kKeyboardCharacters[index];
      // Each row sits a quarter key further right than the one above.
      const TRect place{(column + 1) * pitch + leftMargin + (row * pitch) / 4, rowTop(row + 1), width, height};
      layout.buttons.push_back(
          {"BChar" + std::to_string(index), std::string(1, character), place, TKeyAction::Character, character});
    }
  }
  layout.buttons.push_back({"BAbort", "Abort", {leftMargin, rowTop(1), width, height}, TKeyAction::Abort, 0});
  layout.buttons.push_back({"BBS", "<-", {11 * pitch + leftMargin, rowTop(1), width, height}, TKeyAction::Clear, 0});
  // Caps is a quarter key wider because its row of letters starts a quarter pitch later. At 800 x
  // 600 it ends at 80 and the A key starts at 83.
  layout.buttons.push_back({"BCaps", "Caps", {leftMargin, rowTop(2), width + width / 4, height}, TKeyAction::Caps, 0});
  // Enter follows the same shift to the right, from 713 to 788 at 800 x 600, just after the # key
  // that ends at 710.
  layout.buttons.push_back(
      {"BExit", "Enter", {11 * pitch + leftMargin + pitch / 4, rowTop(2), (5 * width) / 4, height}, TKeyAction::Enter, 0});
  // Row 5 lies below the four character rows, so the space bar shares it with no other key.
  layout.buttons.push_back(
      {"BSpace", "Space", {4 * pitch + leftMargin, rowTop(5), 5 * width, height}, TKeyAction::Character, ' '});
  return layout;
}
