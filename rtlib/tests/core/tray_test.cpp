// Tests of the developer installation's tray icon, its menu and the intro,
// on the headless tray host: what shows on which installation, the intro of
// the day, the menu's entries and "Close Driver" while a callback runs.
#include <bvc/date.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "driver_fixture.h"
#include "library/tray_icon.h"
#include "platform/tray_host.h"

namespace vemrel::test {
namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenvo\\Products\\Vemrel Real-time Driver 8 - Developer Installation";
constexpr const char* kProductName = "Vemrel Real-time Driver 8 - Developer Installation";
constexpr uint32_t kWaitMs = 10000;

const platform::PictureBox kIntro{"IDD_ABOUT", "Vemrel Real-time Driver 8", "BMP_INTRO", 2000, true};
const platform::PictureBox kAboutBox{"IDD_ABOUT", "Vemrel Real-time Driver 8", "BMP_INTRO", 0, true};

class TrayTest : public DriverFixture {
 protected:
  TrayTest() {
    platform::SetTrayHost(&host_);
    putKernelFile();
  }
  ~TrayTest() override {
    BvcustDriver::destroyInstance();
    platform::SetTrayHost(nullptr);
  }

  void setLocation(const char* location) {
    system_.registry().SetValue(platform::RegHive::LocalMachine, kProductKey, "Location",
                                platform::RegValueData::String(location));
  }
  uint32_t driverDword(const char* name) {
    platform::RegValueData data;
    system_.registry().QueryValue(platform::RegHive::LocalMachine, kDriverKey, name, data);
    return data.AsDword().value_or(0xFFFFFFFF);
  }
  static uint32_t today() { return static_cast<uint32_t>(BVC::todayDayNumber()); }
  // A developer installation opened on a day the intro has shown already: the icon, no intro.
  void openWithTheIcon() {
    setLocation("C:\\Kit\\");
    setDriverValue("HideIntro", platform::RegValueData::Dword(1));
    setDriverValue("LastStarted", platform::RegValueData::Dword(today()));
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    ASSERT_TRUE(waitForIcon(true));
  }
  // Chooses "Close Driver" in the menu of a right click.
  void chooseCloseDriver() {
    host_.ChooseInMenus(3);
    ASSERT_TRUE(host_.Raise(platform::kWmRButtonDown));
    ASSERT_TRUE(host_.WaitUntil([](const auto& host) { return host.Menus().size() == 1; }, kWaitMs));
  }
  bool waitForIcon(bool shown) {
    return host_.WaitUntil([&](const platform::HeadlessTrayHost& host) { return host.Icon().has_value() == shown; },
                           kWaitMs);
  }

