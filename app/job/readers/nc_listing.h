// The NC listing <program>.NCF: one numbered line per source statement, so
// the file-list window can show the statement that is running.
#pragma once

#include <string_view>

#include "core/base/param_table.h"

// Whether the listing is written (NCFENSTER). Asked for every statement read.
inline bool NcListingOn() { return Param(param::NCFENSTER) != 0; }

// When NCFENSTER is on: gSourceLine := 0 and a fresh listing file.
void StartNcListing();
// When NCFENSTER is on: advances gSourceLine and writes the statement as
// "%-6d %s" with a CR LF line end.
void WriteNumberedListingLine(std::string_view statement);
// Closes the listing file if it is open.
void CloseNcListing();
