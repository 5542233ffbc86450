// A floating window's place beside the main window: where it wants to be
// when that leaves the main window free, else right of it, left of it, or at
// the screen's edge; the program's own windows also keep the other windows
// shown and the main window's bars free.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// A stored place is used only where the whole window lies on a screen
// there: the places of a session on a larger screen, of a second screen that
// is gone, or across two screens are passed over.
TEST(WindowPlacementTest, AStoredPlaceOnlyWhereTheWholeWindowLiesOnAScreen) {
  const QSize status(234, 484);
  const std::vector<QRect> laptop{QRect(0, 0, 1280, 800)};
  const std::vector<QRect> twoScreens{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
  struct Case {
    const char* name;
    std::optional<QPoint> stored;
    std::vector<QRect> screens;
    std::optional<QPoint> used;
  } const cases[] = {
      {"nothing stored", std::nullopt, laptop, std::nullopt},
      {"on the screen", QPoint(1000, 100), laptop, QPoint(1000, 100)},
      {"at its lower right corner", QPoint(1280 - 234, 800 - 484), laptop, QPoint(1280 - 234, 800 - 484)},
      {"one pixel past its right edge", QPoint(1280 - 233, 0), laptop, std::nullopt},
      {"one pixel past its bottom", QPoint(0, 800 - 483), laptop, std::nullopt},
      {"a session on 1600 x 1000", QPoint(1188, 0), laptop, std::nullopt},
      {"left of the screen", QPoint(-20, 0), laptop, std::nullopt},
      {"above the screen", QPoint(0, -1), laptop, std::nullopt},
      {"on the second screen", QPoint(1700, 100), twoScreens, QPoint(1700, 100)},
      {"the second screen gone", QPoint(1700, 100), {QRect(0, 0, 1600, 1000)}, std::nullopt},
      {"across the two screens", QPoint(1500, 100), twoScreens, std::nullopt},
      {"no screen at all", QPoint(0, 0), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::StoredPlaceOnScreen(c.stored, status, c.screens), c.used);
    if (c.stored) {
      EXPECT_EQ(platform::LiesOnAScreen(QRect(*c.stored, status), c.screens), c.used.has_value());
    }
  }
}

}  // namespace
