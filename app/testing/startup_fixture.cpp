// Fixture of the start-up tests.
#include "testing/startup_fixture.h"

#include <fstream>

#include "core/base/file_names.h"
#include "core/params/registry_settings.h"

namespace {

// Lets start-up tests prepare and inspect the registry and files that the program works with. The
// registry helpers build their key with KeyPath and go straight to the test program's own store,
// under the current user.
std::string KeyPath(const std::string& sub) {
  return sub.empty() ? std::string(kSettingsKey) : std::string(kSettingsKey) + "\\" + sub;
}

}  // namespace

void StartupTest::SetUp() {
  CoreTest::SetUp();
  // Needs the program path, which the core's SetUp has just set.
  InitProgramFileNames();
}

void StartupTest::TearDown() { CoreTest::TearDown(); }

std::optional<uint32_t> StartupTest::RegDword(const std::string& name, const std::string& sub) const {
  platform::RegValueData data;
  if (program_->Registry().QueryValue(platform::RegHive::CurrentUser, KeyPath(sub), name, data) != platform::RegResult::Ok) {
    // A value that can't be read gives nothing, which keeps it apart from a stored 0.
    return std::nullopt;
  }
  return data.AsDword();
}

std::optional<std::string> StartupTest::RegString(const std::string& name, const std::string& sub) const {
  platform::RegValueData data;
  if (program_->Registry().QueryValue(platform::RegHive::CurrentUser, KeyPath(sub), name, data) != platform::RegResult::Ok) {
    return std::nullopt;
  }
  return data.AsString();
}

void StartupTest::SetRegDword(const std::string& name, uint32_t value, const std::string& sub) {
  program_->Registry().SetValue(platform::RegHive::CurrentUser, KeyPath(sub), name, platform::RegValueData::Dword(value));
}

void StartupTest::SetRegString(const std::string& name, const std::string& value, const std::string& sub) {
  program_->Registry().SetValue(platform::RegHive::CurrentUser, KeyPath(sub), name, platform::RegValueData::String(value));
}

std::string StartupTest::WriteProgramFile(const std::string& name, const std::string& bytes) const {
  const std::string path = programDir_ + name;
  // Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
  // so the file is complete before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}
