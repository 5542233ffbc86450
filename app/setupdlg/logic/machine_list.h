// The machine builder's first-start files: the machine list TORVIK.MAT (one
// machine a line: name, set-up file, parameter file) and a machine's set-up
// file, whose KEY=values lines become controller configuration lines.
#pragma once

#include <string>
#include <vector>

struct TMachineEntry {
  std::string name;
  std::string setupFile;  // upper case; empty when the line names none
  std::string paramFile;  // upper case; empty when the line names none
};

// One line of the machine list (without its line end). Fields are separated
// by commas, empty ones skipped; the second and third fields are classified
// by content: "SYS" names the set-up file, else "TPI" the parameter file.
TMachineEntry ParseMachineLine(const std::string& line);

// The controller lines ("...\r") that one set-up file line yields, in order.
std::vector<std::string> SetupLinesOf(const std::string& line);
