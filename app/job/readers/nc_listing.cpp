// The NC listing written by the readers.
#include "job/readers/nc_listing.h"

#include <cstdio>
#include <string>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"

namespace {

// Null while no file is open, also when gNcfFile is empty; statements are still counted then.
std::FILE* gListing = nullptr;

}  // namespace

void StartNcListing() {
  if (!NcListingOn()) return;
  gSourceLine = 0;
  // A listing still open from an earlier start is closed first, so its handle is not lost.
  CloseNcListing();
  if (!gNcfFile.empty()) gListing = platform::OpenLogFile(gNcfFile, false);
}

void WriteNumberedListingLine(std::string_view statement) {
  if (!NcListingOn()) return;
  ++gSourceLine;
  if (gListing == nullptr) return;
  char number[16];
  // Statements start at column 8: number 12 is padded to six characters and followed by one space.
  std::snprintf(number, sizeof number, "%-6d ", static_cast<int>(gSourceLine));
  std::string line = number;
  line.append(statement);
  line.push_back('\n');
  platform::WriteText(gListing, line);
}

void CloseNcListing() {
  if (gListing != nullptr) std::fclose(gListing);
  gListing = nullptr;
}
