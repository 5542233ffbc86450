// The loader GetParameters: which parameter, tool, key and macro files are
// read, in which order, and what a load sets for the rest of the program.
#include "core/params/param_files.h"

#include "core/base/controller_status.h"
#include "core/base/file_name_utils.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/text_file_io.h"
#include "core/link/controller_caps.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/params/speed_limits.h"
#include "core/seams/ui_texts.h"

std::string gParamFile;
std::string gToolFile;
uint8_t gResendMoveSpeeds = 0;
uint8_t gRedrawPreview = 0;
uint8_t gPositionChanged = 0;

namespace {

bool IsOn(int32_t number) { return gParamTable[number].value != 0; }

void SetClass(int32_t first, int32_t last, TParamClass paramClass) {
  for (int32_t number = first; number <= last; ++number) gParamTable[number].paramClass = paramClass;
}

void SetSpeedResendFlags() {
  gResendHomingSetup = 1;
  gResendManualSpeeds = 1;
  gResendMoveSpeeds = 1;
  gRedrawPreview = 1;
}

// Reads a parameter file when it opens, after the note (if any) that says so.
bool ReadIfPresent(const std::string& path, const char* foundNote = nullptr) {
  std::FILE* file = OpenParamFile(path);
  if (file == nullptr) return false;
  if (foundNote != nullptr) ProtocolNote(foundNote);
  ReadParamFile(file);
  std::fclose(file);
  return true;
}

// TPI (or the TTI template when there is none). True when the TPI was read.
bool ReadParamOrTemplate(const std::string& base, bool programFiles) {
  const std::string paramName = base + ".TPI";
  if (std::FILE* file = OpenParamFile(paramName)) {
    gParamFile = paramName;
    ProtocolNote("Get param file");
    ProtocolNote(paramName.c_str());
    ReadParamFile(file);
    ClampMachineSpeeds();
    if (programFiles) SessionLog("Start session");
    SessionLog(paramName.c_str());
    std::fclose(file);
    SetSpeedResendFlags();
    gPositionChanged = 1;
    return true;
  }
  // The notes name the program's files also when a job's files are meant.
  if (programFiles) ProtocolNote("TORVIK.TPI not found");
  const std::string templateName = base + ".TTI";
  if (ReadIfPresent(templateName, "TORVIK.TTI found")) {
    gParamFile = templateName;
    ClampMachineSpeeds();
    SetSpeedResendFlags();
  } else {
    ProtocolNote("TORVIK.TTI not found");
    gParamFile.clear();
  }
  return false;
}

// TPW (or the TTW template when there is none).
void ReadToolFile(const std::string& base) {
  const std::string toolName = base + ".TPW";
  const std::string templateName = base + ".TTW";
  if (std::FILE* file = OpenParamFile(toolName)) {
    gToolFile = toolName;
    ProtocolNote("Get tool param file");
    ProtocolNote(toolName.c_str());
    SessionLog(toolName.c_str());
    ReadParamFile(file);
    std::fclose(file);
    ClampToolSpeeds();
  } else if (ReadIfPresent(templateName)) {
    gToolFile = templateName;
  } else {
    gToolFile.clear();
    return;
  }
  for (uint8_t& flag : gResendToolSpeeds) flag = 1;
}

// The one-shot import: its values override what was read, are saved into the
// program's files, and only then is the import file deleted. It comes after
// the tool file, so that saving writes the tool values read from it and not
// the ones in memory before.
void ImportOneShotFile() {
  const std::string importName = ProgramFileName("TPJ");
  if (!ReadIfPresent(importName, "TORVIK.TPJ found")) return;
  ClampMachineSpeeds();
  gParamFile = importName;
  if (!WriteParamFiles()) return;  // kept for the next start
  DeleteRegularFile(importName);
  ProtocolNote("TORVIK.TPJ deleted");
}

// Special machine set-ups that keep some parameters with the job or the tools.
void ApplyClassOptions() {
  if (IsOn(param::QUIL)) SetClass(param::GEX, param::GEZ, pcJob);
  if (IsOn(param::NORTE)) SetClass(param::SURBL, param::SURBL, pcJob);
  if (IsOn(param::TP2P)) {
    SetClass(param::WWX1, param::WWY10, pcTool);
    SetClass(param::WWZ1, param::WWZ10, pcTool);
    SetClass(param::WWU1, param::WWU10, pcTool);
  }
}

void ReadKeyBindings() {
  ClearKeyBindings();
  if (std::FILE* file = OpenOwnFile(ProgramFileName("KEY"))) {
    ReadKeyFile(file);
    std::fclose(file);
    gKeyBindingsLoaded = 1;
  } else {
    gKeyBindingsLoaded = 0;
    gKeypadActive = 0;
  }
  ReadKeysFile();
}

}  // namespace

void GetParameters(const std::string& path) {
  const bool programFiles = path.empty();
  // While the controller keeps the parameters a job brings none.
  if (!programFiles && IsOn(param::PCC)) return;
  for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) entry->changed = 0;

  const std::string base = programFiles ? ProgramFileName("") : ChangeExt(path, "");
  gSessionLogFile = ProgramFileName("LOG");
  // No link stays where a file of the program's own belongs, read or not.
  if (programFiles) RemoveLinksAtProgramFiles();

  const bool programTpiRead = ReadParamOrTemplate(base, programFiles);
  ReadToolFile(base);
  if (programFiles && programTpiRead) {
    ImportOneShotFile();
    ApplyClassOptions();
  }

  LimitSpeeds();
  gLanguageIndex = gParamTable[param::TX].value;

  if (programFiles) ReadKeyBindings();
  ReadMacroFile(path);
}

void ResetParamFiles() {
  gParamFile.clear();
  gToolFile.clear();
  gResendMoveSpeeds = 0;
  gRedrawPreview = 0;
  gPositionChanged = 0;
}
