// A test's own program folder, registry and message boxes.
#include "testing/test_program.h"

#include "platform/program_files.h"

// Registers a test's program path, message boxes and registry with the platform layer for the
// object's lifetime.
TTestProgram::TTestProgram(std::string_view prefix, platform::ScriptedMessageBoxes& boxes)
    : folder_(prefix), dir_(folder_.path().string() + "/") {
  platform::SetProgramPath(dir_ + "TORVIK");
  platform::SetMessageBoxService(&boxes);
  registry_ = std::make_unique<platform::RegistryStore>(dir_ + "windows");
  platform::SetRegistry(registry_.get());
}

TTestProgram::~TTestProgram() {
  // The platform layer lets go of the registry before it is destroyed, so no dangling pointer
  // stays behind.
  platform::SetMessageBoxService(nullptr);
  platform::SetRegistry(nullptr);
  registry_.reset();
  platform::SetProgramPath("");
}
