// Every write to a file of the platform, the setup program and the
// uninstaller goes through the write gateway (files/write_gateway.h): a scan
// of their real sources for the raw calls that write, rename, delete, make
// or remove a folder or change a mode finds none outside the gateway and a
// short list of sources with their reasons. So the next write site cannot
// be forgotten: it fails here until it goes through the gateway.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sources that may make raw calls, each with its reason.
struct Allowed {
  const char* path;  // below the project's folder
  const char* reason;
};
constexpr Allowed kAllowed[] = {
    {"platform/src/files/write_gateway.cpp", "the gateway itself"},
    {"platform/src/files/root_walk.cpp", "the gateway's walk, which makes the folders on its way"},
    {"platform/src/serial/serial_port.cpp", "opens a serial device node to read and write, no file"},
    {"platform/src/devices/parallel_port.cpp", "opens a parallel port's device node, no file"},
    {"platform/src/objects/object_segment.cpp", "sizes and opens up shared memory objects, no files"},
    {"platform/src/ipc/pipe_server.cpp", "binds sockets to abstract names, which make no file"},
    {"platform/src/objects/process_claim.cpp", "writes its holder's name into a shared memory object, no file"},
};
// Test programs and fixtures make the files they test with.
constexpr std::string_view kTestFolder = "/tests/";

// Calls that always change the file system (a socket bound to a path is an
// entry made; a shell or a tool started by name may write anything).
const std::set<std::string> kAlwaysWrite = {
    "rename",   "renameat", "renameat2", "unlink",   "unlinkat", "rmdir",    "mkdir",    "mkdirat",
    "mkfifo",   "mkfifoat", "mknod",     "mknodat",  "chmod",    "fchmod",   "fchmodat", "lchmod",
    "chown",    "fchown",   "fchownat",  "lchown",   "truncate", "ftruncate", "link",    "linkat",
    "symlink",  "symlinkat", "utime",    "utimes",   "futimes",  "lutimes",  "utimensat", "futimens",
    "mkstemp",  "mkostemp", "mkdtemp",   "tmpfile",  "creat",
    "mkstemps", "mkostemps", "mkstemp64", "creat64", "truncate64", "ftruncate64", "fallocate", "posix_fallocate",
    "setxattr", "lsetxattr", "fsetxattr", "removexattr", "lremovexattr", "fremovexattr", "bind", "system", "popen",
};
// Those of them whose names are never anything else: taken as a value (a
// function pointer, a macro's argument) they still count.
const std::set<std::string> kDistinctWrites = {
    "renameat",  "renameat2", "unlink",    "unlinkat",  "rmdir",     "mkdirat",   "mkfifo",    "mkfifoat",
    "mknodat",   "fchmod",    "fchmodat",  "lchmod",    "fchown",    "fchownat",  "lchown",    "ftruncate",
    "linkat",    "symlinkat", "utimensat", "futimens",  "lutimes",   "mkstemp",   "mkostemp",  "mkdtemp",
    "mkstemps",  "mkostemps", "setxattr",  "lsetxattr", "fsetxattr", "removexattr", "posix_fallocate",
};
// Calls that open a file with flags: whether they write is in the flags.
const std::set<std::string> kOpenCalls = {"open", "openat", "open64", "openat64", "open_by_handle_at",
                                          "posix_spawn_file_actions_addopen"};
// Calls that start another program: a file tool named there writes.
const std::set<std::string> kStartCalls = {"execl", "execlp", "execle", "execv", "execvp", "execve", "execvpe",
                                           "posix_spawn", "posix_spawnp"};
// The file system library's calls that write, by name.
const std::set<std::string> kFilesystemWrites = {
    "create_directory", "create_directories", "create_symlink", "create_directory_symlink", "create_hard_link",
    "copy",             "copy_file",          "copy_symlink",   "remove",                   "remove_all",
    "rename",           "resize_file",        "permissions",    "last_write_time",
};
const std::regex kOpenWriteFlags(R"(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE)");
const std::regex kAnyOpenFlag(R"(\bO_[A-Z]+)");

