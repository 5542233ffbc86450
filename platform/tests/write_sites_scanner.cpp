// The scan of sources for raw writes (write_sites_scanner.h).
#include "write_sites_scanner.h"

#include <sys/syscall.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <unordered_map>
#include <unordered_set>

namespace write_sites {
namespace {

// ---------------------------------------------------------------------------
// The names that write.

// C library calls that always change the file system (a socket bound to a
// path is an entry made; a shell or a program started by name may write
// anything; a ring of asynchronous calls may do any of them).
const std::unordered_set<std::string_view> kAlwaysWrite = {
    "rename",    "renameat",    "renameat2",   "unlink",     "unlinkat",    "rmdir",        "mkdir",
    "mkdirat",   "mkfifo",      "mkfifoat",    "mknod",      "mknodat",     "chmod",        "fchmod",
    "fchmodat",  "fchmodat2",   "lchmod",      "chown",      "fchown",      "fchownat",     "lchown",
    "truncate",  "ftruncate",   "truncate64",  "ftruncate64", "link",       "linkat",       "symlink",
    "symlinkat", "utime",       "utimes",      "futimes",    "lutimes",     "futimesat",    "utimensat",
    "futimens",  "mkstemp",     "mkostemp",    "mkstemps",   "mkostemps",   "mkstemp64",    "mkdtemp",
    "tmpfile",   "tmpfile64",   "creat",       "creat64",    "fallocate",   "posix_fallocate", "setxattr",
    "lsetxattr", "fsetxattr",   "removexattr", "lremovexattr", "fremovexattr", "bind",      "system",
    "popen",     "acct",        "io_uring_setup", "io_uring_enter", "io_uring_prep_renameat",
    "io_uring_prep_unlinkat", "io_uring_prep_mkdirat", "io_uring_prep_symlinkat", "io_uring_prep_linkat",
    "io_uring_prep_fallocate", "io_uring_prep_ftruncate", "io_uring_prep_openat", "io_uring_prep_openat2",
    // sqlite makes and writes its database file, its journal and its lock.
    "sqlite3_open", "sqlite3_open_v2", "sqlite3_open16",
};
// The number of arguments of those whose names other functions share: a
// call with another number is another function's.
const std::unordered_map<std::string_view, std::set<std::size_t>> kArguments = {
    {"rename", {2}}, {"remove", {1}}, {"link", {2}},     {"symlink", {2}}, {"unlink", {1}},  {"mkdir", {1, 2}},
    {"rmdir", {1}},  {"chmod", {2}},  {"chown", {3}},    {"lchown", {3}},  {"truncate", {2}}, {"creat", {2}},
    {"utime", {2}},  {"utimes", {2}}, {"bind", {3}},     {"system", {1}},  {"popen", {2}},   {"mkfifo", {2}},
    {"mknod", {3}},  {"tmpfile", {0}}, {"acct", {1}},
};
// Those whose names are never anything else: wherever they stand, they
// count (as a value they are called where no "(" follows).
const std::unordered_set<std::string_view> kDistinctWrites = {
    "renameat",  "renameat2", "unlinkat",  "rmdir",     "mkdirat",     "mkfifo",       "mkfifoat",  "mknodat",
    "fchmod",    "fchmodat",  "fchmodat2", "lchmod",    "fchown",      "fchownat",     "lchown",    "ftruncate",
    "linkat",    "symlinkat", "utimensat", "futimens",  "lutimes",     "futimesat",    "mkstemp",   "mkostemp",
    "mkdtemp",   "mkstemps",  "mkostemps", "setxattr",  "lsetxattr",   "fsetxattr",    "removexattr",
    "lremovexattr", "fremovexattr", "posix_fallocate", "unlink", "truncate64", "ftruncate64", "creat64",
    "mkstemp64", "tmpfile64", "io_uring_setup", "io_uring_enter", "sqlite3_open", "sqlite3_open_v2", "sqlite3_open16",
};
// Calls that open a file with flags: whether they write is in the flags.
const std::unordered_set<std::string_view> kOpenCalls = {"open",     "openat",         "open64",
                                                         "openat64", "open_by_handle_at",
                                                         "posix_spawn_file_actions_addopen"};
const std::unordered_set<std::string_view> kStreamOpenCalls = {"fopen", "freopen", "fopen64", "freopen64"};
// Calls that start another program: a file tool named there writes.
const std::unordered_set<std::string_view> kStartCalls = {"execl", "execlp",      "execle",     "execv",   "execvp",
                                                          "execve", "execvpe", "posix_spawn", "posix_spawnp"};
// The file system library's calls that write, by name.
const std::unordered_set<std::string_view> kFilesystemWrites = {
    "create_directory", "create_directories", "create_symlink", "create_directory_symlink", "create_hard_link",
    "copy",             "copy_file",          "copy_symlink",   "remove",                   "remove_all",
    "rename",           "resize_file",        "permissions",    "last_write_time",
};
// System calls that write, by the name their number has; the open calls
// write by their flags.
const std::unordered_set<std::string_view> kWritingSystemCalls = {
    "rename",   "renameat", "renameat2", "unlink",     "unlinkat",     "rmdir",        "mkdir",     "mkdirat",
    "mknod",    "mknodat",  "chmod",     "fchmod",     "fchmodat",     "fchmodat2",    "chown",     "fchown",
    "fchownat", "lchown",   "truncate",  "ftruncate",  "link",         "linkat",       "symlink",   "symlinkat",
    "utime",    "utimes",   "futimesat", "utimensat",  "creat",        "fallocate",    "setxattr",  "lsetxattr",
    "fsetxattr", "removexattr", "lremovexattr", "fremovexattr", "bind", "acct", "io_uring_setup", "io_uring_enter",
};
const std::unordered_set<std::string_view> kOpeningSystemCalls = {"open", "openat", "openat2", "open_by_handle_at"};

// The numbers of the system calls above on this machine, for a call made by
// its number.
const std::map<long, std::string>& SystemCallNames() {
  static const std::map<long, std::string> names = [] {
    std::map<long, std::string> numbers;
#define TORVIK_SYSTEM_CALL(name) numbers[SYS_##name] = #name;
#ifdef SYS_rename
    TORVIK_SYSTEM_CALL(rename)
#endif
#ifdef SYS_renameat
    TORVIK_SYSTEM_CALL(renameat)
#endif
#ifdef SYS_renameat2
    TORVIK_SYSTEM_CALL(renameat2)
#endif
#ifdef SYS_unlink
    TORVIK_SYSTEM_CALL(unlink)
#endif
#ifdef SYS_unlinkat
    TORVIK_SYSTEM_CALL(unlinkat)
#endif
#ifdef SYS_rmdir
    TORVIK_SYSTEM_CALL(rmdir)
#endif
#ifdef SYS_mkdir
    TORVIK_SYSTEM_CALL(mkdir)
#endif
#ifdef SYS_mkdirat
    TORVIK_SYSTEM_CALL(mkdirat)
#endif
#ifdef SYS_mknod
    TORVIK_SYSTEM_CALL(mknod)
#endif
#ifdef SYS_mknodat
    TORVIK_SYSTEM_CALL(mknodat)
#endif
#ifdef SYS_chmod
    TORVIK_SYSTEM_CALL(chmod)
#endif
#ifdef SYS_fchmod
    TORVIK_SYSTEM_CALL(fchmod)
#endif
#ifdef SYS_fchmodat
    TORVIK_SYSTEM_CALL(fchmodat)
#endif
#ifdef SYS_fchmodat2
    TORVIK_SYSTEM_CALL(fchmodat2)
#endif
#ifdef SYS_chown
    TORVIK_SYSTEM_CALL(chown)
#endif
#ifdef SYS_fchown
    TORVIK_SYSTEM_CALL(fchown)
#endif
#ifdef SYS_fchownat
    TORVIK_SYSTEM_CALL(fchownat)
#endif
#ifdef SYS_lchown
    TORVIK_SYSTEM_CALL(lchown)
#endif
#ifdef SYS_truncate
    TORVIK_SYSTEM_CALL(truncate)
#endif
#ifdef SYS_ftruncate
    TORVIK_SYSTEM_CALL(ftruncate)
#endif
#ifdef SYS_link
    TORVIK_SYSTEM_CALL(link)
#endif
#ifdef SYS_linkat
    TORVIK_SYSTEM_CALL(linkat)
#endif
#ifdef SYS_symlink
    TORVIK_SYSTEM_CALL(symlink)
#endif
#ifdef SYS_symlinkat
    TORVIK_SYSTEM_CALL(symlinkat)
#endif
#ifdef SYS_utime
    TORVIK_SYSTEM_CALL(utime)
#endif
#ifdef SYS_utimes
    TORVIK_SYSTEM_CALL(utimes)
#endif
#ifdef SYS_futimesat
    TORVIK_SYSTEM_CALL(futimesat)
#endif
#ifdef SYS_utimensat
    TORVIK_SYSTEM_CALL(utimensat)
#endif
#ifdef SYS_creat
    TORVIK_SYSTEM_CALL(creat)
#endif
#ifdef SYS_fallocate
    TORVIK_SYSTEM_CALL(fallocate)
#endif
#ifdef SYS_setxattr
    TORVIK_SYSTEM_CALL(setxattr)
#endif
#ifdef SYS_lsetxattr
    TORVIK_SYSTEM_CALL(lsetxattr)
#endif
#ifdef SYS_fsetxattr
    TORVIK_SYSTEM_CALL(fsetxattr)
#endif
#ifdef SYS_removexattr
    TORVIK_SYSTEM_CALL(removexattr)
#endif
#ifdef SYS_lremovexattr
    TORVIK_SYSTEM_CALL(lremovexattr)
#endif
#ifdef SYS_fremovexattr
    TORVIK_SYSTEM_CALL(fremovexattr)
#endif
#ifdef SYS_bind
    TORVIK_SYSTEM_CALL(bind)
#endif
#ifdef SYS_acct
    TORVIK_SYSTEM_CALL(acct)
#endif
#ifdef SYS_io_uring_setup
    TORVIK_SYSTEM_CALL(io_uring_setup)
#endif
#ifdef SYS_io_uring_enter
    TORVIK_SYSTEM_CALL(io_uring_enter)
#endif
#ifdef SYS_open
    TORVIK_SYSTEM_CALL(open)
#endif
#ifdef SYS_openat
    TORVIK_SYSTEM_CALL(openat)
#endif
#ifdef SYS_openat2
    TORVIK_SYSTEM_CALL(openat2)
#endif
#ifdef SYS_open_by_handle_at
    TORVIK_SYSTEM_CALL(open_by_handle_at)
#endif
#undef TORVIK_SYSTEM_CALL
    return numbers;
  }();
  return names;
}

// Qt's classes that write by being made or named at all: a printer prints
// to a file the print dialog names, a document writer, an SVG generator and
// a database write theirs, a process started (by the program, or by the
// desktop for a file or address) may write anything.
const std::regex kQtWritingClasses(
    R"(\b(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings|QImageWriter|QPdfWriter|QPrinter|QTextDocumentWriter|QSvgGenerator|QSqlDatabase|QProcess|QDesktopServices)\b)");
// Qt's file classes and the members by which an object of one writes.
const std::map<std::string, std::set<std::string>, std::less<>> kQtFileClasses = {
    {"QFile", {"remove", "rename", "copy", "link", "resize", "setPermissions", "moveToTrash", "setFileTime", "open"}},
    {"QFileDevice", {"resize", "setPermissions", "setFileTime", "open"}},
    {"QDir", {"remove", "rename", "mkdir", "mkpath", "rmdir", "rmpath", "removeRecursively"}},
    {"QImage", {"save"}},
    {"QPixmap", {"save"}},
    {"QPicture", {"save"}},
    {"QBitmap", {"save"}},
};
// The open modes that write, however they are reached.
const std::regex kQtWritingModes(
    R"(\b(QIODevice|QIODeviceBase|QFile|QFileDevice)\s*::\s*(OpenModeFlag\s*::\s*)?(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)");
// The members that write, named through their class (a static call or a
// member pointer).
const std::regex kQtStaticWrites(
    R"(\bQ(File|Dir|FileDevice)\s*::\s*(remove|rename|copy|link|setPermissions|resize|moveToTrash|mkdir|mkpath|rmdir|rmpath|removeRecursively|setFileTime)\b)");
// Members whose names say they make or remove folders or change modes:
// in a source that sees Qt, on any object.
const std::regex kQtFolderCalls(R"((\.|->)\s*(mkdir|mkpath|rmdir|rmpath|removeRecursively|setPermissions|moveToTrash)\s*\()");
// A file's folder, taken from its QFileInfo, changed by name: in a source
// that sees Qt ("info.dir().remove(name)"; making and removing folders are
// the folder calls above).
const std::regex kQtFileInfoFolderWrites(R"(\b(dir|absoluteDir)\s*\(\s*\)\s*(\.|->)\s*(remove|rename)\s*\()");
// A picture saved under a name, on an object the scan cannot name (what a
// call returns: "widget->grab().save(path)", "QPixmap::fromImage(i).save(p)"):
// in a source that sees Qt, a save with arguments (a painter's save has none).
const std::regex kQtSaveByName(R"((\.|->)\s*save\s*\(\s*[^\s)])");

const std::regex kStreamTypes(
    R"(\b(ofstream|fstream|filebuf|basic_ofstream|basic_fstream|wofstream|wfstream|basic_filebuf|wfilebuf|stdio_filebuf)\b)");
const std::regex kOpenWriteFlags(R"(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE)");
const std::regex kAnyOpenFlag(R"(\bO_[A-Z]+)");

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Every name that counts as writing somewhere: in a macro's body or a
// using-declaration it stands for the call.
bool IsWritingName(std::string_view name) {
  return kAlwaysWrite.contains(name) || kFilesystemWrites.contains(name) || kOpenCalls.contains(name) ||
         kStreamOpenCalls.contains(name) || kStartCalls.contains(name) || name == "remove" || name == "syscall" ||
         name.starts_with("SYS_") || name.starts_with("__NR_");
}

// ---------------------------------------------------------------------------
// The text of a source.

// The text with comments blanked, and a copy with string and character
// literals blanked too (quotes kept): names are matched in the second, the
// arguments read from the first. A third copy has the preprocessor's lines
// blanked as well, for the walk through the braces. Line breaks stay where
// they were.
struct Code {
  std::string with_literals;
  std::string bare;
  std::string structure;
};

Code CodeOf(std::string_view source) {
  Code code{std::string(source), std::string(source), {}};
  const auto blank = [&](std::size_t from, std::size_t to, bool literal_only) {
    for (std::size_t i = from; i < to && i < source.size(); ++i) {
      if (source[i] == '\n') continue;
      code.bare[i] = ' ';
      if (!literal_only) code.with_literals[i] = ' ';
    }
  };
  for (std::size_t i = 0; i < source.size();) {
    if (source.compare(i, 2, "//") == 0) {
      const std::size_t end = source.find('\n', i);
      blank(i, end, false);
      i = end == std::string_view::npos ? source.size() : end;
    } else if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? source.size() : end + 2;
      blank(i, stop, false);
      i = stop;
    } else if (source.compare(i, 2, "R\"") == 0 && (i == 0 || !IsNameCharacter(source[i - 1]))) {
      const std::size_t open = source.find('(', i);
      if (open == std::string_view::npos) break;
      const std::string close = ")" + std::string(source.substr(i + 2, open - i - 2)) + "\"";
      const std::size_t end = source.find(close, open);
      const std::size_t stop = end == std::string_view::npos ? source.size() : end + close.size();
      blank(i + 1, stop - 1, true);
      i = stop;
    } else if (source[i] == '"' ||
               (source[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(source[i - 1]))))) {
      const char quote = source[i];
      std::size_t end = i + 1;
      while (end < source.size() && source[end] != quote && source[end] != '\n') end += source[end] == '\\' ? 2 : 1;
      blank(i + 1, end, true);
      i = end + 1;
    } else {
      ++i;
    }
  }
  // "#include <fstream>" names a header, it opens nothing.
  code.structure = code.bare;
  bool continued = false;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i <= code.bare.size(); ++i) {
    if (i < code.bare.size() && code.bare[i] != '\n') continue;
    const std::string_view line(code.bare.data() + line_start, i - line_start);
    const std::size_t first = line.find_first_not_of(" \t");
    const bool directive = continued || (first != std::string_view::npos && line[first] == '#');
    if (directive) {
      for (std::size_t k = line_start; k < i; ++k) code.structure[k] = ' ';
      const bool include = first != std::string_view::npos && line.substr(first).starts_with("#") &&
                           line.find("include") != std::string_view::npos && !continued;
      if (include) {
        for (std::size_t k = line_start; k < i; ++k) code.bare[k] = code.with_literals[k] = ' ';
      }
    }
    std::size_t last = line.find_last_not_of(" \t\r");
    continued = directive && last != std::string_view::npos && line[last] == '\\';
    line_start = i + 1;
  }
  return code;
}

