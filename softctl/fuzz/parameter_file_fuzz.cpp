// Fuzz target: the text of TVLINK.SYS through the reader. The set-up it
// leaves is written, which must pass the file check of the next start; for
// inputs of odd length it is read back too, which must give the same text
// (the read of a whole written file costs more than most inputs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/controller_params.h"
#include "files/parameter_file.h"
#include "files/parameter_file_check.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"

namespace {

// The built-in set-up, as a start-up has it before it reads the file.
void reset_setup() {
  tvlink::restore_builtin_parameters();
  tvlink::clear_signal_tables();
  tvlink::reset_parameter_defaults();
}

std::string read_and_write(std::string_view text) {
  reset_setup();
  tvlink::read_parameter_file(text);
  return tvlink::parameter_file_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string written = read_and_write(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tvlink::parameter_file_bytes_valid(written)) std::abort();
  if (size % 2 == 1 && read_and_write(written) != written) std::abort();
  return 0;
}
