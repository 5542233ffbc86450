// What becomes of a return file that could not be written: it must never be
// left with an earlier run's code for a caller to take as this run's.
#pragma once

#include <velinst/setup_errors.h>

#include <cstdint>
#include <string>

namespace velinst {

struct UnwrittenReturnFile {
  // 0 when no file holds an earlier code any more (it was removed, or there
  // was none); else the code the run ends with instead of its own: the
  // return file could not be written (0x1018xxxx, with the Windows error of
  // the write), so the status never follows a code the file holds from before.
  ErrorCode code = kErrorSuccess;
  std::string text;  // what the output says
};

// After a write of the return file at path failed with the Windows error
// given: removes the earlier file it leaves (never a folder, nor a file
// another program holds), and says on the standard error what is left.
UnwrittenReturnFile settleUnwrittenReturnFile(const std::string& path, std::uint32_t writeError);

}  // namespace velinst
