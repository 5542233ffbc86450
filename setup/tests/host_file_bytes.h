// The whole of a host file (a fixture), for the setup program's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velinst_test {

inline std::string hostFileBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace velinst_test
