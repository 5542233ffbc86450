// The coordinate-system component on a recording canvas: its mapping, the
// setters that refuse, the grid, the labels and the line primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/preview/koordinaten.h"
#include "ui/preview/recording_canvas.h"

namespace {

class KoordinatenTest : public ::testing::Test {
 protected:
  // A component as created (250 x 250, -10..10) that has been painted once.
  KoordinatenTest() { koordinaten_.Paint(); }

  std::vector<std::string> LabelTexts() const {
    std::vector<std::string> texts;
    for (const TCanvasCall& call : canvas_.Calls(TCanvasOp::Text)) texts.push_back(call.text);
    return texts;
  }
  std::vector<TCanvasCall> TextsAligned(TTextAlign align) const {
    std::vector<TCanvasCall> found;
    for (const TCanvasCall& call : canvas_.Calls(TCanvasOp::Text)) {
      if (call.align == align) found.push_back(call);
    }
    return found;
  }

  TRecordingCanvas canvas_{8};
  TKoordinaten koordinaten_{canvas_};
};

TEST_F(KoordinatenTest, MapsLogicalUnitsInsideTheMarginsOfTheFont) {
  // Margins: 2 x 8 pixels left and right, 11 (the font's height) top and bottom.
  EXPECT_DOUBLE_EQ(koordinaten_.SfX(), (250.0 - 32.0) / 20.0);
  EXPECT_DOUBLE_EQ(koordinaten_.SfX(), 10.9);
  EXPECT_EQ(koordinaten_.PhysX(0.0), 125);
  EXPECT_EQ(koordinaten_.PhysX(-10.0), 16);
  EXPECT_DOUBLE_EQ(koordinaten_.SfY(), (250.0 - 22.0) / 20.0);
  EXPECT_EQ(koordinaten_.PhysY(0.0), 250 - 114 - 11);
  EXPECT_EQ(koordinaten_.PhysY(10.0), 11);
  EXPECT_NEAR(koordinaten_.LogX(125), 0.0, 1e-9);
  EXPECT_NEAR(koordinaten_.LogY(11), 10.0, 1e-9);
  // Far outside any bitmap the pixels saturate instead of overflowing.
  EXPECT_GT(koordinaten_.PhysX(1e30), 100000000);
  EXPECT_LT(koordinaten_.PhysX(-1e30), -100000000);
}

TEST_F(KoordinatenTest, SettersRefuseLimitsThatWouldMeetOrCross) {
  struct TCase {
    const char* name;
    void (*apply)(TKoordinaten&);
  };
  const TCase cases[] = {
      {"SetMinX at MaxX", [](TKoordinaten& k) { k.SetMinX(10.0F); }},
      {"SetMinX above MaxX", [](TKoordinaten& k) { k.SetMinX(11.0F); }},
      {"SetMaxX at MinX", [](TKoordinaten& k) { k.SetMaxX(-10.0F); }},
      {"SetMinY at MaxY", [](TKoordinaten& k) { k.SetMinY(10.0F); }},
      {"SetMaxY below MinY", [](TKoordinaten& k) { k.SetMaxY(-20.0F); }},
      {"SetValues with MinY at MaxY", [](TKoordinaten& k) { k.SetValues(0, 5, 3, 3, 1, 1); }},
      {"SetValues with MinX above MaxX", [](TKoordinaten& k) { k.SetValues(6, 5, 0, 3, 1, 1); }},
      {"SetValues with a step of 0", [](TKoordinaten& k) { k.SetValues(0, 5, 0, 3, 0, 1); }},
      {"SetScalX of 0", [](TKoordinaten& k) { k.SetScalX(0.0F); }},
      {"SetScalY below 0", [](TKoordinaten& k) { k.SetScalY(-1.0F); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingCanvas canvas(8);
    TKoordinaten k(canvas);
    k.Paint();
    c.apply(k);
    EXPECT_EQ(k.MinX(), -10.0F);
    EXPECT_EQ(k.MaxX(), 10.0F);
    EXPECT_EQ(k.MinY(), -10.0F);
    EXPECT_EQ(k.MaxY(), 10.0F);
    EXPECT_EQ(k.ScalX(), 1.0F);
    EXPECT_EQ(k.ScalY(), 1.0F);
    EXPECT_DOUBLE_EQ(k.SfX(), 10.9);
    EXPECT_TRUE(canvas.Calls(TCanvasOp::Fill).empty());
  }
}

TEST_F(KoordinatenTest, AcceptedLimitRecomputesTheScaleAndRedraws) {
  koordinaten_.SetMinX(0.0F);
  EXPECT_DOUBLE_EQ(koordinaten_.SfX(), 218.0 / 10.0);
  EXPECT_EQ(canvas_.Calls(TCanvasOp::Fill).size(), 1U);
  koordinaten_.SetMinX(0.0F);  // the same value again draws nothing
  EXPECT_EQ(canvas_.Calls(TCanvasOp::Fill).size(), 1U);
}

TEST_F(KoordinatenTest, DotGridLeavesOutThePointsOnTheAxes) {
  koordinaten_.Redraw();
  // 41 half steps per axis from -10 to 10; those on x = 0 or y = 0 are left out.
  const auto pixels = canvas_.Calls(TCanvasOp::Pixel);
  EXPECT_EQ(pixels.size(), 40U * 40U);
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](const TCanvasCall& c) { return c.color == kSilver; }));
  const int32_t axisX = koordinaten_.PhysX(0.0);
  EXPECT_TRUE(std::none_of(pixels.begin(), pixels.end(), [&](const TCanvasCall& c) { return c.box.left == axisX; }));
  // The drawing area is clipped to the margins.
  const auto clips = canvas_.Calls(TCanvasOp::Clip);
  ASSERT_EQ(clips.size(), 1U);
  EXPECT_EQ(clips[0].box, (TPixelRect{16, 11, 234, 239}));
}

