// The LED indicator drawn offscreen and compared pixel by pixel, and its
// blinking rules.
#include <QImage>
#include <QTimer>

#include "ui/widgets/auto_led.h"
#include "ui/widgets/led_image.h"
#include "widgets_fixture.h"

namespace {

// Renders a TAutoLed into an image and compares it with LedImage, the same picture source the face
// colours are defined by. Most steps call OnLedTimer directly, so blinking advances at once and
// without waiting; one test lets the real timer run. ShownImage tells the phase: 0 is the true
// colour's picture, 1 the false colour's.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kSilver = 0xC0C0C0;

class AutoLedTest : public WidgetsTest {
 protected:
  // Whether the lamp shows the picture with that face colour, each picture
  // pixel stretched over scale x scale pixels of the lamp.
  static ::testing::AssertionResult Shows(TAutoLed& led, uint32_t faceColour, int32_t scale = 1) {
    // RGB32 gives every pixel one known 32-bit form, whatever format the grab came in.
    const QImage drawn = led.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The size is checked first because the loops index the expected picture by the drawn size; a
    // larger lamp would read past its end.
    if (drawn.size() != QSize(kLedSize * scale, kLedSize * scale)) {
      return ::testing::AssertionFailure() << "size " << drawn.width() << " x " << drawn.height();
    }
    const TLedPixels expected = LedImage(faceColour);
    for (int32_t y = 0; y < drawn.height(); ++y) {
      for (int32_t x = 0; x < drawn.width(); ++x) {
        // Integer division maps a block of lamp pixels to one picture pixel: at scale 2, lamp
        // pixel (23, 5) is picture pixel (11, 2), index 2 * 22 + 11 = 55.
        const uint32_t want = expected[(y / scale) * kLedSize + x / scale];
        // The mask drops the top byte, which RGB32 fills with 0xFF, while the picture's colours
        // leave it 0.
        const uint32_t got = drawn.pixel(x, y) & 0xFFFFFF;
        if (got != want) {
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << want;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// Blinking is on by default, but it needs the value true, so a new lamp has no timer.
TEST_F(AutoLedTest, NewLampShowsSilverWithoutTimer) {
  TAutoLed led;
  EXPECT_EQ(led.size(), QSize(22, 22));
  EXPECT_TRUE(led.Blink());
  EXPECT_FALSE(led.Value());
  EXPECT_EQ(led.BlinkTimer(), nullptr);
  EXPECT_TRUE(Shows(led, kSilver));
}

TEST_F(AutoLedTest, FaceAndFrameOfBothColours) {
  TAutoLed led;
  led.ChangeBlink(false);
  led.SetTrueColor(kRed);
  led.SetFalseColor(kBlack);
  EXPECT_TRUE(Shows(led, kBlack));
  led.ChangeValue(true);
  EXPECT_TRUE(Shows(led, kRed));
  EXPECT_EQ(led.BlinkTimer(), nullptr);  // steady
}

TEST_F(AutoLedTest, StretchedTo44ShowsThePictureScaled) {
  TAutoLed led;
  led.ChangeBlink(false);
  led.SetTrueColor(kRed);
  led.ChangeValue(true);
  led.resize(44, 44);
  EXPECT_TRUE(Shows(led, kRed, 2));
}

TEST_F(AutoLedTest, BlinkingAlternatesFromTheTruePicture) {
  TAutoLed led;
  int32_t ticks = 0;
  // The handler gets the lamp's own timer and runs on each tick, hence the count of 2 after two
  // calls.
  led.OnTimer = [&](QTimer& timer) {
    EXPECT_EQ(&timer, led.BlinkTimer());
    ++ticks;
  };
  led.ChangeValue(true);
  QTimer* timer = led.BlinkTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(Shows(led, 0x00FF00));
  led.OnLedTimer();
  EXPECT_EQ(led.ShownImage(), 1);
  EXPECT_TRUE(Shows(led, kSilver));
  led.OnLedTimer();
  EXPECT_EQ(led.ShownImage(), 0);
  EXPECT_EQ(ticks, 2);

  led.ChangeValue(true);  // the same value again changes nothing
  EXPECT_EQ(led.BlinkTimer(), timer);
  // A new interval reaches the running timer without replacing it, and the lamp keeps it for the
  // next timer, as the last check shows.
  led.SetInterval(250);
  EXPECT_EQ(timer->interval(), 250);

  led.ChangeValue(false);  // false always ends blinking
  EXPECT_EQ(led.BlinkTimer(), nullptr);
  EXPECT_TRUE(Shows(led, kSilver));
  led.ChangeValue(true);
  EXPECT_EQ(led.BlinkTimer()->interval(), 250);
}

TEST_F(AutoLedTest, ColourChangeRestartsBlinkingWithTheTruePicture) {
  TAutoLed led;
  led.ChangeValue(true);
  led.OnLedTimer();
  ASSERT_EQ(led.ShownImage(), 1);
  QTimer* before = led.BlinkTimer();
  led.SetFalseColor(kSilver);  // the colour it has: nothing happens
  EXPECT_EQ(led.BlinkTimer(), before);
  EXPECT_EQ(led.ShownImage(), 1);
  // A real colour change while the false picture shows puts the phase back from 1 to 0.
  led.SetTrueColor(kRed);
  EXPECT_NE(led.BlinkTimer(), nullptr);
  EXPECT_EQ(led.ShownImage(), 0);
  EXPECT_TRUE(Shows(led, kRed));
}

TEST_F(AutoLedTest, BlinkSwitchedOffAndOn) {
  TAutoLed led;
  led.ChangeValue(true);
  led.OnLedTimer();
  // Switched off in the false phase, the lamp must not stay there: with the value true it goes
  // steady in the true colour.
  led.ChangeBlink(false);
  EXPECT_EQ(led.BlinkTimer(), nullptr);
  EXPECT_TRUE(Shows(led, 0x00FF00));
  led.ChangeBlink(true);
  EXPECT_NE(led.BlinkTimer(), nullptr);
  led.ChangeValue(false);
  led.ChangeBlink(false);
  led.ChangeBlink(true);  // blinking needs the value true
  EXPECT_EQ(led.BlinkTimer(), nullptr);
}

TEST_F(AutoLedTest, TimerBlinksByItself) {
  TAutoLed led;
  led.SetInterval(10);
  led.ChangeValue(true);
  // Waiting for phase 1 and then 0 proves two real ticks, since the lamp starts in phase 0.
  EXPECT_TRUE(ServeUntil([&] { return led.ShownImage() == 1; }));
  EXPECT_TRUE(ServeUntil([&] { return led.ShownImage() == 0; }));
}

}  // namespace
