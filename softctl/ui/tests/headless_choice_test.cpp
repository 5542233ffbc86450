// Without a QApplication the controller keeps the headless display: no
// window is made and the lines and labels are still kept.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/version_info.h"
#include "softctl/tests/controller_fixture.h"
#include "softctl/ui/windowed_display.h"

namespace {

class HeadlessChoiceTest : public tvlink_test::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    tvlink::set_controller_display(&display_with_windows_);
  }

  tvlink::WindowedDisplay display_with_windows_;
};

TEST_F(HeadlessChoiceTest, WithoutApplicationTheHeadlessDisplayStays) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  Open();
  EXPECT_FALSE(display_with_windows_.windowed());
  EXPECT_EQ(display_with_windows_.log_form(), nullptr);
  EXPECT_EQ(display_with_windows_.info_form(), nullptr);
  tvlink::HeadlessDisplay& headless = display_with_windows_.headless();
  ASSERT_FALSE(headless.log_lines().empty());
  EXPECT_EQ(headless.log_lines().front(), tvlink::kControllerTitle);
  EXPECT_EQ(headless.status_label(tvlink::StatusLabel::kVersion), tvlink::kVersionText);
  EXPECT_EQ(headless.status_height(), 484);
}

}  // namespace
