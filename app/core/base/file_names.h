// Names of the program's own files, all derived from the program path.
#pragma once

#include <string>

// The program's path with its file name upper-cased (".../TORVIK"); the
// directory keeps its own case, since Linux file names are case-sensitive.
extern std::string gProgramPath;
extern std::string gNcfFile;   // NCF: numbered listing written by the readers
extern std::string gTmpFile;   // TMP: transfer file of the outside CAM program
extern std::string gHelpFile;  // HLP; empty when absent
extern std::string gPdfFile;   // PDF; empty when absent
extern std::string gJobFile;   // current job file; empty = none

// Sets gProgramPath from the platform and derives gNcfFile and gTmpFile.
void InitProgramFileNames();
// Every name empty, no job file.
void ResetProgramFileNames();
