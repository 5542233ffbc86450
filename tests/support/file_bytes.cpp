// Reading a whole file for the tests.
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace torvik_test {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace torvik_test
