// A stand-in for the system's INF engine host: it appends its command line
// (the words after its own name) as one line to rundll32.log beside itself.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  std::ofstream log(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rundll32.log", std::ios::app);
  for (int index = 1; index < argc; ++index) log << (index > 1 ? " " : "") << argv[index];
  log << "\n";
  return 0;
}
