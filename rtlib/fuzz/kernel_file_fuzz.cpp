// Fuzz target of the driver key's "Files" value: any bytes give a kernel file
// name that is a part of the value or the library's name with ".sys".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/kernel_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string files(reinterpret_cast<const char*>(data), size);
  const BVC::String kernel_file = vemrel::kernelFileName(files.c_str(), "vemrel.dll");
  const std::string name(kernel_file.text(), kernel_file.length());
  if (name != "vemrel.sys" && files.find(name) == std::string::npos) __builtin_trap();
  return 0;
}