int LineOf(const std::string& text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// Where the blanks before at begin.
std::size_t SkipSpacesBack(std::string_view text, std::size_t at) {
  while (at > 0 && IsSpace(text[at - 1])) --at;
  return at;
}

// The name that ends at at (after blanks), and where it starts.
std::string_view WordBefore(std::string_view text, std::size_t at, std::size_t& start) {
  at = SkipSpacesBack(text, at);
  start = at;
  while (start > 0 && IsNameCharacter(text[start - 1])) --start;
  return text.substr(start, at - start);
}

// Calls f(start, name) for each name of the text.
template <class F>
void ForEachName(std::string_view text, F f) {
  for (std::size_t i = 0; i < text.size();) {
    if (!IsNameStart(text[i]) || (i > 0 && IsNameCharacter(text[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsNameCharacter(text[end])) ++end;
    f(i, text.substr(i, end - i));
    i = end;
  }
}

// Calls f(at, match) for each match of pattern that begins at the word
// keyword, tried on the statement from there to its ";" only: across a
// whole source the regular expression engine is far too slow.
template <class F>
void ForEachMatchAt(const std::string& text, std::string_view keyword, const std::regex& pattern, F f) {
  for (std::size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
    const std::size_t end = at + keyword.size();
    if ((at > 0 && IsNameCharacter(text[at - 1])) || (end < text.size() && IsNameCharacter(text[end]))) continue;
    std::size_t stop = text.find(';', at);
    stop = stop == std::string::npos ? text.size() : stop + 1;
    const std::string piece = text.substr(at, stop - at);
    std::smatch match;
    if (std::regex_search(piece, match, pattern, std::regex_constants::match_continuous)) f(at, match);
  }
}

// Calls f(start, end) for each line of text whose first character is "#".
template <class F>
void ForEachDirective(std::string_view text, F f) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::size_t first = text.find_first_not_of(" \t", start);
    if (first < end && text[first] == '#') f(first, end);
    start = end + 1;
  }
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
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
      if (arguments.size() == 1 && arguments[0].find_first_not_of(" \t\r\n") == std::string::npos) arguments.clear();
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

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The named constants of a source ("constexpr int kFlags = O_RDONLY;"),
// whose text stands in for their names in a call's arguments.
std::map<std::string, std::string, std::less<>> Constants(const std::string& text) {
  static const std::regex kDefinition(R"((?:constexpr|const)\s+[\w:<>]+\s+(\w+)\s*=\s*([^;]*);)");
  std::map<std::string, std::string, std::less<>> constants;
  for (const std::string_view keyword : {"constexpr", "const"}) {
    ForEachMatchAt(text, keyword, kDefinition,
                   [&](std::size_t, const std::smatch& match) { constants.emplace(match[1], match[2]); });
  }
  return constants;
}

std::string WithConstants(const std::string& text, const std::map<std::string, std::string, std::less<>>& constants) {
  std::string resolved;
  std::size_t last = 0;
  ForEachName(text, [&](std::size_t start, std::string_view name) {
    const auto found = constants.find(name);
    if (found == constants.end()) return;
    resolved += text.substr(last, start - last);
    resolved += found->second;
    last = start + name.size();
  });
  return resolved + text.substr(last);
}

// Whether the flags of an open call (the text of its arguments) may write:
// written out, or through the source's named constants; flags the scan
// cannot read count as a write.
bool OpenMayWrite(const std::string& flags) {
  return std::regex_search(flags, kOpenWriteFlags) || !std::regex_search(flags, kAnyOpenFlag);
}

// True when name is declared in the text as a std::error_code.
bool IsErrorCode(const std::string& name, const std::string& text) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter)) return false;
  return std::regex_search(text, std::regex("\\berror_code\\s+" + name + "\\b"));
}

