// Writer of the parameter files: the job's TPI and TPW, the program's TPI in
// full or merged into the existing file, and the program's TPW.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error_messages.h"
#include "core/base/ext_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/line_tokens.h"
#include "core/base/param_kinds.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/text_file_io.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "platform/program_files.h"

namespace {

// Controllers from this firmware on can store the parameters themselves.
constexpr int32_t kStoresParamsVersion = 10010;
constexpr int32_t kStoreParamsCommand = 20;

bool IsMachineParam(int32_t number) {
  const uint8_t paramClass = gParamTable[number].paramClass;
  return paramClass == pcMachine || paramClass == pcLocal;
}

// "KEY=value" and a line break, the value taken from wherever the parameter keeps it.
void AppendParamLine(std::string& text, int32_t number) {
  text += gParamTable[number].name;
  text += '=';
  switch (ParamKind(number)) {
    case TParamKind::ToolName: text += gToolNames[ToolNameIndex(number)]; break;
    case TParamKind::MessageText: text += ExtMessageOfParam(number).text; break;
    case TParamKind::MessagePicture: text += ExtMessageOfParam(number).picture; break;
    case TParamKind::StopFlag: text += std::to_string(ExtMessageOfParam(number).stop); break;
    case TParamKind::AcknowledgeFlag:
      text += std::to_string(ExtMessageOfParam(number).acknowledge);
      break;
    case TParamKind::ExternalEditor: text += gExternalEditor; break;
    case TParamKind::Number: text += std::to_string(GetParamClamped(number)); break;
  }
  text += '\n';
}

template <typename Predicate>
std::string ParamLines(Predicate wanted) {
  std::string text;
  for (int32_t number = 0; gParamTable[number].name != nullptr; ++number) {
    if (wanted(number)) AppendParamLine(text, number);
  }
  return text;
}

std::string ClassLines(TParamClass paramClass) {
  return ParamLines([paramClass](int32_t n) { return gParamTable[n].paramClass == paramClass; });
}

std::string AllButToolLines() {
  return ParamLines([](int32_t n) { return gParamTable[n].paramClass != pcTool; });
}

// The old program file with the machine parameters brought up to date: blank
// and comment lines are dropped, machine lines rewritten, every other line
// (job, tool and text parameters, the external editor, unknown keys) copied
// byte for byte. Machine parameters the old file lacks are appended in table
// order, so a file from an older program gains the newer parameters once.
std::string MergedProgramLines(std::FILE* oldFile) {
  std::vector<bool> named(static_cast<std::size_t>(kParamCount), false);
  std::string text;
  TTextLineReader reader(oldFile);
  std::string line;
  while (reader.Next(line)) {
    TTokenCursor cursor(line);
    const std::string_view key = cursor.Next(" =\t");
    if (key.empty() || key.front() == '*') continue;
    const int32_t number = FindParam(UpperAscii(key).c_str());
    if (number >= 0) named[static_cast<std::size_t>(number)] = true;
    if (number >= 0 && IsMachineParam(number) && ParamKind(number) != TParamKind::ExternalEditor) {
      AppendParamLine(text, number);
    } else {
      text += line;
      text += '\n';
    }
  }
  for (int32_t number = 0; gParamTable[number].name != nullptr; ++number) {
    if (IsMachineParam(number) && !named[static_cast<std::size_t>(number)]) AppendParamLine(text, number);
  }
  return text;
}

bool SaveOrReport(const std::string& path, const std::string& text) {
  if (SaveTextFile(path, ChangeExt(path, "$$$"), text)) return true;
  ShowError(kCannotCreateFile, 0, nullptr);
  return false;
}

}  // namespace

int32_t GetParamClamped(int32_t number) {
  if (number < 0 || number >= kParamCount) return 0;
  const TParamEntry& entry = gParamTable[number];
  return std::clamp(entry.value, entry.minimum, std::max(entry.minimum, entry.maximum));
}

bool WriteParamFiles(const std::string& givenPath) {
  const std::string programTpi = ProgramFileName("TPI");
  const bool pcc = gParamTable[param::PCC].value != 0;
  std::string path = givenPath;
  if (gParamTable[param::NOPRJPAR].value != 0 ||
      path.find(NameWithExt(programTpi, "TPI")) != std::string::npos) {
    path.clear();
  }

  bool saved = true;
  if (!path.empty() && !pcc) {
    gParamFile = ChangeExt(path, "TPI");
    gToolFile = ChangeExt(path, "TPW");
    saved &= SaveOrReport(gParamFile, ClassLines(pcJob));
    saved &= SaveOrReport(gToolFile, ClassLines(pcTool));
  }

  // A job, or the outside CAM program's transfer file, means the program's
  // file keeps its job values: only the machine parameters are brought up to
  // date. Without an old file to merge into, the file is written in full so
  // that no machine parameter is lost.
  const bool fullMode = path.empty() && !platform::FileExistsNoCase(ProgramFileName("TMP"));
  std::string programText;
  std::FILE* oldFile = fullMode ? nullptr : OpenOwnFile(programTpi);
  if (oldFile != nullptr) {
    programText = MergedProgramLines(oldFile);
    std::fclose(oldFile);
  } else {
    programText = AllButToolLines();
  }
  saved &= SaveOrReport(programTpi, programText);
  if (fullMode) saved &= SaveOrReport(ProgramFileName("TPW"), ClassLines(pcTool));

  if (gMacrosChanged != 0) saved &= WriteMacroFile();

  if (pcc && gControllerVersion >= kStoresParamsVersion && gProgramState != psCommand) {
    if (PushState(psCommand)) gCommandNumber = kStoreParamsCommand;
  }
  return saved;
}
