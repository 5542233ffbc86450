// Every write to a machine's port passes the port-write gate: a scan of the
// real sources of the platform, the driver library and the controller finds
// each way a byte can reach a port (a port backend's write, a real parallel
// port's register write, its device's write requests, the processor's out
// instructions and the rights for them) only at the places that stand
// behind the gate, each with its reason. So the next write path cannot go
// around it: it fails here until it passes SimKernel::writePort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct WriteSite {
  const char* what;
  std::regex pattern;
  // The sources where it may stand, with the reason; empty: nowhere.
  std::map<std::string, std::string> allowed;
};

const std::vector<WriteSite>& Sites() {
  static const std::vector<WriteSite> sites = {
      {"a port backend's write (three arguments: port, value, width)",
       std::regex(R"((\.|->)\s*write\s*\(\s*[^,()]+(\([^()]*\))?[^,()]*,[^,()]+(\([^()]*\))?[^,()]*,[^,()]+\))"),
       {{"rtlib/src/simkernel/sim_io_ports.cpp", "SimKernel::writePort and writeThrough: the gate's pass first"},
        {"rtlib/src/simkernel/parallel_port_backend.cpp",
         "the real port's backend hands the other ports on, reached only through the gate"}}},
      {"a real parallel port's register write", std::regex(R"(\bWrite(Data|Control)\s*\()"),
       {{"rtlib/src/simkernel/parallel_port_backend.cpp", "the real port's backend, reached only through the gate"},
        {"platform/src/devices/parallel_port.cpp", "PpdevPort's own definitions"},
        {"platform/include/platform/parallel_port.h", "the interface's declarations"}}},
      {"a write request of the ppdev device", std::regex(R"(\bPPW(DATA|CONTROL)\b)"),
       {{"platform/src/devices/parallel_port.cpp",
         "PpdevPort's register writes, and its fatal-end write after the fatal end shut the gate"}}},
      {"the processor's out instructions or the rights for them",
       std::regex(R"(\bout[bwl](_p)?\s*\(|\bioperm\s*\(|\biopl\s*\(|/dev/port\b)"),
       {}},
  };
  return sites;
}

// The text with comments blanked, line breaks kept.
std::string WithoutComments(const std::string& source) {
  std::string code = source;
  for (std::size_t i = 0; i < code.size();) {
    std::size_t end = std::string::npos;
    if (code.compare(i, 2, "//") == 0) {
      end = code.find('\n', i);
    } else if (code.compare(i, 2, "/*") == 0) {
      end = code.find("*/", i + 2);
      if (end != std::string::npos) end += 2;
    } else {
      ++i;
      continue;
    }
    if (end == std::string::npos) end = code.size();
    for (std::size_t j = i; j < end; ++j) {
      if (code[j] != '\n') code[j] = ' ';
    }
    i = end;
  }
  return code;
}

TEST(PortWriteSitesScanTest, EveryPortWriteStandsBehindTheGate) {
  const fs::path root = TORVIK_PROJECT_SOURCE_DIR;
  std::map<std::string, int> seen_where_allowed;
  int sources = 0;
  for (const char* folder : {"platform", "rtlib", "softctl", "classlib"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      if (!entry.is_regular_file() || relative.find("/tests/") != std::string::npos) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h" && extension != ".c") continue;
      ++sources;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string code = WithoutComments(text.str());
      for (const WriteSite& site : Sites()) {
        for (auto match = std::sregex_iterator(code.begin(), code.end(), site.pattern);
             match != std::sregex_iterator(); ++match) {
          if (site.allowed.contains(relative)) {
            ++seen_where_allowed[std::string(site.what) + " in " + relative];
            continue;
          }
          const auto line = 1 + std::count(code.begin(), code.begin() + match->position(), '\n');
          ADD_FAILURE() << site.what << " past the gate: " << relative << ":" << line << ": " << match->str();
        }
      }
    }
  }
  EXPECT_GT(sources, 300);
  // The scan sees every place it allows: it would see one elsewhere.
  for (const WriteSite& site : Sites()) {
    for (const auto& [path, reason] : site.allowed) {
      EXPECT_GT(seen_where_allowed[std::string(site.what) + " in " + path], 0) << site.what << " in " << path;
    }
  }
}

}  // namespace
