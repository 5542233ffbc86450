// A program of its own for one test: a program folder under TMPDIR that
// holds the program path, a registry kept in that folder, and the test's
// scripted message boxes, installed into the platform layer while the object
// lives. The fixtures of every app library start their program with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "support/temp_folder.h"

class TTestProgram {
 public:
  // prefix names the folder; boxes answer the program's message boxes.
  TTestProgram(std::string_view prefix, platform::ScriptedMessageBoxes& boxes);
  // Takes the program path, message boxes and registry out of the platform
  // layer again and removes the folder.
  ~TTestProgram();
  TTestProgram(const TTestProgram&) = delete;
  TTestProgram& operator=(const TTestProgram&) = delete;

  // The program folder, ending in a slash; the program is <folder>TORVIK.
  const std::string& Dir() const { return dir_; }
  platform::RegistryStore& Registry() const { return *registry_; }

 private:
  torvik_test::TempFolder folder_;
  std::string dir_;
  std::unique_ptr<platform::RegistryStore> registry_;
};
