// The folder of the last measurement or teach-in file (setting LastMessDir),
// where the file dialogs of digitizing and teach-in start.
#pragma once

#include <string>

// The stored path up to and including its last separator; "" when none is
// stored or it names no folder.
std::string LastMeasurementFolder();
