// A text listing of the element lists, for golden-file tests of the readers
// and for tracing a conversion.
#pragma once

#include <string>

// One line per element: list, index, type, axis mask, pen, tool, source line
// and the four values with four decimals; then the element count and the
// X/Y extents. Numbers never depend on the locale.
std::string DumpJobElements();
// True when every list ends (no element links back into it) and its tail is
// its last element.
bool JobListLinksConsistent();
