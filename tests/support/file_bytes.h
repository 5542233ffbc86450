// The whole content of a file as bytes, for comparing what a program wrote.
#pragma once

#include <string>

namespace torvik_test {

// Empty when the file cannot be read.
std::string FileBytes(const std::string& path);

}  // namespace torvik_test
