// The program's own file names, derived from its path.
#include "core/base/file_names.h"

#include <initializer_list>

#include "core/base/file_name_utils.h"
#include "platform/program_files.h"

std::string gProgramPath;
std::string gNcfFile;
std::string gTmpFile;
std::string gHelpFile;
std::string gPdfFile;
std::string gJobFile;

void InitProgramFileNames() {
  gProgramPath = platform::ProgramPath();
  // Needs gProgramPath set first: a path ending in TORVIK gives TORVIK.NCF in the same directory.
  gNcfFile = ChangeExt(gProgramPath, "NCF");
  gTmpFile = ChangeExt(gProgramPath, "TMP");
}

void ResetProgramFileNames() {
  // While gTmpFile is empty, DeleteTransferFile does nothing, so no file is deleted until the name
  // is set again.
  for (std::string* name : {&gProgramPath, &gNcfFile, &gTmpFile, &gHelpFile, &gPdfFile, &gJobFile}) name->clear();
}