// ---------------------------------------------------------------------------
// The classes: which class's members an unqualified name may be, where.

struct ClassSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string name;
};

struct ClassHead {
  std::string name;
  std::vector<std::string> bases;
};

// The class a head ("template <class T> struct X final : public B<T>, C")
// opens, when it opens one.
std::optional<ClassHead> ClassOf(std::string head) {
  // The template's parameters say nothing of the class.
  if (head.starts_with("template")) {
    int depth = 0;
    std::size_t i = head.find('<');
    if (i == std::string::npos) return std::nullopt;
    for (; i < head.size(); ++i) {
      if (head[i] == '<') ++depth;
      if (head[i] == '>' && --depth == 0) break;
    }
    head = Trimmed(std::string_view(head).substr(std::min(i + 1, head.size())));
  }
  std::size_t keyword_end = 0;
  for (const char* keyword : {"class", "struct", "union"}) {
    const std::string_view k(keyword);
    if (head.starts_with(k) && (head.size() == k.size() || !IsNameCharacter(head[k.size()]))) keyword_end = k.size();
  }
  if (keyword_end == 0) return std::nullopt;
  // The base list starts at the first single ':'.
  std::size_t colon = std::string::npos;
  for (std::size_t i = keyword_end; i < head.size(); ++i) {
    if (head[i] != ':') continue;
    if (i + 1 < head.size() && head[i + 1] == ':') {
      ++i;
      continue;
    }
    colon = i;
    break;
  }
  ClassHead found;
  // The class's name, before any template arguments of a specialisation.
  std::string_view named = std::string_view(head).substr(
      keyword_end, colon == std::string::npos ? std::string::npos : colon - keyword_end);
  named = named.substr(0, named.find('<'));
  ForEachName(named, [&](std::size_t, std::string_view name) {
                if (name != "final" && name != "alignas") found.name = std::string(name);
              });
  if (found.name.empty()) return std::nullopt;
  if (colon != std::string::npos) {
    int depth = 0;
    std::string base;
    const auto take = [&] {
      // The last name before any template arguments.
      std::string last;
      ForEachName(base, [&](std::size_t, std::string_view name) {
        if (name != "public" && name != "protected" && name != "private" && name != "virtual") last = std::string(name);
      });
      if (!last.empty()) found.bases.push_back(last);
      base.clear();
    };
    for (std::size_t i = colon + 1; i < head.size(); ++i) {
      const char c = head[i];
      if (c == '<') ++depth;
      if (c == '>') --depth;
      if (depth > 0 || c == '>') continue;
      if (c == ',') {
        take();
      } else {
        base += c;
      }
    }
    take();
  }
  return found;
}

