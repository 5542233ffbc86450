// A floating window's place beside the main window: where it wants to be
// when that leaves the main window free, else right of it, left of it, or at
// the screen's edge; the program's own windows also keep the other windows
// shown and the main window's bars free.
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

// The position window (234 x 353) against the main window of the default
// run (1180 x 720 at the corner, its menu and tool bars 110 high) and the
// controller's status window (234 x 484), which opened first where the
// same screen put it.
TEST(WindowPlacementTest, AFloatingWindowKeepsTheOtherWindowsAndTheMainWindowsBarsFree) {
  const QSize own(234, 353);
  const QRect main(0, 0, 1180, 720);
  const QRect bars(0, 0, 1180, 110);
  struct Case {
    const char* name;
    QRect screen;
    QPoint wanted;
    std::vector<QRect> others;
    QPoint place;
  } const cases[] = {
      {"1280 x 800: over the working area, left of the status window", QRect(0, 0, 1280, 800), {1, 100},
       {QRect(1046, 0, 234, 484)}, {804, 118}},
      {"1600 x 900: below the status window", QRect(0, 0, 1600, 900), {1, 100}, {QRect(1188, 0, 234, 484)},
       {1188, 492}},
      {"1920 x 1080: right of the status window", QRect(0, 0, 1920, 1080), {1, 100}, {QRect(1188, 0, 234, 484)},
       {1430, 0}},
      {"its stored place, free", QRect(0, 0, 1920, 1080), {1600, 500}, {QRect(1188, 0, 234, 484)}, {1600, 500}},
      {"its stored place over the status window", QRect(0, 0, 1920, 1080), {1200, 100}, {QRect(1188, 0, 234, 484)},
       {1430, 0}},
      {"no other window: right of the main window", QRect(0, 0, 1920, 1080), {1, 100}, {}, {1188, 0}},
      {"1280 x 800 without the status window: the right edge below the bars", QRect(0, 0, 1280, 800), {1, 100}, {},
       {1046, 118}},
  };
  // A main window moved to the right: left of it, past the window there.
  const QRect movedMain(700, 0, 1180, 720);
  const platform::WindowNeighbours moved{movedMain, QRect(700, 0, 1180, 110), {QRect(458, 0, 234, 484)}};
  EXPECT_EQ(platform::PlaceFloatingWindow({900, 100}, own, moved, QRect(0, 0, 1920, 1080)), QPoint(216, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::WindowNeighbours around{main, bars, c.others};
    const QPoint place = platform::PlaceFloatingWindow(c.wanted, own, around, c.screen);
    EXPECT_EQ(place, c.place);
    const QRect placed(place, own);
    EXPECT_TRUE(c.screen.contains(placed));
    EXPECT_FALSE(placed.intersects(bars));
    for (const QRect& other : c.others) EXPECT_FALSE(placed.intersects(other));
  }
}

}  // namespace