struct Finding {
  int line = 0;
  std::string call;
};

// The text with comments blanked, and a copy with string and character
// literals blanked too (quotes kept): names are matched in the second, the
// arguments read from the first. Line breaks stay where they were.
struct Code {
  std::string with_literals;
  std::string bare;
};

Code CodeOf(std::string_view source) {
  Code code{std::string(source), std::string(source)};
  const auto blank = [&](std::size_t from, std::size_t to, bool literal_only) {
    for (std::size_t i = from; i < to && i < source.size(); ++i) {
      if (source[i] == '\n') continue;
      code.bare[i] = ' ';
      if (!literal_only) code.with_literals[i] = ' ';
    }
  };
  for (std::size_t i = 0; i < source.size();) {
    if (source.compare(i, 8, "#include") == 0 && (i == 0 || source[i - 1] == '\n')) {
      const std::size_t end = source.find('\n', i);
      blank(i, end, false);  // "#include <fstream>" names a header, it opens nothing
      i = end == std::string_view::npos ? source.size() : end;
    } else if (source.compare(i, 2, "//") == 0) {
      const std::size_t end = source.find('\n', i);
      blank(i, end, false);
      i = end == std::string_view::npos ? source.size() : end;
    } else if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? source.size() : end + 2;
      blank(i, stop, false);
      i = stop;
    } else if (source.compare(i, 2, "R\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1])))) {
      const std::size_t open = source.find('(', i);
      const std::string close = ")" + std::string(source.substr(i + 2, open - i - 2)) + "\"";
      const std::size_t end = source.find(close, open);
      const std::size_t stop = end == std::string_view::npos ? source.size() : end + close.size();
      blank(i + 1, stop, true);
      i = stop;
    } else if (source[i] == '"' || (source[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(source[i - 1]))))) {
      const char quote = source[i];
      std::size_t end = i + 1;
      while (end < source.size() && source[end] != quote && source[end] != '\n') end += source[end] == '\\' ? 2 : 1;
      blank(i + 1, end, true);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return code;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifier that ends just before at (after blanks), and where it starts.
std::string_view WordBefore(std::string_view text, std::size_t at, std::size_t& start) {
  while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1]))) --at;
  start = at;
  while (start > 0 && IsNameCharacter(text[start - 1])) --start;
  return text.substr(start, at - start);
}

// The arguments of the call whose "(" is at open, split at the commas of
// its own level; nullopt when the parentheses do not close.
std::optional<std::vector<std::string>> Arguments(const Code& code, std::size_t open, std::size_t& close) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (std::size_t i = open; i < code.bare.size(); ++i) {
    const char c = code.bare[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (depth == 0) {
      close = i;
      if (arguments.size() == 1 && arguments[0].find_first_not_of(" \t\n") == std::string::npos) arguments.clear();
      return arguments;
    }
    if (i == open) continue;
    if (c == ',' && depth == 1) {
      arguments.emplace_back();
    } else {
      arguments.back() += code.with_literals[i];
    }
  }
  return std::nullopt;
}

// How a name before "(" is reached: a member or another class's (never a
// raw call), the standard library's or the global one (unqualified or not),
// the file system library's (by any name it is given), or a declaration of
// a function of that name.
enum class Reach { kMember, kPlain, kUnqualified, kFilesystem, kDeclaration };