// The qualified name a function's definition starts with ("Key::remove(",
// "std::string Key::name() const"), by its class; empty when none.
std::string DefinedMemberClass(const std::string& head, std::string* member = nullptr) {
  static const std::regex kQualified(R"(\b(\w+)\s*(?:<[^<>()]*>)?\s*::\s*(~?\w+)\s*\()");
  for (auto match = std::sregex_iterator(head.begin(), head.end(), kQualified); match != std::sregex_iterator();
       ++match) {
    if ((*match)[1] == "std") continue;
    if (member != nullptr) *member = (*match)[2];
    return (*match)[1];
  }
  return {};
}

// The walk through a source's braces: the spans in which an unqualified
// name may be a member of a class (the bodies of its members, inline or
// defined outside), the members each class declares, and its bases.
struct ClassWalk {
  std::vector<ClassSpan> spans;
  std::map<std::string, std::set<std::string>> members;
  std::map<std::string, std::vector<std::string>> bases;
};

ClassWalk WalkClasses(const Code& code) {
  enum class Kind { kNamespace, kClass, kFunction, kBlock };
  struct Frame {
    Kind kind;
    std::string name;  // the class whose members are reached
    std::size_t begin;
  };
  const std::string& text = code.structure;
  ClassWalk walk;
  std::vector<Frame> frames = {{Kind::kNamespace, "", 0}};
  std::size_t head_start = 0;
  std::string closed_function;  // a constructor's body may follow its members' braces
  int paren_depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') ++paren_depth;
    if (c == ')' && paren_depth > 0) --paren_depth;
    if (c == ';' && paren_depth == 0) {
      head_start = i + 1;
      closed_function.clear();
    } else if (c == '{') {
      const std::string head = Trimmed(std::string_view(text).substr(head_start, i - head_start));
      const Frame& parent = frames.back();
      Frame frame{Kind::kBlock, parent.name, i};
      if (parent.kind == Kind::kFunction || parent.kind == Kind::kBlock) {
        frame.kind = Kind::kBlock;
      } else if (head.starts_with("namespace") || head.starts_with("extern")) {
        frame = {Kind::kNamespace, "", i};
      } else if (head.starts_with("enum")) {
        frame.kind = Kind::kBlock;
      } else if (const std::optional<ClassHead> opened = ClassOf(head)) {
        frame = {Kind::kClass, opened->name, i};
        auto& bases = walk.bases[opened->name];
        bases.insert(bases.end(), opened->bases.begin(), opened->bases.end());
      } else if (std::string member; !DefinedMemberClass(head, &member).empty()) {
        frame = {Kind::kFunction, DefinedMemberClass(head), i};
        walk.members[frame.name].insert(member);
      } else if (!closed_function.empty() && (head.empty() || head.front() == ',')) {
        frame = {Kind::kFunction, closed_function, i};
      } else if (head.find('(') != std::string::npos) {
        frame.kind = Kind::kFunction;  // an inline member, or a free function
      }
      frames.push_back(frame);
      head_start = i + 1;
      paren_depth = 0;
    } else if (c == '}') {
      if (frames.size() == 1) continue;
      const Frame frame = frames.back();
      frames.pop_back();
      if (!frame.name.empty()) walk.spans.push_back({frame.begin, i, frame.name});
      closed_function = frame.kind == Kind::kFunction ? frame.name : std::string();
      head_start = i + 1;
      paren_depth = 0;
    } else if (frames.back().kind == Kind::kClass && IsNameStart(c) && !IsNameCharacter(i > 0 ? text[i - 1] : ' ')) {
      // A member declared at the class's own level: a name before "(" that
      // a type, "~" or the start of a declaration precedes.
      std::size_t end = i;
      while (end < text.size() && IsNameCharacter(text[end])) ++end;
      const std::string name = text.substr(i, end - i);
      const std::size_t after = SkipSpaces(text, end);
      if (after < text.size() && text[after] == '(' && paren_depth == 0) {
        const std::size_t before = SkipSpacesBack(text, i);
        const char previous = before > 0 ? text[before - 1] : ';';
        if (IsNameCharacter(previous) || previous == '*' || previous == '&' || previous == '>' || previous == '~' ||
            previous == ';' || previous == '{' || previous == '}' || previous == ':') {
          walk.members[frames.back().name].insert(name);
        }
      }
      // "using Base::name;" makes the base's member one of the class's.
      if (name == "using") {
        const std::size_t stop = text.find(';', end);
        std::string last;
        ForEachName(std::string_view(text).substr(end, stop - end), [&](std::size_t, std::string_view n) { last = n; });
        if (!last.empty()) walk.members[frames.back().name].insert(last);
      }
      i = end - 1;
    }
  }
  return walk;
}

// The class whose members an unqualified name at at may be; empty for none.
std::string ClassAt(const std::vector<ClassSpan>& spans, std::size_t at) {
  const ClassSpan* inner = nullptr;
  for (const ClassSpan& span : spans) {
    if (span.begin <= at && at < span.end && (inner == nullptr || span.begin >= inner->begin)) inner = &span;
  }
  return inner != nullptr ? inner->name : std::string();
}

// ---------------------------------------------------------------------------
// How a name is reached.

// A member or another class's (never a raw call), the standard library's
// or the global one (unqualified or not), the file system library's (by any
// name it is given), or a declaration of a function of that name.
enum class Reach { kMember, kPlain, kUnqualified, kFilesystem, kDeclaration };

Reach ReachOf(std::string_view bare, std::size_t name_start, std::string_view name, const Declared& seen) {
  std::size_t at = SkipSpacesBack(bare, name_start);
  if (at >= 1 && bare[at - 1] == '.') return Reach::kMember;
  if (at >= 2 && bare.substr(at - 2, 2) == "->") return Reach::kMember;
  if (at >= 2 && bare.substr(at - 2, 2) == "::") {
    std::size_t qualifier_start = 0;
    const std::string_view qualifier = WordBefore(bare, at - 2, qualifier_start);
    if (qualifier.empty() || qualifier == "std") return Reach::kPlain;
    if (seen.filesystem_names.contains(std::string(qualifier))) return Reach::kFilesystem;
    if (seen.reexported_calls.contains(std::string(name))) return Reach::kPlain;
    return Reach::kMember;
  }
  std::size_t word_start = 0;
  const std::string_view word = WordBefore(bare, at, word_start);
  static const std::set<std::string_view> kBeforeCalls = {"return", "else",     "do",       "throw", "case",
                                                          "co_return", "co_await", "co_yield", "not",  "sizeof"};
  if (!word.empty() && word_start + word.size() == at && !kBeforeCalls.contains(word)) return Reach::kDeclaration;
  if (at >= 1 && (bare[at - 1] == '*' || bare[at - 1] == '&' || bare[at - 1] == '>')) {
    // "FILE* fopen(", "int& open(", "std::optional<int> open(": a declaration;
    // "a && open(", "x > open(", "x & open(" are calls.
    if (at >= 2 && (bare[at - 2] == '&' || bare[at - 2] == '-' || IsSpace(bare[at - 2]))) return Reach::kUnqualified;
    return Reach::kDeclaration;
  }
  return Reach::kUnqualified;
}

// Where the qualifiers before a name begin ("::", "std::", "fs::"), when
// they are those of a raw call; npos when another class's or namespace's.
std::size_t PlainStart(std::string_view bare, std::size_t name_start, const Declared& seen) {
  std::size_t at = SkipSpacesBack(bare, name_start);
  while (at >= 2 && bare.substr(at - 2, 2) == "::") {
    std::size_t qualifier_start = 0;
    const std::string_view qualifier = WordBefore(bare, at - 2, qualifier_start);
    if (!qualifier.empty() && qualifier != "std" && qualifier != "filesystem" &&
        !seen.filesystem_names.contains(std::string(qualifier))) {
      return std::string_view::npos;
    }
    at = SkipSpacesBack(bare, qualifier.empty() ? at - 2 : qualifier_start);
  }
  return at;
}

