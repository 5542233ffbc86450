// Comparison of a text with a golden file; TORVIK_UPDATE_GOLDEN=1 rewrites
// the golden file instead.
#pragma once

#include <string>

// Empty when text equals the golden file, else a message naming the difference.
std::string CompareWithGolden(const std::string& goldenName, const std::string& text);