Reach ReachOf(std::string_view bare, std::size_t name_start, const std::set<std::string>& filesystem_names) {
  std::size_t at = name_start;
  while (at > 0 && std::isspace(static_cast<unsigned char>(bare[at - 1]))) --at;
  if (at >= 1 && bare[at - 1] == '.') return Reach::kMember;
  if (at >= 2 && bare.substr(at - 2, 2) == "->") return Reach::kMember;
  if (at >= 2 && bare.substr(at - 2, 2) == "::") {
    std::size_t qualifier_start = 0;
    const std::string_view qualifier = WordBefore(bare, at - 2, qualifier_start);
    if (qualifier.empty() || qualifier == "std") return Reach::kPlain;
    if (filesystem_names.contains(std::string(qualifier))) return Reach::kFilesystem;
    return Reach::kMember;
  }
  std::size_t word_start = 0;
  const std::string_view word = WordBefore(bare, at, word_start);
  static const std::set<std::string_view> kBeforeCalls = {"return", "else", "do", "throw", "case", "co_return"};
  if (!word.empty() && word_start + word.size() == at && !kBeforeCalls.contains(word)) return Reach::kDeclaration;
  if (at >= 1 && (bare[at - 1] == '*' || bare[at - 1] == '&' || bare[at - 1] == '>')) {
    // "FILE* fopen(", "int& open(", "std::optional<int> open(": a declaration;
    // "a && open(", "x > open(" are calls.
    if (at >= 2 && (bare[at - 2] == '&' || bare[at - 2] == '-' || bare[at - 2] == ' ')) return Reach::kUnqualified;
    return Reach::kDeclaration;
  }
  return Reach::kUnqualified;
}

// The names the source gives the file system library ("namespace stdfs =
// std::filesystem;"), besides the usual ones.
std::set<std::string> FilesystemNames(const std::string& bare) {
  std::set<std::string> names = {"fs", "filesystem"};
  static const std::regex kAlias(
      R"(\bnamespace\s+(\w+)\s*=\s*(::\s*)?std\s*::\s*(experimental\s*::\s*)?filesystem\s*;)");
  for (auto match = std::sregex_iterator(bare.begin(), bare.end(), kAlias); match != std::sregex_iterator(); ++match) {
    names.insert((*match)[1]);
  }
  return names;
}

// The functions the source defines as members of its classes
// ("bool File::rename(...) {"): unqualified, a call of one of those names
// inside them is the member's, not the C library's.
std::set<std::string> MemberNames(const std::string& bare) {
  std::set<std::string> names;
  static const std::regex kDefinition(
      R"(\b(\w+)\s*::\s*(\w+)\s*\([^;{}]*\)\s*(const\s*)?(noexcept\s*)?(override\s*)?[{:])");
  for (auto match = std::sregex_iterator(bare.begin(), bare.end(), kDefinition); match != std::sregex_iterator();
       ++match) {
    const std::string qualifier = (*match)[1];
    if (qualifier != "std" && !FilesystemNames(bare).contains(qualifier)) names.insert((*match)[2]);
  }
  return names;
}

// The text of the named constants of the source ("constexpr int kFlags =
// O_RDONLY | O_NOFOLLOW;"), put in place of their names in a call's flags.
std::string WithConstants(std::string text, const std::string& source) {
  static const std::regex kName(R"(\b[A-Za-z_]\w*\b)");
  std::string resolved;
  std::size_t last = 0;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), kName); match != std::sregex_iterator(); ++match) {
    const std::regex definition("\\b(constexpr|const)\\s+[\\w:]+\\s+" + match->str() + "\\s*=\\s*([^;]*);");
    std::smatch defined;
    resolved += text.substr(last, static_cast<std::size_t>(match->position()) - last);
    resolved += std::regex_search(source, defined, definition) ? defined[2].str() : match->str();
    last = static_cast<std::size_t>(match->position() + match->length());
  }
  return resolved + text.substr(last);
}

// Whether the flags of an open call (the text of its arguments) may write:
// written out, or through the source's named constants; flags the scan
// cannot read count as a write.
bool OpenMayWrite(const std::string& arguments_text, const std::string& source) {
  const std::string flags = WithConstants(arguments_text, source);
  return std::regex_search(flags, kOpenWriteFlags) || !std::regex_search(flags, kAnyOpenFlag);
}