TEST_F(KoordinatenTest, LabelsLeaveOutZeroOnBothAxes) {
  koordinaten_.Redraw();
  const auto xLabels = TextsAligned(TTextAlign::CentreTop);
  const auto yLabels = TextsAligned(TTextAlign::RightTop);
  ASSERT_EQ(xLabels.size(), 20U);
  ASSERT_EQ(yLabels.size(), 20U);
  for (const auto* labels : {&xLabels, &yLabels}) {
    EXPECT_TRUE(std::none_of(labels->begin(), labels->end(), [](const TCanvasCall& c) { return c.text == "0"; }));
  }
  EXPECT_EQ(xLabels.front().text, "-10");
  EXPECT_EQ(xLabels.front().box.left, koordinaten_.PhysX(-10.0));
  EXPECT_EQ(yLabels.back().text, "10");
  // The axis names: x right of the last tick above the axis, y beside the top of the Y axis.
  const auto names = LabelTexts();
  EXPECT_NE(std::find(names.begin(), names.end(), "x"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "y"), names.end());
}

TEST_F(KoordinatenTest, AValueThatRoundingKeepsOffZeroIsLabelledBesideTheYAxisOnX) {
  // The second step lies 0.0000005 above 0: on X its label moves 2.5
  // characters left, on Y it gets none; both keep their ticks.
  koordinaten_.SetValues(-0.9999995F, 19.5F, -0.9999995F, 19.5F, 1.0F, 1.0F);
  const float nearZero = -0.9999995F + 1.0F;
  ASSERT_NE(nearZero, 0.0F);
  const auto xLabels = TextsAligned(TTextAlign::CentreTop);
  const int32_t px = koordinaten_.PhysX(nearZero);
  EXPECT_TRUE(std::any_of(xLabels.begin(), xLabels.end(),
                          [&](const TCanvasCall& c) { return c.box.left == px - 20 && c.text == "0"; }));
  const auto yLabels = TextsAligned(TTextAlign::RightTop);
  EXPECT_EQ(yLabels.size(), 20U);  // 21 steps: the near-zero one has none
  const int32_t py = koordinaten_.PhysY(nearZero) - 5;
  EXPECT_TRUE(std::none_of(yLabels.begin(), yLabels.end(), [&](const TCanvasCall& c) { return c.box.top == py; }));
}

