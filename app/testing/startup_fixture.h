// Fixture of the start-up tests: the core fixture with the start-up units
// back at their first state, and the registry's values by name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "testing/core_fixture.h"

class StartupTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A value of HKEY_CURRENT_USER below Software\Vantra\Torvik (sub: a sub-key of it).
  std::optional<uint32_t> RegDword(const std::string& name, const std::string& sub = "") const;
  std::optional<std::string> RegString(const std::string& name, const std::string& sub = "") const;
  void SetRegDword(const std::string& name, uint32_t value, const std::string& sub = "");
  void SetRegString(const std::string& name, const std::string& value, const std::string& sub = "");
  // Writes a file into the program folder and gives its path.
  std::string WriteProgramFile(const std::string& name, const std::string& bytes) const;
};