// The raw calls in a source that write to the file system.
std::vector<Finding> RawWrites(std::string_view source) {
  const Code code = CodeOf(source);
  std::vector<Finding> found;
  const auto line_of = [&](std::size_t at) {
    return 1 + static_cast<int>(std::count(code.bare.begin(), code.bare.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  const std::set<std::string> filesystem_names = FilesystemNames(code.bare);
  const std::set<std::string> member_names = MemberNames(code.bare);
  static const std::regex kCall(R"(\b([A-Za-z_][A-Za-z_0-9]*)\s*\()");
  for (auto match = std::sregex_iterator(code.bare.begin(), code.bare.end(), kCall); match != std::sregex_iterator();
       ++match) {
    const std::string name = (*match)[1];
    const std::size_t start = static_cast<std::size_t>(match->position(1));
    const std::size_t open = static_cast<std::size_t>(match->position(0) + match->length(0) - 1);
    const bool candidate = kAlwaysWrite.contains(name) || kFilesystemWrites.contains(name) ||
                           kOpenCalls.contains(name) || kStartCalls.contains(name) || name == "fopen" || name == "freopen" || name == "fopen64" ||
                           name == "freopen64" || name == "syscall" || name == "ioctl";
    if (!candidate) continue;
    const Reach reach = ReachOf(code.bare, start, filesystem_names);
    if (reach == Reach::kMember || reach == Reach::kDeclaration) continue;
    if (reach == Reach::kUnqualified && member_names.contains(name)) continue;
    std::size_t close = open;
    const std::optional<std::vector<std::string>> arguments = Arguments(code, open, close);
    if (!arguments) continue;
    const std::string arguments_text = code.with_literals.substr(open, close - open + 1);
    const bool from_std = reach == Reach::kPlain && code.bare.compare(start >= 5 ? start - 5 : 0, 5, "std::") == 0;
    bool writes = false;
    if (reach == Reach::kFilesystem) {
      writes = kFilesystemWrites.contains(name) && (name != "last_write_time" || arguments->size() >= 2);
    } else if (kOpenCalls.contains(name)) {
      // open needs a path and flags, openat a folder besides: fewer
      // arguments are another function of that name.
      const std::size_t least = name == "open" || name == "open64" ? 2 : 3;
      writes = arguments->size() >= least && OpenMayWrite(arguments_text, code.with_literals);
    } else if (name == "syscall") {
      static const std::regex kSystemCall(R"(\bSYS_(\w+))");
      std::smatch called;
      if (std::regex_search(arguments_text, called, kSystemCall)) {
        const std::string call = called[1];
        writes = kAlwaysWrite.contains(call) ||
                 (call.starts_with("open") && std::regex_search(arguments_text, kOpenWriteFlags));
      }
    } else if (name == "ioctl") {
      static const std::regex kSettingRequest(
          R"(\b(FS_IOC_SETFLAGS|FS_IOC_FSSETXATTR|FICLONE|FICLONERANGE|FIDEDUPERANGE)\b)");
      writes = std::regex_search(arguments_text, kSettingRequest);
    } else if (kStartCalls.contains(name)) {
      static const std::regex kFileTool(
          R"re("(/usr)?(/s?bin/)?(rm|cp|mv|ln|chmod|chown|mkdir|rmdir|touch|install|tee|dd|truncate|sh|bash)")re");
      writes = std::regex_search(arguments_text, kFileTool);
    } else if (name == "fopen" || name == "freopen" || name == "fopen64" || name == "freopen64") {
      // Only a mode written out that reads and nothing else is no write.
      const std::string mode = arguments->size() >= 2 ? (*arguments)[1] : std::string();
      static const std::regex kReadOnlyMode(R"(^\s*"r[bt]*"\s*$)");
      writes = !std::regex_match(mode, kReadOnlyMode);
    } else if (name == "remove") {
      writes = arguments->size() == 1;  // the C library's; the algorithm takes three
    } else if (name == "rename") {
      writes = arguments->size() == 2;
    } else if (name == "bind") {
      writes = !from_std;  // std::bind makes a function object
    } else if (kAlwaysWrite.contains(name)) {
      writes = true;
    } else if (kFilesystemWrites.contains(name) && name != "copy") {
      writes = true;  // unqualified, as under "using namespace std::filesystem"
    }
    if (writes) found.push_back({line_of(start), name + arguments_text});
  }
  // A writing call's name taken as a value: through a function pointer or a
  // macro's argument the call is made where no "(" follows the name.
  static const std::regex kName(R"(\b[A-Za-z_][A-Za-z_0-9]*\b)");
  for (auto match = std::sregex_iterator(code.bare.begin(), code.bare.end(), kName); match != std::sregex_iterator();
       ++match) {
    if (!kDistinctWrites.contains(match->str())) continue;
    const std::size_t start = static_cast<std::size_t>(match->position());
    std::size_t after = start + static_cast<std::size_t>(match->length());
    while (after < code.bare.size() && std::isspace(static_cast<unsigned char>(code.bare[after]))) ++after;
    if (after < code.bare.size() && code.bare[after] == '(') continue;
    if (ReachOf(code.bare, start, filesystem_names) == Reach::kMember) continue;
    found.push_back({line_of(start), match->str() + " (taken as a value)"});
  }
  // A name the preprocessor builds is one the scan cannot read.
  for (std::size_t at = code.bare.find("##"); at != std::string::npos; at = code.bare.find("##", at + 2)) {
    found.push_back({line_of(at), "## (a name built by the preprocessor)"});
  }
  static const std::regex kStreamTypes(
      R"(\b(ofstream|fstream|filebuf|basic_ofstream|basic_fstream|wofstream|wfstream|basic_filebuf|wfilebuf)\b)"
      R"(|\bstdio_filebuf\b)");
  for (auto match = std::sregex_iterator(code.bare.begin(), code.bare.end(), kStreamTypes);
       match != std::sregex_iterator(); ++match) {
    found.push_back({line_of(static_cast<std::size_t>(match->position(0))), match->str()});
  }
  // Qt's file classes: those that write by being made, the static calls that
  // write, an open mode that writes; in a source that uses Qt, the folder
  // calls that write by their member names.
  static const std::regex kQtWrites(
      R"(\b(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings)\b)"
      R"(|\bQ(File|Dir)\s*::\s*(remove|rename|copy|link|setPermissions|resize|moveToTrash|mkdir|mkpath|rmdir|rmpath)\s*\()"
      R"(|\bQDir\s*::\s*removeRecursively\s*\()"
      R"(|\b(QIODevice|QIODeviceBase|QFile|QFileDevice)\s*::\s*(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)");
  for (auto match = std::sregex_iterator(code.bare.begin(), code.bare.end(), kQtWrites);
       match != std::sregex_iterator(); ++match) {
    found.push_back({line_of(static_cast<std::size_t>(match->position(0))), match->str()});
  }
  if (source.find("#include <Q") != std::string_view::npos) {
    static const std::regex kQtFolderCalls(
        R"((\.|->)\s*(mkdir|mkpath|rmdir|rmpath|removeRecursively|setPermissions)\s*\()");
    for (auto match = std::sregex_iterator(code.bare.begin(), code.bare.end(), kQtFolderCalls);
         match != std::sregex_iterator(); ++match) {
      found.push_back({line_of(static_cast<std::size_t>(match->position(0))), match->str()});
    }
  }
  return found;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The folders whose code writes under the Windows root: the platform, the
// setup program, the uninstaller, and the class library the setup program
// is built on.
constexpr const char* kScannedFolders[] = {"platform", "setup", "uninstall", "classlib"};
// The endings of the sources the scan reads, and those of code it cannot
// read (a script or another language's source would write unseen).
const std::set<std::string> kSourceEndings = {".cpp", ".h", ".cc", ".c", ".cxx", ".hpp", ".hh", ".inc", ".ipp"};
const std::set<std::string> kUnreadCodeEndings = {".java", ".kt", ".py", ".sh", ".bash", ".pl", ".rb",
                                                  ".js", ".lua", ".tcl", ".cs", ".go", ".rs"};

// The files of the scanned folders whose ending is one of endings, by their
// paths below the project's.
std::vector<std::string> FilesEndingIn(const std::set<std::string>& endings) {
  std::vector<std::string> sources;
  const fs::path project = TORVIK_PROJECT_SOURCE_DIR;
  for (const char* folder : kScannedFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(project / folder)) {
      if (!entry.is_regular_file() || !endings.contains(entry.path().extension().string())) continue;
      sources.push_back(fs::relative(entry.path(), project).generic_string());
    }
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

std::vector<std::string> Sources() { return FilesEndingIn(kSourceEndings); }

bool IsAllowed(const std::string& path) {
  return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const Allowed& allowed) { return path == allowed.path; });
}

// The scan itself, on the cases that must and must not count.
TEST(WriteSitesScanTest, TheScanFindsRawWritesAndNothingElse) {
  const struct {
    const char* code;
    bool writes;
  } cases[] = {
      {"int fd = open(p, O_RDONLY | O_CLOEXEC);", false},
      {"int fd = open(p, O_WRONLY | O_CLOEXEC);", true},
      {"fd = ::open(path.c_str(),\n    O_RDWR | O_CREAT, 0666);", true},
      {"openat(dir, name, O_PATH | O_NOFOLLOW);", false},
      {"openat(dir, name, O_TMPFILE | O_RDWR, 0600);", true},
      {"file.remove();", false},
      {"bool remove();", false},
      {"bool InstallFile::remove() {", false},
      {"std::remove(path.c_str());", true},
      {"if (x) remove(path);", true},
      {"std::remove(v.begin(), v.end(), 0);", false},
      {"std::FILE* f = fopen(p, \"rb\");", false},
      {"std::FILE* f = fopen(p, \"wb\");", true},
      {"std::FILE* f = std::fopen(p, mode);", true},
      {"std::FILE* fopen(const char*, const char*);", false},
      {"fs::remove_all(folder);", true},
      {"std::filesystem::create_directories(folder, error);", true},
      {"std::filesystem::last_write_time(path);", false},
      {"fs::last_write_time(path, when);", true},
      {"std::copy(a.begin(), a.end(), out);", false},
      {"std::ofstream(path) << text;", true},
      {"// unlink(path);", false},
      {"/* rename(a, b); */", false},
      {"log(\"unlink(%s)\", path);", false},
      {"const char c = '('; rename(a, b);", true},
      {"if (ok && rename(a, b) == 0) {}", true},
      {"return unlink(p) == 0;", true},
      {"(void)!fchown(fd, uid, gid);", true},
      {"registry.rename(a, b);", false},
      {"Directory::rename(a, b);", false},
      {"platform::DeleteWindowsFile(path);", false},
      {"syscall(SYS_openat2, fd, p, &how, sizeof how);", false},
      {"#include <fstream>\nstd::ifstream in(path);", false},
      {"futimens(fd, times);", true},
      // Flags read through the source's named constants, or not at all.
      {"constexpr int kReadOnly = O_RDONLY | O_NOFOLLOW;\nint fd = openat(dir, name, kReadOnly);", false},
      {"constexpr int kWriting = O_WRONLY | O_CREAT;\nint fd = open(path, kWriting, 0644);", true},
      {"int fd = open(path, flags, 0644);", true},
      {"int fd = openat64(dir, name, O_RDWR);", true},
      {"posix_spawn_file_actions_addopen(&actions, 1, path, O_WRONLY | O_CREAT, 0600);", true},
      {"posix_spawn_file_actions_addopen(&actions, 0, path, O_RDONLY, 0);", false},
      {"std::FILE* f = fopen64(p, \"w\");", true},
      // Other writing calls, and writing system calls by number.
      {"mkstemps(name, 4);", true},
      {"fsetxattr(fd, \"user.x\", v, n, 0);", true},
      {"posix_fallocate(fd, 0, size);", true},
      {"syscall(SYS_renameat2, a, b, c, d, 0);", true},
      {"syscall(SYS_unlinkat, dir, name, 0);", true},
      {"ioctl(fd, FS_IOC_SETFLAGS, &flags);", true},
      {"ioctl(fd, JSIOCGAXES, &axes);", false},
      {"bind(fd, address, length);", true},
      {"auto f = std::bind(&Run, this);", false},
      {"std::system(\"rm -rf /x\");", true},
      {"FILE* p = popen(command, \"r\");", true},
      {"execlp(\"rm\", \"rm\", path, nullptr);", true},
      {"posix_spawnp(&child, \"/bin/mv\", nullptr, nullptr, argv, environ);", true},
      {"posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);", false},
      // The file system library by another name, and wider streams.
      {"namespace stdfs = std::filesystem;\nstdfs::remove_all(folder);", true},
      {"std::wofstream out(path);", true},
      {"std::basic_filebuf<char> buffer;", true},
      // A writing call's name taken as a value, or built by the preprocessor.
      {"int (*drop)(const char*) = ::unlink;", true},
      {"CALL(unlink, path);", true},
      {"#define JOIN(a, b) a##b", true},
      {"file.unlink = true;", false},
      // Unqualified, a member's name is the member's inside its own class.
      {"bool File::rename(const Name& n, bool r) {\n  return rename(n.full(), r);\n}", false},
      {"bool Key::remove(bool all) {\n  return remove(false);\n}", false},
      {"bool Log::flush() {\n  return rename(a, b) == 0;\n}", true},
      // Qt's writers.
      {"QSaveFile file(path);", true},
      {"QFile::remove(path);", true},
      {"file.open(QIODevice::WriteOnly);", true},
      {"file.open(QIODevice::ReadOnly);", false},
      {"#include <QDir>\nQDir().mkpath(folder);", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!RawWrites(c.code).empty(), c.writes) << c.code;
  }
}

// No source of the platform, the setup program or the uninstaller writes to
// the file system but through the gateway (or is named above with its reason).
TEST(WriteSitesScanTest, EveryWriteGoesThroughTheGateway) {
  const std::vector<std::string> sources = Sources();
  for (const char* known : {"platform/src/files/windows_files.cpp", "platform/src/files/write_gateway.cpp",
                            "setup/src/installer/installer_imp.cpp", "uninstall/core/file_removal.cpp",
                            "classlib/src/files/file.cpp"}) {
    EXPECT_TRUE(std::binary_search(sources.begin(), sources.end(), known)) << known << " was not scanned";
  }
  std::size_t scanned = 0;
  std::size_t gateway_calls = 0;
  static const std::regex kGatewayCall(
      R"(files::(OpenToWrite|OpenLockFile|ReplaceWithCopy|ReplaceWithBytes|AppendToOwnFile|RemoveEntry|RemoveFolder|MakeFolder|MoveEntry|ChangeMode|MakeFolders|WriteFileAtomically|RemoveFile|BindSocket)\s*\()");
  for (const std::string& path : sources) {
    if (IsAllowed(path) || path.find(kTestFolder) != std::string::npos) continue;
    ++scanned;
    const std::string source = Read(fs::path(TORVIK_PROJECT_SOURCE_DIR) / path);
    gateway_calls += static_cast<std::size_t>(
        std::distance(std::sregex_iterator(source.begin(), source.end(), kGatewayCall), std::sregex_iterator()));
    for (const Finding& finding : RawWrites(source)) {
      ADD_FAILURE() << path << ":" << finding.line << ": " << finding.call
                    << "\n  writes without the gateway (platform/src/files/write_gateway.h)";
    }
  }
  EXPECT_GT(gateway_calls, 0u);
  std::printf("%zu sources scanned, %zu calls of the gateway outside it\n", scanned, gateway_calls);
}

// Code the scan cannot read has no place in the scanned folders: a script
// or a source of another language there would write unseen.
TEST(WriteSitesScanTest, NoCodeLiesThereThatTheScanCannotRead) {
  for (const std::string& path : FilesEndingIn(kUnreadCodeEndings)) {
    ADD_FAILURE() << path << ": code the scan of writes cannot read";
  }
}

// Every source on the list still needs its place there: a stale entry would
// let its next write through unseen.
TEST(WriteSitesScanTest, EverySourceOnTheListStillMakesRawCalls) {
  for (const Allowed& allowed : kAllowed) {
    EXPECT_FALSE(RawWrites(Read(fs::path(TORVIK_PROJECT_SOURCE_DIR) / allowed.path)).empty())
        << allowed.path << " (" << allowed.reason << ") makes no raw call any more: take it off the list";
  }
}

}  // namespace
