// The return file's status rules: a run never leaves an earlier run's code
// for a caller to take as its own, whether it ends killed part-way or its
// return file cannot be written.
#pragma once

#include <velinst/setup_errors.h>

#include <bvc/file_name.h>
#include <bvc/string.h>

#include <cstdint>
#include <string>

namespace velinst {

// What the return file says from before a run changes anything until its
// end writes its outcome: an end by any signal, a kill or a power loss
// leaves this, never an earlier run's "Ok.". Both paths write it first
// (the version-8 runner's markRunUnfinished, the legacy path's run); while
// it stands, a notice (code 0) keeps this code with its own text.
inline constexpr ErrorCode kRunNotFinished = BVERROR_OPERATION_ABORTED;
inline constexpr const char* kRunNotFinishedText = "The run has not finished: it ended before it could write its result.";

// Writes the return file at path whole: the code and the message as its
// [ReturnValues]; false (the last error set) where it could not be written.
bool writeReturnValues(const BVC::FileName& path, ErrorCode code, const BVC::String& message);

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
