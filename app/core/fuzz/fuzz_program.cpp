// The fuzz targets' own program folder, registry and message boxes.
#include "core/fuzz/fuzz_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "core/base/file_names.h"
#include "core/base/texts/language_files.h"
#include "core/program/core_reset.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "platform/registry.h"
#include "platform/windows_root.h"

namespace {

struct TFuzzProgram {
  std::string root;
  std::string dir;
  bool started = false;
  platform::ScriptedMessageBoxes boxes;
  std::unique_ptr<platform::RegistryStore> registry;
};

constexpr const char* kRegistryFolder = "windows";

void RemoveFolder();

// Removes every entry of the folder but the one to keep.
void RemoveEntries(const std::filesystem::path& folder, const std::filesystem::path& kept) {
  std::error_code ignored;
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path() != kept) entries.push_back(entry.path());
  }
  for (const auto& path : entries) std::filesystem::remove_all(path, ignored);
}

TFuzzProgram& Program() {
  static TFuzzProgram* program = [] {
    auto* made = new TFuzzProgram;
    std::string pattern = (std::filesystem::temp_directory_path() / "torvik-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("fuzz program folder");
      std::abort();
    }
    // The program lies below a Windows root of its own, as an installed one
    // does: its files are reached the way the program reaches them, and
    // nothing of the user's own root is touched.
    platform::SetWindowsRootDir(pattern);
    made->root = pattern;
    made->dir = pattern + "/TORVIK/";
    if (mkdir(made->dir.c_str(), 0700) != 0) {
      std::perror("fuzz program folder");
      std::abort();
    }
    made->registry = std::make_unique<platform::RegistryStore>(made->dir + kRegistryFolder);
    std::atexit(RemoveFolder);
    return made;
  }();
  return *program;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Program().root, ignored);
}

}  // namespace

const std::string& FuzzProgramDir() { return Program().dir; }

void StartFuzzProgram() {
  TFuzzProgram& program = Program();
  if (!program.started || gLanguageLoaded != 0) {
    ResetCoreState();
    program.started = true;
  } else {
    ResetCoreStateKeepingTexts();
  }
  program.boxes.Clear();
  platform::SetMessageBoxService(&program.boxes);
  platform::SetRegistry(program.registry.get());
  platform::SetProgramPath(program.dir + "TORVIK");
  InitProgramFileNames();
}

void EndFuzzInput() {
  // What the input wrote goes, its registry values with the store that
  // holds them, so that the next input finds the folder as the first did.
  // The folders stay: the write gateway remembers each folder it wrote in.
  TFuzzProgram& program = Program();
  const std::filesystem::path registryFolder = program.dir + kRegistryFolder;
  RemoveEntries(program.dir, registryFolder);
  RemoveEntries(registryFolder, {});
  auto fresh = std::make_unique<platform::RegistryStore>(registryFolder.string());
  platform::SetRegistry(fresh.get());
  program.registry = std::move(fresh);
  StartFuzzProgram();
}

std::string WriteFuzzFile(const std::string& name, const uint8_t* data, std::size_t size) {
  const std::string path = Program().dir + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  return path;
}
