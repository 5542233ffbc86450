#include "process/process_stat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::process {

// The name before the fields may hold spaces and parentheses, so the fields
// count from the last ')'.
bool ReadProcessStat(pid_t id, char& state, uint64_t& start_time) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(id));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  const char* field = std::strrchr(text, ')');
  if (field == nullptr || field[1] != ' ') return false;
  state = field[2];
  ++field;  // the space before the 3rd field
  for (int number = 3; number < 22; ++number) {
    field = std::strchr(field + 1, ' ');
    if (field == nullptr) return false;
  }
  start_time = std::strtoull(field + 1, nullptr, 10);
  return true;
}

}  // namespace platform::process