// True when the name at name_start (a name no "(" follows) stands as a
// value: taken by "&", given to "=", passed as an argument, returned.
bool TakenAsValue(std::string_view bare, std::size_t name_start, std::size_t name_end, const Declared& seen) {
  const std::size_t after = SkipSpaces(bare, name_end);
  const char next = after < bare.size() ? bare[after] : ';';
  const bool next_ends = next == ')' || next == ',' || next == ';' || next == '}' || next == '?' ||
                         (next == ':' && (after + 1 >= bare.size() || bare[after + 1] != ':'));
  if (!next_ends) return false;
  const std::size_t start = PlainStart(bare, name_start, seen);
  if (start == std::string_view::npos || start == 0) return false;
  std::size_t before = start;
  char previous = bare[before - 1];
  if (previous == '.' || (previous == '>' && before >= 2 && bare[before - 2] == '-')) return false;
  if (previous == '&') {
    before = SkipSpacesBack(bare, before - 1);
    if (before == 0) return true;
    previous = bare[before - 1];
  }
  if (previous == '=' || previous == '(' || previous == ',' || previous == '{' || previous == '?' ||
      (previous == ':' && (before < 2 || bare[before - 2] != ':'))) {
    return true;
  }
  std::size_t word_start = 0;
  return WordBefore(bare, before, word_start) == "return";
}

// The names the text declares as objects ("TSerial* link = Link();",
// "char copy[16];", "bool remove"): unqualified, a value of that name is the
// object, not the call.
std::set<std::string, std::less<>> DeclaredObjects(std::string_view bare, const Declared& seen) {
  std::set<std::string, std::less<>> objects;
  ForEachName(bare, [&](std::size_t start, std::string_view name) {
    const std::size_t after = SkipSpaces(bare, start + name.size());
    if (after < bare.size() && (bare[after] == '(' || bare[after] == ':')) return;
    if (ReachOf(bare, start, name, seen) == Reach::kDeclaration) objects.emplace(name);
  });
  return objects;
}

// True when the name at start is a writing call taken as a value: always
// for a name no other thing has, and for one that others share when it is
// qualified ("::remove", "std::rename") or no object of that name is
// declared in the source.
bool WritingCallAsValue(std::string_view bare, std::size_t start, std::string_view name, const Declared& seen,
                        const std::set<std::string, std::less<>>& objects) {
  const Reach reach = ReachOf(bare, start, name, seen);
  if (reach == Reach::kMember || reach == Reach::kDeclaration) return false;
  if (kDistinctWrites.contains(name)) return true;
  const bool writing = kAlwaysWrite.contains(name) || name == "remove" || kOpenCalls.contains(name) ||
                       kStreamOpenCalls.contains(name) || (reach == Reach::kFilesystem && kFilesystemWrites.contains(name));
  if (!writing || !TakenAsValue(bare, start, start + name.size(), seen)) return false;
  return reach != Reach::kUnqualified || !objects.contains(name);
}

// The name an alias is given to a writing call taken as a value at
// value_start: "auto move = &rename;", "int (*move)(...) = rename;",
// "Call move{rename};"; empty when the value is given to nothing named.
std::string AliasOfValue(std::string_view bare, std::size_t value_start) {
  std::size_t at = SkipSpacesBack(bare, value_start);
  if (at > 0 && bare[at - 1] == '&') at = SkipSpacesBack(bare, at - 1);
  if (at == 0) return {};
  const char previous = bare[at - 1];
  if (previous != '=' && previous != '{' && previous != '(') return {};
  if (previous == '=' && at >= 2 && (bare[at - 2] == '=' || bare[at - 2] == '!')) return {};
  if (previous != '=') {
    // "Call move(rename);": the value alone initialises a name a type
    // precedes; an argument among others goes to a call.
    std::size_t value_end = value_start;
    while (value_end < bare.size() && (IsNameCharacter(bare[value_end]) || bare[value_end] == ':' || IsSpace(bare[value_end]))) {
      ++value_end;
    }
    if (value_end >= bare.size() || (bare[value_end] != ')' && bare[value_end] != '}')) return {};
    std::size_t name_start = 0;
    const std::string_view name = WordBefore(bare, at - 1, name_start);
    std::size_t type_start = 0;
    if (name.empty() || WordBefore(bare, name_start, type_start).empty()) return {};
    return std::string(name);
  }
  std::size_t statement = bare.find_last_of(";{}", at - 2 < bare.size() ? at - 2 : 0);
  statement = statement == std::string_view::npos ? 0 : statement + 1;
  const std::string declaration(bare.substr(statement, at - 1 - statement));
  static const std::regex kPointer(R"(\(\s*[*&]\s*(\w+)\s*\))");
  std::smatch pointer;
  if (std::regex_search(declaration, pointer, kPointer)) return pointer[1];
  std::size_t name_start = 0;
  const std::string_view name = WordBefore(bare, at - 1, name_start);
  return std::string(name);
}

// ---------------------------------------------------------------------------
// What a source declares for others.

struct Define {
  std::string name;
  std::size_t body_begin;
  std::size_t body_end;
};

// The macros of a source with where their bodies lie in its text.
std::vector<Define> DefinesOf(const Code& code) {
  static const std::regex kDefine(R"(#[ \t]*define[ \t]+(\w+)(\([^)]*\))?)");
  std::vector<Define> defines;
  const std::string& text = code.with_literals;
  std::vector<std::pair<std::size_t, std::string>> heads;  // where a body starts, the macro's name
  ForEachDirective(text, [&](std::size_t start, std::size_t end) {
    const std::string line = text.substr(start, end - start);
    std::smatch match;
    if (std::regex_search(line, match, kDefine, std::regex_constants::match_continuous)) {
      heads.emplace_back(start + static_cast<std::size_t>(match.length(0)), match[1]);
    }
  });
  for (const auto& [body, name] : heads) {
    std::size_t end = body;
    for (;;) {
      end = text.find('\n', end);
      if (end == std::string::npos) {
        end = text.size();
        break;
      }
      const std::size_t last = text.find_last_not_of(" \t\r", end - 1);
      if (last == std::string::npos || text[last] != '\\') break;
      ++end;
    }
    defines.push_back({name, body, end});
  }
  return defines;
}

// True when a writing name stands in the macro's body, not as another
// class's member: "#define MOVE rename", "#define MOVE(a, b) ::rename(a, b)".
bool StandsForWrite(const Code& code, const Define& define, const Declared& seen) {
  bool writes = false;
  ForEachName(std::string_view(code.bare).substr(define.body_begin, define.body_end - define.body_begin),
              [&](std::size_t start, std::string_view name) {
                if (!IsWritingName(name)) return;
                const std::size_t at = define.body_begin + start;
                const Reach reach = ReachOf(code.bare, at, name, seen);
                writes = writes || (reach != Reach::kMember && reach != Reach::kDeclaration) ||
                         (reach == Reach::kDeclaration && SkipSpacesBack(code.bare, at) <= define.body_begin);
              });
  return writes;
}

// The using-declarations that put a writing call into another scope
// ("using ::rename;", "using std::filesystem::remove_all;"), by where they
// stand and the call.
std::vector<std::pair<std::size_t, std::string>> ReexportsOf(const Code& code, const Declared& seen) {
  static const std::regex kUsing(R"(using\s+((?:::\s*)?(?:\w+\s*::\s*)*)(\w+)\s*;)");
  std::vector<std::pair<std::size_t, std::string>> found;
  ForEachMatchAt(code.bare, "using", kUsing, [&](std::size_t at, const std::smatch& match) {
    const std::string name = match[2];
    if (!IsWritingName(name)) return;
    // "using Base::remove;" in a class is the base's member.
    bool plain = true;
    const std::string qualifiers = match[1];
    ForEachName(qualifiers, [&](std::size_t, std::string_view qualifier) {
      plain = plain && (qualifier == "std" || qualifier == "filesystem" || qualifier == "experimental" ||
                        seen.filesystem_names.contains(std::string(qualifier)));
    });
    if (plain) found.emplace_back(at, name);
  });
  return found;
}

