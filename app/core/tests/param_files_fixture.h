// Test fixture of the parameter, key-binding and macro files: a fresh program
// folder, fixture folders copied into it and the trace notes.
#pragma once

#include <string>
#include <vector>

#include "testing/core_fixture.h"

class ParamFilesTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies every file of tests/fixtures/<folder> into the program folder.
  void CopyFixture(const std::string& folder);
  // Writes bytes as they are into the program folder.
  void WriteProgramFile(const std::string& name, const std::string& bytes) const;
  bool ProgramFileExists(const std::string& name) const;
  static std::string ReadFile(const std::string& path);

  // Switches the protocol trace on; Notes() then gives the texts of the note
  // records written since, without the running number and the clock.
  void StartTrace();
  std::vector<std::string> Notes() const;
  // How many of the message boxes shown so far had this text.
  int32_t BoxesWithText(const char* text) const;
};
