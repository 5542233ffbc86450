// A job file as the operator opens one: written to path, its format detected
// from the text, read in and converted, and the view fitted to it.
#pragma once

#include <fstream>
#include <string>

#include "core/base/file_names.h"
#include "core/base/state_stack.h"
#include "job/load/format_detection.h"
#include "job/load/job_loader.h"

inline void LoadJobFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  gJobFile = path;
  DetectFileFormat();
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();  // converts
  LoadConvertStep();  // the origin of the fitted view
}