Declared DeclarationsOf(const Code& code, const std::string& raw) {
  Declared declared;
  if (code.bare.find("filesystem") != std::string::npos) {
    static const std::regex kFilesystemAlias(
        R"(namespace\s+(\w+)\s*=\s*(::\s*)?std\s*::\s*(experimental\s*::\s*)?filesystem\s*;)");
    ForEachMatchAt(code.bare, "namespace", kFilesystemAlias,
                   [&](std::size_t, const std::smatch& match) { declared.filesystem_names.insert(match[1]); });
    static const std::regex kFilesystemNamespace(
        R"(using\s+namespace\s+(::\s*)?(std\s*::\s*)?(experimental\s*::\s*)?filesystem\b)");
    ForEachMatchAt(code.bare, "using", kFilesystemNamespace,
                   [&](std::size_t, const std::smatch&) { declared.uses_filesystem_namespace = true; });
  }
  ForEachDirective(raw, [&](std::size_t start, std::size_t end) {
    const std::string_view line = std::string_view(raw).substr(start, end - start);
    const std::size_t opening = line.find_first_of("<\"");
    declared.uses_qt = declared.uses_qt || (line.find("include") != std::string_view::npos &&
                                            opening != std::string_view::npos && opening + 1 < line.size() &&
                                            line[opening + 1] == 'Q');
  });
  static const std::regex kQtTypeAlias(R"(using\s+(\w+)\s*=\s*(QFile|QFileDevice|QDir|QImage|QPixmap|QPicture|QBitmap)\s*;)");
  static const std::regex kQtTypedef(R"(typedef\s+(QFile|QFileDevice|QDir|QImage|QPixmap|QPicture|QBitmap)\s+(\w+)\s*;)");
  ForEachMatchAt(code.bare, "using", kQtTypeAlias,
                 [&](std::size_t, const std::smatch& match) { declared.qt_file_types.insert(match[1]); });
  ForEachMatchAt(code.bare, "typedef", kQtTypedef,
                 [&](std::size_t, const std::smatch& match) { declared.qt_file_types.insert(match[2]); });
  // Macros whose bodies hold a writing name stand for it.
  for (const Define& define : DefinesOf(code)) {
    if (StandsForWrite(code, define, declared)) declared.call_aliases.insert(define.name);
  }
  for (const auto& [at, name] : ReexportsOf(code, declared)) declared.reexported_calls.insert(name);
  // Writing calls kept under a name of their own.
  const auto objects = DeclaredObjects(code.bare, declared);
  ForEachName(code.bare, [&](std::size_t start, std::string_view name) {
    const std::size_t after = SkipSpaces(code.bare, start + name.size());
    if (after < code.bare.size() && code.bare[after] == '(') return;
    if (!WritingCallAsValue(code.bare, start, name, declared, objects)) return;
    const std::string alias = AliasOfValue(code.bare, PlainStart(code.bare, start, declared));
    if (!alias.empty() && alias != name) declared.call_aliases.insert(alias);
  });
  return declared;
}

}  // namespace

void Declared::Merge(const Declared& other) {
  filesystem_names.insert(other.filesystem_names.begin(), other.filesystem_names.end());
  call_aliases.insert(other.call_aliases.begin(), other.call_aliases.end());
  reexported_calls.insert(other.reexported_calls.begin(), other.reexported_calls.end());
  qt_file_types.insert(other.qt_file_types.begin(), other.qt_file_types.end());
  uses_filesystem_namespace = uses_filesystem_namespace || other.uses_filesystem_namespace;
  uses_qt = uses_qt || other.uses_qt;
}

void Knowledge::Learn(const Source& source) {
  const Code code = CodeOf(source.text);
  declared_[source.path] = DeclarationsOf(code, source.text);
  static const std::regex kInclude(R"re(#[ \t]*include[ \t]*[<"]([^>"]+)[>"])re");
  auto& includes = includes_[source.path];
  ForEachDirective(source.text, [&](std::size_t start, std::size_t end) {
    const std::string line = source.text.substr(start, end - start);
    std::smatch match;
    if (std::regex_search(line, match, kInclude, std::regex_constants::match_continuous)) includes.push_back(match[1]);
  });
  const std::size_t slash = source.path.rfind('/');
  by_file_name_[source.path.substr(slash == std::string::npos ? 0 : slash + 1)].push_back(source.path);
  const ClassWalk walk = WalkClasses(code);
  for (const auto& [name, members] : walk.members) members_[name].insert(members.begin(), members.end());
  for (const auto& [name, bases] : walk.bases) bases_[name].insert(bases.begin(), bases.end());
}

void Knowledge::AddPathsNamed(const std::string& file_name, std::vector<std::string>& paths) const {
  if (const auto found = by_file_name_.find(file_name); found != by_file_name_.end()) {
    paths.insert(paths.end(), found->second.begin(), found->second.end());
  }
  if (base_ != nullptr) base_->AddPathsNamed(file_name, paths);
}

std::vector<std::string> Knowledge::Resolve(const std::string& including, const std::string& included) const {
  std::vector<std::string> named;
  const std::size_t slash = included.rfind('/');
  AddPathsNamed(included.substr(slash == std::string::npos ? 0 : slash + 1), named);
  // The header beside the including source first, as the compiler finds it.
  const std::size_t folder_end = including.rfind('/');
  const std::string beside = folder_end == std::string::npos ? included : including.substr(0, folder_end + 1) + included;
  if (std::find(named.begin(), named.end(), beside) != named.end()) return {beside};
  std::vector<std::string> paths;
  for (const std::string& path : named) {
    if (path == included || path.ends_with("/" + included)) paths.push_back(path);
  }
  return paths;
}

const Declared* Knowledge::DeclaredBy(const std::string& path) const {
  if (const auto found = declared_.find(path); found != declared_.end()) return &found->second;
  return base_ != nullptr ? base_->DeclaredBy(path) : nullptr;
}

const std::vector<std::string>* Knowledge::IncludesOf(const std::string& path) const {
  if (const auto found = includes_.find(path); found != includes_.end()) return &found->second;
  return base_ != nullptr ? base_->IncludesOf(path) : nullptr;
}

void Knowledge::AddMembersAndBases(const std::string& class_name, std::set<std::string>& members,
                                   std::set<std::string>& bases) const {
  if (const auto found = members_.find(class_name); found != members_.end()) {
    members.insert(found->second.begin(), found->second.end());
  }
  if (const auto found = bases_.find(class_name); found != bases_.end()) bases.insert(found->second.begin(), found->second.end());
  if (base_ != nullptr) base_->AddMembersAndBases(class_name, members, bases);
}

Declared Knowledge::VisibleTo(const std::string& path) const {
  Declared seen;
  std::set<std::string> visited = {path};
  std::vector<std::string> todo = {path};
  while (!todo.empty()) {
    const std::string next = std::move(todo.back());
    todo.pop_back();
    if (const Declared* declared = DeclaredBy(next)) seen.Merge(*declared);
    const std::vector<std::string>* includes = IncludesOf(next);
    if (includes == nullptr) continue;
    for (const std::string& included : *includes) {
      for (std::string& resolved : Resolve(next, included)) {
        if (visited.insert(resolved).second) todo.push_back(std::move(resolved));
      }
    }
  }
  return seen;
}

bool Knowledge::HasMember(const std::string& class_name, const std::string& member) const {
  std::set<std::string> visited;
  std::vector<std::string> todo = {class_name};
  while (!todo.empty()) {
    const std::string next = std::move(todo.back());
    todo.pop_back();
    if (!visited.insert(next).second) continue;
    std::set<std::string> members;
    std::set<std::string> bases;
    AddMembersAndBases(next, members, bases);
    if (members.contains(member)) return true;
    todo.insert(todo.end(), bases.begin(), bases.end());
  }
  return false;
}

