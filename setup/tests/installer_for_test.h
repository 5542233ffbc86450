// The installer of a test: the platform layer of the NT family on a Windows
// system of the test's own (standard folders made), its log kept in memory.
#pragma once

#include <velinst/installer.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/special_folders.h"
#include "platform/tests/windows_system_for_test.h"

namespace velinst_test {

class RecordingInstaller final : public velinst::Installer {
 public:
  std::string logText;

 protected:
  void writeLog(const BVC::String& text) override { logText += text.text(); }
};

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() { EXPECT_TRUE(platform::CreateStandardWindowsLayout()); }

  velinst::InstallerImp& imp() { return installer_->imp(); }
  const std::string& log() const { return installer_->logText; }

  platform::WindowsSystemForTest system_;
  // Made once the system stands, since it draws its waiting folder there.
  std::unique_ptr<RecordingInstaller> installer_ = std::make_unique<RecordingInstaller>();
};

}  // namespace velinst_test