// Every label and axis name lies whole inside the bitmap, also where the
// axes run close to the bottom and left edges and the labels are long.
TEST_F(KoordinatenTest, LabelsFitInsideTheComponent) {
  struct {
    float minX, maxX, minY, maxY, scal;
    int32_t width, height;
  } const cases[] = {
      {-1.0F, 200.0F, -1.0F, 200.0F, 20.0F, 250, 250},
      {-1000.0F, 1000.0F, -0.5F, 400.0F, 200.0F, 400, 300},
      {0.0F, 400.0F, -2.0F, 250.0F, 50.0F, 640, 200},
      {-20000.0F, 0.0F, -20000.0F, 0.0F, 5000.0F, 300, 200},
      {-200.0F, 200.0F, -150.0F, 150.0F, 50.0F, 200, 150},
  };
  for (const bool keepAspect : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.minX) + ".." + std::to_string(c.maxX) + " on " + std::to_string(c.width) + " x " +
                   std::to_string(c.height) + (keepAspect ? ", one scale" : ""));
      TRecordingCanvas canvas(8);
      TKoordinaten k(canvas);
      k.Paint();
      k.SetKeepAspect(keepAspect);
      k.SetBounds(0, 0, c.width, c.height);
      canvas.Clear();
      k.SetValues(c.minX, c.maxX, c.minY, c.maxY, c.scal, c.scal);
      const auto texts = canvas.Calls(TCanvasOp::Text);
      ASSERT_FALSE(texts.empty());
      for (const TCanvasCall& text : texts) {
        const int32_t w = static_cast<int32_t>(text.text.size()) * 8;
        const int32_t h = 11;
        int32_t left = text.box.left;
        int32_t top = text.box.top;
        if (text.align == TTextAlign::CentreTop) left -= w / 2;
        if (text.align == TTextAlign::RightTop || text.align == TTextAlign::RightBottom) left -= w;
        if (text.align == TTextAlign::RightBottom) top -= h;
        EXPECT_GE(left, 0) << text.text;
        EXPECT_LE(left + w, c.width) << text.text;
        EXPECT_GE(top, 0) << text.text;
        EXPECT_LE(top + h, c.height) << text.text;
      }
    }
  }
}

// With one scale, X and Y share the smaller scale and the grid runs on to
// the edges of the drawing area; without it each axis fills its own.
TEST_F(KoordinatenTest, KeepAspectGivesOneScaleForBothAxes) {
  koordinaten_.SetBounds(0, 0, 400, 250);
  koordinaten_.SetValues(0.0F, 10.0F, 0.0F, 10.0F, 1.0F, 1.0F);
  canvas_.Clear();
  EXPECT_DOUBLE_EQ(koordinaten_.SfX(), (400.0 - 32.0) / 10.0);
  EXPECT_DOUBLE_EQ(koordinaten_.SfY(), (250.0 - 22.0) / 10.0);
  koordinaten_.SetKeepAspect(true);
  EXPECT_DOUBLE_EQ(koordinaten_.SfX(), (250.0 - 22.0) / 10.0);
  EXPECT_DOUBLE_EQ(koordinaten_.SfY(), koordinaten_.SfX());
  EXPECT_EQ(koordinaten_.PhysX(10.0) - koordinaten_.PhysX(0.0), koordinaten_.PhysY(0.0) - koordinaten_.PhysY(10.0));
  // The X labels go on past 10 up to the right edge of the drawing area.
  const auto labels = canvas_.Calls(TCanvasOp::Text);
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const TCanvasCall& c) { return c.text == "15.0"; }));
  EXPECT_LE(koordinaten_.PhysX(16.0), 400 - 16);
  // The mouse maps back through the same scale.
  EXPECT_NEAR(koordinaten_.LogX(koordinaten_.PhysX(7.0)), 7.0, 0.05);
  EXPECT_NEAR(koordinaten_.LogY(koordinaten_.PhysY(7.0)), 7.0, 0.05);
  // A resize keeps the one scale.
  koordinaten_.SetBounds(0, 0, 200, 500);
  EXPECT_DOUBLE_EQ(koordinaten_.SfX(), (200.0 - 32.0) / 10.0);
  EXPECT_DOUBLE_EQ(koordinaten_.SfY(), koordinaten_.SfX());
}

