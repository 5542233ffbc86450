// The preview in Qt: the QImage canvas (copy and XOR lines, pixels inside the
// clip) and the widget "Koordinaten" (its bitmap follows its size, the tool
// panels of its window take their colours, its mouse events reach the preview).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

#include <memory>

#include "core/base/param_table.h"
#include "core/program/program_flags.h"
#include "ui/preview/preview_widget.h"
#include "ui/preview/qt_image_canvas.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "preview_widget_test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

class QtImageCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    canvas_.Resize(40, 30);
    canvas_.Fill(kWhite);
  }
  QRgb At(int x, int y) const { return canvas_.Image().pixel(x, y) & 0xFFFFFF; }

  TQtImageCanvas canvas_;
};

TEST_F(QtImageCanvasTest, CopyLinesPaintThePenColourAndXorLinesUndoThemselves) {
  canvas_.SetPen({kRed, 1, TPenStyle::Solid, TPenMode::Copy});
  const TPixelLine line{2, 5, 30, 5};
  canvas_.Lines({&line, 1});
  EXPECT_EQ(At(2, 5), 0xFF0000U);  // red is 0x0000FF in the parameters' order
  EXPECT_EQ(At(29, 5), 0xFF0000U);
  EXPECT_EQ(At(30, 5), 0xFFFFFFU);  // the end point is not drawn
  EXPECT_EQ(At(10, 6), 0xFFFFFFU);
  const TPixelLine diagonal{0, 29, 20, 9};
  canvas_.Lines({&diagonal, 1});
  EXPECT_EQ(At(10, 19), 0xFF0000U);
  EXPECT_EQ(At(20, 9), 0xFFFFFFU);

  const QImage before = canvas_.Image().copy();
  canvas_.SetPen({kWhite, 1, TPenStyle::Solid, TPenMode::Xor});
  const TPixelLine cross{5, 0, 5, 20};
  canvas_.Lines({&cross, 1});
  EXPECT_EQ(At(5, 10), 0x000000U);  // white on white inverts to black
  EXPECT_EQ(At(5, 5), 0x00FFFFU);   // and red to cyan
  canvas_.Lines({&cross, 1});
  EXPECT_EQ(canvas_.Image(), before);
}

TEST_F(QtImageCanvasTest, PixelsAndLinesStayInsideTheClipAndFillIgnoresIt) {
  canvas_.SetClip({10, 10, 20, 20});
  canvas_.Pixel(5, 5, kBlack);
  canvas_.Pixel(15, 15, kBlack);
  canvas_.Pixel(100, 100, kBlack);  // outside the image: nothing
  canvas_.SetPen({kBlack, 1, TPenStyle::Solid, TPenMode::Copy});
  const TPixelLine line{0, 12, 39, 12};
  canvas_.Lines({&line, 1});
  EXPECT_EQ(At(5, 5), 0xFFFFFFU);
  EXPECT_EQ(At(15, 15), 0x000000U);
  EXPECT_EQ(At(5, 12), 0xFFFFFFU);
  EXPECT_EQ(At(15, 12), 0x000000U);
  canvas_.Fill(kSilver);
  EXPECT_EQ(At(0, 0), 0xC0C0C0U);
  EXPECT_GT(canvas_.AverageCharWidth(), 0);
}

TEST(PreviewWidgetTest, TheComponentFollowsItsSizeColoursThePanelsAndTakesTheMouse) {
  App();
  gViewMode = 2;
  QWidget window;
  QToolButton* panels[3] = {};
  for (int i = 0; i < 3; ++i) {
    panels[i] = new QToolButton(&window);
    panels[i]->setObjectName(QStringLiteral("werk%1").arg(i + 1));
  }
  auto* preview = new TPreviewWidget(&window);
  EXPECT_EQ(preview->objectName(), "Koordinaten");
  window.show();
  preview->setGeometry(0, 40, 320, 240);
  EXPECT_EQ(preview->Bitmap().size(), QSize(320, 240));
  EXPECT_EQ(preview->Koordinaten().Width(), 320);

  preview->Controls().SetToolPanel(2, {0x0000FF, kButtonFace, false});
  preview->Controls().SetToolPanel(3, {kButtonFace, 0x00FF00, true});
  EXPECT_TRUE(panels[1]->styleSheet().contains("#ff0000"));
  EXPECT_TRUE(panels[1]->styleSheet().contains("inset"));
  EXPECT_TRUE(panels[2]->styleSheet().contains("color: #00ff00"));
  EXPECT_TRUE(panels[2]->styleSheet().contains("outset"));

  preview->Preview().SetPreviewMouseMode(pmDragView);
  EXPECT_EQ(preview->cursor().shape(), Qt::OpenHandCursor);
  const double minX = preview->Preview().View().minX;
  auto send = [&](QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, preview->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &event);
  };
  send(QEvent::MouseButtonPress, {100, 100});
  send(QEvent::MouseMove, {160, 100});
  send(QEvent::MouseButtonRelease, {160, 100});
  EXPECT_LT(preview->Preview().View().minX, minX);
}

// At the start, before any job, the preview shows the machine table as it
// does after a refused load: the view fits the 300 x 200 mm table once the
// widget has its size, not the component's first -10..28 x -10..10, also in
// the job's view, the program's first.
TEST(PreviewWidgetTest, TheEmptyPreviewShowsTheMachineTable) {
  App();
  gViewMode = 2;
  const struct {
    int32_t number, value;
  } table[] = {{param::NX, 0},    {param::NY, 0},    {param::MX, 300000},   {param::MY, 200000},
               {param::ABNX, 0},  {param::ABNY, 0},  {param::ABMX, 300000}, {param::ABMY, 200000},
               {param::UX, 20000}, {param::UY, 20000}, {param::SX, 1000},    {param::SY, 1000}};
  for (const auto& entry : table) gParamTable[entry.number].value = entry.value;
  QWidget window;
  auto* preview = new TPreviewWidget(&window);
  preview->setGeometry(0, 0, 800, 500);
  window.show();
  const TKoordinaten& k = preview->Koordinaten();
  // The component's logical X at its left and right pixel, Y at its bottom and top.
  EXPECT_LE(k.LogX(0), 0.0);
  EXPECT_GE(k.LogX(799), 300.0);
  EXPECT_LE(k.LogY(499), 0.0);
  EXPECT_GE(k.LogY(0), 200.0);
  EXPECT_LT(k.LogX(799) - k.LogX(0), 2 * 300.0) << "the table fills the view";
}

}  // namespace
