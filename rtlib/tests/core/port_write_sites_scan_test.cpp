// Every write to a machine's port passes the port-write gate: a scan of the
// real sources of every folder of the suite (tests/support/suite_sources.h)
// finds each way a byte can reach a port (a port backend's write, a real
// parallel port's register write, its device's write requests, by name or
// made by hand, the processor's out instructions, in code or in assembly,
// and the rights for them, by call or by system call) only at the places
// that stand behind the gate, each with its reason. So the next write path
// cannot go around it: it fails here until it passes SimKernel::writePort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/suite_sources.h"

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
      {"a real parallel port's register write", std::regex(R"(\bWrite(Data|Control|BytesAtFatalEndNow)\s*\()"),
       {{"rtlib/src/simkernel/parallel_port_backend.cpp",
         "the real port's backend, reached only through the gate; its off state written directly by the close "
         "after the session's end"},
        {"platform/src/devices/parallel_port.cpp", "PpdevPort's own definitions"},
        {"platform/include/platform/parallel_port.h", "the interface's declarations"}}},
      {"a write request of the ppdev device", std::regex(R"(\bPPW(DATA|CONTROL)\b|\bPP_IOCTL\b|\b0x4001708[46]\b)"),
       {{"platform/src/devices/parallel_port.cpp",
         "PpdevPort's register writes, and its fatal-end write after the fatal end shut the gate"}}},
      {"the processor's out instructions or the rights for them",
       std::regex(R"(\bout[bwl](_p)?\s*\(|"[^"\n]*\bouts?[bwl]?\s+%%?\w)"
                  R"(|\bioperm\s*\(|\biopl\s*\(|\b(SYS|__NR)_(ioperm|iopl)\b|/dev/port\b)"),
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

// The port writes in one source's code, each with the site it is.
std::vector<std::pair<const WriteSite*, std::string>> PortWrites(const std::string& source) {
  const std::string code = WithoutComments(source);
  std::vector<std::pair<const WriteSite*, std::string>> writes;
  for (const WriteSite& site : Sites()) {
    for (auto match = std::sregex_iterator(code.begin(), code.end(), site.pattern); match != std::sregex_iterator();
         ++match) {
      const auto line = 1 + std::count(code.begin(), code.begin() + match->position(), '\n');
      writes.emplace_back(&site, std::to_string(line) + ": " + match->str());
    }
  }
  return writes;
}

TEST(PortWriteSitesScanTest, EveryPortWriteStandsBehindTheGate) {
  const fs::path root = TORVIK_PROJECT_SOURCE_DIR;
  std::map<std::string, int> seen_where_allowed;
  std::map<std::string, int> sources_per_folder;
  int sources = 0;
  for (const torvik_test::SuiteSource& source : torvik_test::SuiteSources(root)) {
    ++sources;
    ++sources_per_folder[source.relative.substr(0, source.relative.find('/'))];
    for (const auto& [site, write] : PortWrites(source.text)) {
      if (site->allowed.contains(source.relative)) {
        ++seen_where_allowed[std::string(site->what) + " in " + source.relative];
        continue;
      }
      ADD_FAILURE() << site->what << " past the gate: " << source.relative << ":" << write;
    }
  }
  EXPECT_GT(sources, 300);
  // Every folder of the suite was read, not only the driver's own.
  for (const std::string& folder : torvik_test::SuiteFolders(root)) {
    EXPECT_GT(sources_per_folder[folder], 0) << folder;
  }
  for (const char* folder : {"app", "classlib", "platform", "rtlib", "setup", "sim", "softctl", "uninstall"}) {
    EXPECT_GT(sources_per_folder[folder], 0) << folder;
  }
  // The scan sees every place it allows: it would see one elsewhere.
  for (const WriteSite& site : Sites()) {
    for (const auto& [path, reason] : site.allowed) {
      EXPECT_GT(seen_where_allowed[std::string(site.what) + " in " + path], 0) << site.what << " in " << path;
    }
  }
}

// Each spelling of a port write is seen; what writes no port is not.
TEST(PortWriteSitesScanTest, TheScanSeesEverySpellingOfAPortWrite) {
  const char* const writes[] = {
      "backend->write(port, value, 1);",
      "port_->WriteData(0x10);",
      "port->WriteBytesAtFatalEndNow();",
      "ioctl(fd, PPWCONTROL, &byte);",
      "ioctl(fd, _IOW(PP_IOCTL, 0x86, unsigned char), &byte);",
      "ioctl(fd, 0x40017086, &byte);",
      "outb(0x10, 0x378);",
      "asm volatile(\"outb %%al, %%dx\" : : \"a\"(value), \"d\"(port));",
      "ioperm(0x378, 3, 1);",
      "iopl(3);",
      "syscall(SYS_iopl, 3);",
      "const int fd = open(\"/dev/port\", O_RDWR);",
  };
  for (const char* line : writes) EXPECT_FALSE(PortWrites(line).empty()) << line;
  const char* const none[] = {
      "stream.write(bytes, count);",
      "std::cout << value;",
      "const int left = out % 2;",
      "// outb(0x10, 0x378) in a comment",
  };
  for (const char* line : none) EXPECT_TRUE(PortWrites(line).empty()) << line;
}

}  // namespace