  platform::HeadlessTrayHost host_;
};

TEST_F(TrayTest, NothingShowsOffADeveloperInstallation) {
  for (const bool with_key : {false, true}) {
    if (with_key) setLocation("");
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    EXPECT_FALSE(driver().developerInstallation());
    EXPECT_EQ(BV_closeDriver(), 0u);
    BvcustDriver::destroyInstance();
  }
  EXPECT_FALSE(host_.Icon());
  EXPECT_TRUE(host_.PictureBoxes().empty());
  EXPECT_EQ(driverDword("LastStarted"), 0xFFFFFFFFu);
}

TEST_F(TrayTest, IconWhileTheDriverIsOpen) {
  setLocation("C:\\Kit\\");
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_TRUE(waitForIcon(true));
  const platform::NotifyIconData icon = *host_.Icon();
  EXPECT_NE(icon.window, 0u);
  EXPECT_EQ(icon.id, 1u);
  EXPECT_EQ(icon.flags, 7u);
  EXPECT_EQ(icon.callback_message, 0x8100u);
  EXPECT_EQ(icon.icon, "ICO_NUVIX");
  EXPECT_EQ(icon.tip, kProductName);
  // A second open shows no second icon; the last close takes it away.
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_TRUE(host_.Icon());
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_FALSE(host_.Icon());
}

TEST_F(TrayTest, ATipLongerThan63CharactersIsCut) {
  const std::string tip(80, 't');
  TrayIcon icon(tip.c_str(), "ICO_NUVIX");
  ASSERT_EQ(icon.start("TrayIcon"), 0u);
  ASSERT_TRUE(waitForIcon(true));
  EXPECT_EQ(host_.Icon()->tip, tip.substr(0, 63));
  icon.removeIcon();
  EXPECT_FALSE(host_.Icon());
  EXPECT_NE(icon.state(), TrayIcon::kRunning);
}

TEST_F(TrayTest, TheIntroShowsOnTheFirstOpenOfADay) {
  setLocation("C:\\Kit\\");
  setDriverValue("HideIntro", platform::RegValueData::Dword(1));
  setDriverValue("LastStarted", platform::RegValueData::Dword(today() - 1));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(host_.PictureBoxes(), std::vector<platform::PictureBox>{kIntro});
  EXPECT_EQ(driverDword("LastStarted"), today());
  EXPECT_EQ(BV_closeDriver(), 0u);
  // The same day, hidden: no intro.
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(host_.PictureBoxes().size(), 1u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  // Not hidden: at every open.
  setDriverValue("HideIntro", platform::RegValueData::Dword(0));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(host_.PictureBoxes().size(), 2u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(TrayTest, ClicksShowTheAboutBoxAndTheMenu) {
  setLocation("C:\\Kit\\");
  setDriverValue("HideIntro", platform::RegValueData::Dword(1));
  setDriverValue("LastStarted", platform::RegValueData::Dword(today()));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_TRUE(waitForIcon(true));
  ASSERT_TRUE(host_.Raise(platform::kWmLButtonDown));
  ASSERT_TRUE(host_.WaitUntil([](const auto& host) { return host.PictureBoxes().size() == 1; }, kWaitMs));
  EXPECT_EQ(host_.PictureBoxes()[0], kAboutBox);

  // The menu; the separator is the second entry, so "Close Driver" has index 2.
  ASSERT_TRUE(host_.Raise(platform::kWmRButtonDown));
  ASSERT_TRUE(host_.WaitUntil([](const auto& host) { return host.Menus().size() == 1; }, kWaitMs));
  const std::vector<platform::PopupMenuItem> expected = {
      {std::string("About ") + kProductName + "...", 1, false, false, {}},
      {"", 0, true, false, {}},
      {"Close Driver", 3, false, false, {}},
  };
  EXPECT_EQ(host_.Menus()[0], expected);
  // Choosing "About" shows the box again; the driver stays open.
  host_.ChooseInMenus(1);
  ASSERT_TRUE(host_.Raise(platform::kWmRButtonDown));
  ASSERT_TRUE(host_.WaitUntil([](const auto& host) { return host.PictureBoxes().size() == 2; }, kWaitMs));
  EXPECT_EQ(driver().openCount(), 1u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(TrayTest, ADoubleClickStartsTheControlProgram) {
  setLocation("C:\\Kit\\");
  setDriverValue("LastStarted", platform::RegValueData::Dword(today()));
  setDriverValue("HideIntro", platform::RegValueData::Dword(1));
  // The control program leaves a mark beside itself.
  system_.put("Kit/bin/Bvcontrol.exe", "#!/bin/sh\ntouch \"$0.ran\"\n");
  std::filesystem::permissions(system_.host("Kit/bin/Bvcontrol.exe"), std::filesystem::perms::owner_all);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_TRUE(waitForIcon(true));
  ASSERT_TRUE(host_.Raise(platform::kWmLButtonDblClk));
  EXPECT_TRUE(host_.WaitUntil(
      [&](const auto&) { return std::filesystem::exists(system_.host("Kit/bin/Bvcontrol.exe.ran")); }, kWaitMs));
  EXPECT_EQ(BV_closeDriver(), 0u);
  // Without the product's key nothing starts.
  EXPECT_FALSE(BvcustDriver::launchControlProgram("Another Product"));
}

struct Running {
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
};

// A routine that runs until the test lets it go (at most 5 s).
uint32_t longRoutine(void* argument, void*) {
  auto& running = *static_cast<Running*>(argument);
  running.inside = true;
  for (int i = 0; i < 500 && !running.release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 0;
}

TEST_F(TrayTest, CloseDriverFromTheMenuWhileACallbackRuns) {
  setLocation("C:\\Kit\\");
  setDriverValue("HideIntro", platform::RegValueData::Dword(1));
  setDriverValue("LastStarted", platform::RegValueData::Dword(today()));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_TRUE(waitForIcon(true));
  Running running;
  uint32_t callback = 0;
  ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&longRoutine), &running, 0x80, 31), 0u);
  ASSERT_EQ(BV_signalObject(callback, nullptr, 0), 0u);
  ASSERT_TRUE(host_.WaitUntil([&](const auto&) { return running.inside.load(); }, kWaitMs));

  host_.ChooseInMenus(3);
  ASSERT_TRUE(host_.Raise(platform::kWmRButtonDown));
  // The tray thread closes the driver and ends; the icon goes with it.
  EXPECT_TRUE(waitForIcon(false));
  EXPECT_TRUE(driver().trayIcon().wait(kWaitMs * 10000));
  EXPECT_EQ(driver().openCount(), 0u);
  running.release = true;
  EXPECT_EQ(BV_closeDriver(), 0x100B0000u);  // closed already
  // The next open brings the icon back.
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_TRUE(waitForIcon(true));
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_FALSE(host_.Icon());
}

// "Close Driver" runs on the tray thread while other threads may open or
// close the driver: it waits until their open or close has ended.
TEST_F(TrayTest, CloseDriverWaitsForAnOpenUnderWay) {
  openWithTheIcon();
  std::unique_lock open_under_way(driver().openCloseLock());
  chooseCloseDriver();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(driver().openCount(), 1u);  // not closed under the open
  open_under_way.unlock();
  EXPECT_TRUE(waitForIcon(false));
  EXPECT_TRUE(driver().trayIcon().wait(kWaitMs * 10000));
  EXPECT_EQ(driver().openCount(), 0u);
}

// A close that waits for the tray thread to end is not kept waiting by the
// tray's own "Close Driver".
TEST_F(TrayTest, ACloseUnderWayEndsTheTraysCloseDriver) {
  openWithTheIcon();
  {
    std::unique_lock close_under_way(driver().openCloseLock());
    chooseCloseDriver();
    EXPECT_EQ(BV_closeDriver(), 0u);  // removes the icon and stops the tray thread
  }
  EXPECT_FALSE(host_.Icon());
  EXPECT_EQ(driver().openCount(), 0u);
}

}  // namespace
}  // namespace vemrel::test
