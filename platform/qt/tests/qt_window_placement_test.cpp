// A floating window's place beside the main window: where it wants to be
// when that leaves the main window free, else right of it, left of it, or at
// the screen's edge.
#include <gtest/gtest.h>

#include "platform/qt_window_placement.h"

namespace {

TEST(WindowPlacementTest, BesideTheMainWindowWhereItFits) {
  const QRect screen(0, 0, 1000, 800);
  const QSize own(240, 500);
  struct Case {
    QPoint wanted;
    QRect main;
    QPoint place;
  } const cases[] = {
      {{1, 1}, QRect(), {1, 1}},                          // no main window
      {{700, 50}, QRect(0, 0, 600, 400), {700, 50}},      // clear of it
      {{1, 1}, QRect(0, 0, 600, 400), {608, 0}},          // right of it
      {{450, 150}, QRect(400, 100, 600, 400), {152, 100}},  // left of it
      {{1, 1}, QRect(0, 0, 1000, 800), {760, 0}},         // full screen: the right edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PlaceClearOfMainWindow(c.wanted, own, c.main, screen), c.place) << c.main.width();
  }
}

}  // namespace
