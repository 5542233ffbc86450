// Test fixture of the parameter, key-binding and macro files.
#include "core/tests/param_files_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "support/test_data.h"

// Gives the parameter, key-binding and macro tests their file helpers on top of CoreTest. The base
// is set up before the program's file names are initialised. Names are appended to programDir_ as
// they are, so it has to end with a separator.
void ParamFilesTest::SetUp() {
  CoreTest::SetUp();
  InitProgramFileNames();
}

void ParamFilesTest::TearDown() { CoreTest::TearDown(); }

void ParamFilesTest::CopyFixture(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(torvik_test::TestData("fixtures/" + folder))) {
    std::filesystem::copy_file(entry.path(), programDir_ + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

void ParamFilesTest::WriteProgramFile(const std::string& name, const std::string& bytes) const {
  // The temporary stream is closed at the end of the statement, so the bytes are on file before
  // the caller goes on.
  std::ofstream(programDir_ + name, std::ios::binary) << bytes;
}

bool ParamFilesTest::ProgramFileExists(const std::string& name) const {
  return std::filesystem::exists(programDir_ + name);
}

std::string ParamFilesTest::ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  // A file that is missing or empty gives an empty string; callers that need the difference ask
  // ProgramFileExists().
  contents << file.rdbuf();
  return contents.str();
}

void ParamFilesTest::StartTrace() { StartProtocolTrace(programDir_ + "TORVIK.PRO", "test"); }

std::vector<std::string> ParamFilesTest::Notes() const {
  std::vector<std::string> notes;
  std::istringstream trace(ReadProgramFile("TORVIK.PRO"));
  std::string line;
  // A note record: "%5d : % 8d :   (text)" and CR LF.
  constexpr std::size_t kTextStart = 22;
  while (std::getline(trace, line)) {
    // The length is tested first because compare() throws when its start lies past the end. Other
    // lines, such as the "--- test ---" heading, are too short or lack the bracket at index 21 and
    // are skipped.
    if (line.size() < kTextStart + 2 || line.compare(kTextStart - 1, 1, "(") != 0) continue;
    notes.push_back(line.substr(kTextStart, line.size() - kTextStart - 2));  // ")" and CR
  }
  return notes;
}

int32_t ParamFilesTest::BoxesWithText(const char* text) const {
  int32_t count = 0;
  for (const auto& box : boxes_.Shown()) count += box.text == text ? 1 : 0;
  return count;
}