TEST_F(KoordinatenTest, LabelFormatFollowsTheRangeOfEachAxis) {
  struct TCase {
    float max;
    const char* format;
  };
  // From 0 to max; the format starts as "keep".
  const TCase cases[] = {{60, "%.0f"}, {20, "%.0f"}, {5, "%.1f"}, {0.5F, "%.2f"}, {0.1F, "keep"}};
  for (const TCase& c : cases) {
    TRecordingCanvas canvas(8);
    TKoordinaten k(canvas);
    k.SetValues(0.0F, c.max, 0.0F, 1.0F, 1.0F, 1.0F);
    std::string format = "keep";
    k.GetFltFormat(format, TAxis::X);
    EXPECT_EQ(format, c.format) << c.max;
  }
}

TEST_F(KoordinatenTest, AutoPaintOffStoresValuesAndDrawsNothingUntilSwitchedOn) {
  koordinaten_.SetAutoPaint(false);
  koordinaten_.SetValues(0, 100, 0, 50, 10, 10);
  koordinaten_.SetGitterStyle(gsLinie);
  koordinaten_.SetXName("X [mm]");
  EXPECT_EQ(koordinaten_.MaxX(), 100.0F);
  EXPECT_EQ(koordinaten_.GitterStyle(), gsLinie);
  EXPECT_TRUE(canvas_.Calls(TCanvasOp::Fill).empty());
  koordinaten_.SetAutoPaint(true);
  koordinaten_.Redraw();
  EXPECT_EQ(canvas_.Calls(TCanvasOp::Fill).size(), 1U);
  EXPECT_EQ(canvas_.Calls(TCanvasOp::Pixel).size(), 0U);  // lines, not dots
}

TEST_F(KoordinatenTest, LinePrimitivesDrawNothingWithinOnePixelAndCutFarLines) {
  koordinaten_.Redraw();
  canvas_.Clear();
  koordinaten_.MoveTo(1.0, 1.0);
  koordinaten_.LineTo(1.001, 1.001);  // the same pixel
  koordinaten_.LineTo(5.0, 1.001);    // from the pen position, which moved
  koordinaten_.Line(-1e12, 0.0, 1e12, 0.0);
  koordinaten_.Polygon(std::vector<TLogPoint>{{0, 0}, {5, 5}, {5, 0}});
  koordinaten_.FlushLines();
  const auto lines = canvas_.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].box, (TPixelRect{koordinaten_.PhysX(1.001), koordinaten_.PhysY(1.001), koordinaten_.PhysX(5.0),
                                      koordinaten_.PhysY(1.001)}));
  // Cut in floating point before it became pixels: still level, still across the bitmap.
  EXPECT_EQ(lines[1].box.top, koordinaten_.PhysY(0.0));
  EXPECT_EQ(lines[1].box.bottom, koordinaten_.PhysY(0.0));
  EXPECT_LT(lines[1].box.left, 0);
  EXPECT_GT(lines[1].box.right, 250);
  EXPECT_LT(std::abs(lines[1].box.right), 1000);
}

TEST_F(KoordinatenTest, CircleAndRectangleSpanTheirLogicalCorners) {
  koordinaten_.Circle(0.0, 0.0, 2.0);
  koordinaten_.Rectangle(5.0, 5.0, -5.0, -5.0);
  koordinaten_.TextOutA(0.0, 0.0, "Text", TTextAlign::LeftTop);
  const auto ellipses = canvas_.Calls(TCanvasOp::Ellipse);
  ASSERT_EQ(ellipses.size(), 1U);
  EXPECT_EQ(ellipses[0].box, (TPixelRect{koordinaten_.PhysX(-2), koordinaten_.PhysY(2), koordinaten_.PhysX(2),
                                         koordinaten_.PhysY(-2)}));
  const auto rectangles = canvas_.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(rectangles.size(), 1U);
  EXPECT_EQ(rectangles[0].box.left, koordinaten_.PhysX(-5));
  EXPECT_EQ(rectangles[0].box.top, koordinaten_.PhysY(5));
  // Text is drawn without a background, then the pen comes back.
  const auto texts = canvas_.Calls(TCanvasOp::Text);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0].brush.style, TBrushStyle::Clear);
}

}  // namespace