std::vector<Finding> RawWrites(const Source& source, const Knowledge& knowledge) {
  const Code code = CodeOf(source.text);
  const std::string& bare = code.bare;
  Declared seen = knowledge.VisibleTo(source.path);
  seen.filesystem_names.insert({"fs", "filesystem"});
  const auto constants = Constants(code.with_literals);
  const std::vector<ClassSpan> spans = WalkClasses(code).spans;
  const auto declared_objects = DeclaredObjects(bare, seen);
  std::vector<Finding> found;
  const auto add = [&](std::size_t at, std::string call, std::string text) {
    found.push_back({LineOf(bare, at), std::move(call), std::move(text)});
  };

  ForEachName(bare, [&](std::size_t start, std::string_view name_view) {
    const std::string name(name_view);
    const std::size_t end = start + name.size();
    const std::size_t after = SkipSpaces(bare, end);
    const bool called = after < bare.size() && bare[after] == '(';
    const bool alias = seen.call_aliases.contains(name);
    const bool candidate = kAlwaysWrite.contains(name) || kFilesystemWrites.contains(name) ||
                           kOpenCalls.contains(name) || kStartCalls.contains(name) || kStreamOpenCalls.contains(name) ||
                           name == "syscall" || name == "ioctl" || name == "dlsym" || name == "dlvsym" || alias;
    if (!candidate) return;
    const Reach reach = ReachOf(bare, start, name, seen);
    if (reach == Reach::kMember) return;
    if (!called) {
      // A writing call's name taken as a value: through a function pointer
      // or a macro's argument the call is made where no "(" follows.
      if (alias ? reach != Reach::kDeclaration && TakenAsValue(bare, start, end, seen)
                : WritingCallAsValue(bare, start, name, seen, declared_objects)) {
        add(start, alias ? "alias" : name, name + (alias ? " (stands for a writing call)" : " (taken as a value)"));
      }
      return;
    }
    if (reach == Reach::kDeclaration) return;
    if (alias) {
      add(start, "alias", name + " (stands for a writing call)");
      return;
    }
    // Unqualified in a member of a class that has a member of that name, the
    // name is the member's.
    if (reach == Reach::kUnqualified) {
      const std::string in_class = ClassAt(spans, start);
      if (!in_class.empty() && knowledge.HasMember(in_class, name)) return;
    }
    std::size_t close = after;
    const std::optional<std::vector<std::string>> arguments = Arguments(code, after, close);
    if (!arguments) return;
    const std::string written = code.with_literals.substr(after, close - after + 1);
    const std::string arguments_text = WithConstants(written, constants);
    const bool from_std = reach == Reach::kPlain && start >= 5 && bare.compare(start - 5, 5, "std::") == 0;
    const auto arity_fits = [&] {
      const auto counts = kArguments.find(name);
      return counts == kArguments.end() || counts->second.contains(arguments->size());
    };
    bool writes = false;
    std::string call = name;
    if (reach == Reach::kFilesystem) {
      // last_write_time reads with a path alone or with an error code, and
      // sets the time given with them.
      writes = kFilesystemWrites.contains(name) &&
               (name != "last_write_time" || arguments->size() >= 3 ||
                (arguments->size() == 2 && !IsErrorCode(Trimmed((*arguments)[1]), code.bare)));
    } else if (kOpenCalls.contains(name)) {
      // open needs a path and flags, openat a folder besides: fewer
      // arguments are another function of that name.
      const std::size_t least = name == "open" || name == "open64" ? 2 : 3;
      writes = arguments->size() >= least && OpenMayWrite(arguments_text);
    } else if (name == "syscall") {
      const std::string first = arguments->empty() ? std::string() : Trimmed(WithConstants((*arguments)[0], constants));
      static const std::regex kNamed(R"(^(?:SYS_|__NR_)(\w+)$)");
      std::smatch named;
      std::string system_call;
      if (std::regex_match(first, named, kNamed)) {
        system_call = named[1];
      } else if (!first.empty() && std::all_of(first.begin(), first.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const auto number = SystemCallNames().find(std::stol(first));
        if (number == SystemCallNames().end()) return;
        system_call = number->second;
      } else {
        system_call = "?";  // a number the scan cannot read counts as a write
      }
      call = "syscall";
      if (system_call == "openat2") {
        // Its flags are set in its open_how: a write when any set there may write.
        static const std::regex kHowFlags(R"(flags\s*=\s*([^;,}]*))");
        bool any = false;
        ForEachMatchAt(code.with_literals, "flags", kHowFlags, [&](std::size_t at, const std::smatch& match) {
          const std::size_t before = SkipSpacesBack(code.with_literals, at);
          if (before == 0 || code.with_literals[before - 1] != '.') return;
          any = true;
          writes = writes || OpenMayWrite(WithConstants(match[1], constants));
        });
        writes = writes || !any;
      } else if (kOpeningSystemCalls.contains(system_call)) {
        writes = OpenMayWrite(arguments_text);
      } else {
        writes = system_call == "?" || kWritingSystemCalls.contains(system_call);
      }
    } else if (name == "ioctl") {
      static const std::regex kSettingRequest(
          R"(\b(FS_IOC_SETFLAGS|FS_IOC_FSSETXATTR|FICLONE|FICLONERANGE|FIDEDUPERANGE)\b)");
      writes = std::regex_search(arguments_text, kSettingRequest);
    } else if (name == "dlsym" || name == "dlvsym") {
      // A writing call fetched by its name.
      static const std::regex kNamed(R"re("(\w+)")re");
      std::smatch named;
      writes = arguments->size() >= 2 && std::regex_search((*arguments)[1], named, kNamed) && IsWritingName(named[1].str());
    } else if (kStartCalls.contains(name)) {
      static const std::regex kFileTool(
          R"re("(/usr)?(/s?bin/)?(rm|cp|mv|ln|chmod|chown|mkdir|rmdir|touch|install|tee|dd|truncate|sh|bash)")re");
      writes = std::regex_search(arguments_text, kFileTool);
    } else if (kStreamOpenCalls.contains(name)) {
      // Only a mode written out that reads and nothing else is no write.
      const std::string mode = arguments->size() >= 2 ? (*arguments)[1] : std::string();
      static const std::regex kReadOnlyMode(R"(^\s*"r[bte]*"\s*$)");
      writes = !std::regex_match(mode, kReadOnlyMode);
    } else if (name == "bind") {
      writes = !from_std && arity_fits();  // std::bind makes a function object
    } else if (kAlwaysWrite.contains(name) || name == "remove") {
      writes = arity_fits();
    } else if (kFilesystemWrites.contains(name) && name != "copy") {
      writes = seen.uses_filesystem_namespace;  // unqualified, as under "using namespace std::filesystem"
    } else if (name == "copy") {
      writes = seen.uses_filesystem_namespace && arguments->size() == 2;
    }
    if (writes) add(start, call, name + written);
  });

  // Macros that stand for a writing call, and using-declarations that put
  // one into another scope.
  for (const Define& define : DefinesOf(code)) {
    if (StandsForWrite(code, define, seen)) {
      add(define.body_begin, "#define", "#define " + define.name + " (stands for a writing call)");
    }
  }
  for (const auto& [at, name] : ReexportsOf(code, seen)) add(at, "using", "using " + name + " (a writing call in another scope)");

  // A name the preprocessor builds is one the scan cannot read.
  for (std::size_t at = bare.find("##"); at != std::string::npos; at = bare.find("##", at + 2)) {
    add(at, "##", "## (a name built by the preprocessor)");
  }
  if (ContainsAny(bare, {"stream", "filebuf"})) {
    for (auto match = std::sregex_iterator(bare.begin(), bare.end(), kStreamTypes); match != std::sregex_iterator();
         ++match) {
      add(static_cast<std::size_t>(match->position(0)), match->str(), match->str());
    }
  }

  // Qt's file classes: those that write by being made, the open modes that
  // write, the members named through their class, the members called on an
  // object of one of them, and in a source that sees Qt the folder calls by
  // their member names.
  for (const std::regex* pattern : {&kQtWritingClasses, &kQtWritingModes, &kQtStaticWrites}) {
    if (!ContainsAny(bare, {"QSave", "QTemporary", "QLock", "QSettings", "QImageWriter", "QPdf", "QIODevice", "QFile",
                            "QDir", "QPrinter", "QTextDocumentWriter", "QSvg", "QSql", "QProcess", "QDesktop"})) {
      break;
    }
    for (auto match = std::sregex_iterator(bare.begin(), bare.end(), *pattern); match != std::sregex_iterator();
         ++match) {
      add(static_cast<std::size_t>(match->position(0)), "Qt", match->str());
    }
  }
  std::set<std::size_t> unnamed_saves;  // taken by the objects' members below when named
  if (seen.uses_qt) {
    for (const std::regex* pattern : {&kQtFolderCalls, &kQtFileInfoFolderWrites}) {
      for (auto match = std::sregex_iterator(bare.begin(), bare.end(), *pattern); match != std::sregex_iterator();
           ++match) {
        add(static_cast<std::size_t>(match->position(0)), "Qt", match->str());
      }
    }
    for (auto match = std::sregex_iterator(bare.begin(), bare.end(), kQtSaveByName); match != std::sregex_iterator();
         ++match) {
      unnamed_saves.insert(static_cast<std::size_t>(match->position(0)));
    }
  }
  // The objects of Qt's file classes: "QFile file(path);", "QDir* dir",
  // "std::unique_ptr<QFile> file", "auto dir = QDir::current();", and the
  // objects made for one call ("QDir(folder).mkpath(...)").
  std::map<std::string, std::string> class_of_name;  // a type's other name → Qt's
  for (const auto& [qt_class, members] : kQtFileClasses) class_of_name[qt_class] = qt_class;
  for (const std::string& other : seen.qt_file_types) class_of_name.emplace(other, "QFile");
  std::map<std::string, std::string> objects;  // an object's name → its class
  ForEachName(bare, [&](std::size_t start, std::string_view name) {
    const auto type = class_of_name.find(std::string(name));
    if (type == class_of_name.end()) return;
    std::size_t at = start + name.size();
    at = SkipSpaces(bare, at);
    // The object made for one call.
    if (at < bare.size() && (bare[at] == '(' || bare[at] == '{' || bare.compare(at, 2, "::") == 0)) {
      std::size_t close = at;
      if (bare.compare(at, 2, "::") == 0) {
        const std::size_t member = SkipSpaces(bare, at + 2);
        std::size_t member_end = member;
        while (member_end < bare.size() && IsNameCharacter(bare[member_end])) ++member_end;
        close = SkipSpaces(bare, member_end);
        if (close >= bare.size() || bare[close] != '(') return;
      }
      if (!Arguments(code, close, close)) return;
      const std::size_t dot = SkipSpaces(bare, close + 1);
      const std::size_t member_start = dot < bare.size() && bare[dot] == '.' ? SkipSpaces(bare, dot + 1) : std::string::npos;
      if (member_start != std::string::npos) {
        std::size_t member_end = member_start;
        while (member_end < bare.size() && IsNameCharacter(bare[member_end])) ++member_end;
        const std::string member = bare.substr(member_start, member_end - member_start);
        const auto& members = kQtFileClasses.at(type->second);
        if (members.contains(member) && member != "open") add(start, "Qt", std::string(name) + "(...)." + member);
        if (member == "save") unnamed_saves.erase(dot);
      }
      // "auto dir = QDir::current();", "auto* file = new QFile(path);"
      std::size_t statement_at = SkipSpacesBack(bare, start);
      std::size_t word_start = 0;
      if (WordBefore(bare, statement_at, word_start) == "new") statement_at = SkipSpacesBack(bare, word_start);
      if (statement_at > 0 && bare[statement_at - 1] == '=') {
        std::size_t object_start = 0;
        const std::string_view object = WordBefore(bare, statement_at - 1, object_start);
        if (!object.empty()) objects[std::string(object)] = type->second;
      }
      return;
    }
    // "auto file = std::make_unique<QFile>(path);": the object a call makes
    // of the class it names.
    if (at < bare.size() && bare[at] == '>' && SkipSpaces(bare, at + 1) < bare.size() &&
        bare[SkipSpaces(bare, at + 1)] == '(') {
      std::size_t maker_start = 0;
      const std::size_t less = SkipSpacesBack(bare, start);
      const std::string_view maker =
          less > 0 && bare[less - 1] == '<' ? WordBefore(bare, less - 1, maker_start) : std::string_view();
      if (maker == "make_unique" || maker == "make_shared") {
        std::size_t statement_at = SkipSpacesBack(bare, maker_start);
        if (statement_at >= 2 && bare.compare(statement_at - 2, 2, "::") == 0) {
          std::size_t namespace_start = 0;
          WordBefore(bare, statement_at - 2, namespace_start);
          statement_at = SkipSpacesBack(bare, namespace_start);
        }
        if (statement_at > 0 && bare[statement_at - 1] == '=') {
          std::size_t object_start = 0;
          const std::string_view object = WordBefore(bare, statement_at - 1, object_start);
          if (!object.empty()) objects[std::string(object)] = type->second;
        }
      }
      return;
    }
    // A declaration: past "*", "&", "const", ">" to the object's name.
    while (at < bare.size() && (bare[at] == '*' || bare[at] == '&' || bare[at] == '>' || IsSpace(bare[at]))) ++at;
    if (bare.compare(at, 5, "const") == 0 && (at + 5 >= bare.size() || !IsNameCharacter(bare[at + 5]))) {
      at = SkipSpaces(bare, at + 5);
      while (at < bare.size() && (bare[at] == '*' || bare[at] == '&' || IsSpace(bare[at]))) ++at;
    }
    std::size_t object_end = at;
    while (object_end < bare.size() && IsNameCharacter(bare[object_end])) ++object_end;
    if (object_end > at && IsNameStart(bare[at])) objects[bare.substr(at, object_end - at)] = type->second;
  });
  for (const auto& [object, qt_class] : objects) {
    const std::regex member_call("\\b" + object + R"(\s*(\.|->)\s*(\w+)\s*\()");
    const auto& members = kQtFileClasses.at(qt_class);
    for (auto match = std::sregex_iterator(bare.begin(), bare.end(), member_call); match != std::sregex_iterator();
         ++match) {
      const std::string member = (*match)[2];
      if (!members.contains(member)) continue;
      const std::size_t open = static_cast<std::size_t>(match->position(0) + match->length(0) - 1);
      if (member == "open") {
        // An open mode written out that only reads is no write.
        std::size_t close = open;
        const auto arguments = Arguments(code, open, close);
        const std::string mode = arguments && !arguments->empty() ? (*arguments)[0] : std::string();
        static const std::set<std::string_view> kReadingModeNames = {
            "QIODevice", "QIODeviceBase", "QFile", "QFileDevice", "OpenModeFlag", "ReadOnly", "Text", "Unbuffered",
            "ExistingOnly"};
        bool reads_only = mode.find("ReadOnly") != std::string::npos;
        ForEachName(mode, [&](std::size_t, std::string_view word) { reads_only = reads_only && kReadingModeNames.contains(word); });
        if (reads_only) continue;
      }
      add(static_cast<std::size_t>(match->position(0)), "Qt", qt_class + " " + object + "." + member);
      if (member == "save") unnamed_saves.erase(bare.find_first_of(".-", static_cast<std::size_t>(match->position(0))));
    }
  }
  for (const std::size_t at : unnamed_saves) add(at, "Qt", "save(...) on a picture made for the call");
  std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return found;
}

std::vector<Finding> RawWrites(std::string_view code) {
  const Source source{"piece.cpp", std::string(code)};
  Knowledge knowledge;
  knowledge.Learn(source);
  return RawWrites(source, knowledge);
}

}  // namespace write_sites
