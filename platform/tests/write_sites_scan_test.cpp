// Every write to a file of every program and library of the suite goes
// through the write gateway (files/write_gateway.h): a scan of all their
// sources (write_sites_scanner.h) for the raw calls that write, rename,
// delete, make or remove a folder or change a mode finds none outside the
// gateway but the single calls a short list names, each with its reason. So
// the next write site cannot be forgotten: it fails here until it goes
// through the gateway.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "write_sites_scanner.h"

namespace {

namespace fs = std::filesystem;
using write_sites::Finding;
using write_sites::Knowledge;
using write_sites::RawWrites;
using write_sites::Source;

// The raw calls a source may make: the source, the call as the scan names
// it, how many of them it makes, and why. Any other raw call there, or one
// more of these, fails as anywhere else.
struct Allowed {
  const char* path;  // below the project's folder
  const char* call;
  int count;
  const char* reason;
};
constexpr Allowed kAllowed[] = {
    {"platform/src/files/write_gateway.cpp", "open", 2,
     "the gateway: opens again the lock file and a log outside the root it found, by their descriptors"},
    {"platform/src/files/write_gateway.cpp", "openat", 7,
     "the gateway: opens and makes files on the held folder (a log outside the root judged, then made)"},
    {"platform/src/files/write_gateway.cpp", "renameat", 3, "the gateway: puts a new file in its place"},
    {"platform/src/files/write_gateway.cpp", "renameat2", 2, "the gateway: a rename that replaces nothing"},
    {"platform/src/files/write_gateway.cpp", "unlinkat", 9, "the gateway: removes entries of the held folder"},
    {"platform/src/files/write_gateway.cpp", "linkat", 1, "the gateway: names a new file made without a name"},
    {"platform/src/files/write_gateway.cpp", "mkdirat", 2, "the gateway: makes folders in the held folder"},
    {"platform/src/files/write_gateway.cpp", "fchown", 1, "the gateway: a replaced file keeps its owner"},
    {"platform/src/files/write_gateway.cpp", "fchmod", 1, "the gateway: a replaced file keeps its mode"},
    {"platform/src/files/write_gateway.cpp", "futimens", 3, "the gateway: times of a copy and SetFileTime"},
    {"platform/src/files/write_gateway.cpp", "ftruncate", 2,
     "the gateway: rewrites a file it opened (a lock file, a log outside the root of one name)"},
    {"platform/src/files/write_gateway.cpp", "chmod", 1, "the gateway: the mode of the entry it holds open"},
    {"platform/src/files/write_gateway.cpp", "bind", 1, "the gateway: a socket made in the held folder"},
    {"platform/src/files/root_walk.cpp", "mkdirat", 1, "the gateway's walk makes the folders on its way"},
    {"platform/src/files/root_walk.cpp", "mkdir", 1, "the gateway's walk makes the folders of a path outside the root"},
    {"platform/src/serial/serial_port.cpp", "open", 1, "opens a serial device node to read and write, no file"},
    {"platform/src/devices/parallel_port.cpp", "open", 1, "opens a parallel port's device node, no file"},
    {"platform/src/objects/object_segment.cpp", "ftruncate", 1, "sizes a shared memory object, no file"},
    {"platform/src/objects/object_segment.cpp", "fchmod", 1, "opens a shared memory object to every user, no file"},
    {"platform/src/ipc/pipe_server.cpp", "bind", 1, "binds a socket to an abstract name, which makes no file"},
    {"platform/src/objects/process_claim.cpp", "ftruncate", 1, "sizes a shared memory object, no file"},
    {"app/ui/editor/edit_form.h", "Qt", 2,
     "the editor's printer (QPrinter): it prints to the printer, or to the file the operator names in its print "
     "dialog, as any editor's print does (app/README.md)"},
    {"app/ui/editor/edit_form.cpp", "Qt", 2, "the editor's printer's resolution and its error state (QPrinter)"},
};

// Folders of test code, by their names wherever they lie, and what they
// hold: no program or library of the suite is built from them. A source in
// one that a deliverable is built from, or that such a source includes, is
// read all the same.
struct Excluded {
  const char* folder;
  const char* reason;
};
constexpr Excluded kExcludedFolders[] = {
    {"tests", "test programs, their fixtures and the shared test support"},
    {"testing", "the main program's test fixtures (app_testing)"},
    {"fuzz", "the libFuzzer targets (scripts/fuzz.sh)"},
    {"bench", "the benchmark programs"},
};
// Top-level folders that hold no source of the suite: the build's
// generators (Python scripts run while building), the documentation, the
// build's own modules.
constexpr Excluded kExcludedTopFolders[] = {
    {"tools", "the build's generators of tables and language files, Python"},
    {"docs", "documentation and its pictures"},
    {"cmake", "the build's modules"},
    {"scripts", "the build, test and screenshot scripts, run by hand and by CTest, never installed"},
};

// The endings of the sources the scan reads, and those of code it cannot
// read (a script or another language's source in a folder of the suite
// would write unseen).
const std::set<std::string> kSourceEndings = {".cpp", ".cc",  ".cxx", ".c",  ".c++", ".h",    ".hh",  ".hpp",
                                              ".hxx", ".h++", ".inl", ".inc", ".ipp", ".tpp", ".txx", ".cppm",
                                              ".ixx", ".mpp", ".ccm", ".cxxm"};
const std::set<std::string> kUnreadCodeEndings = {".java", ".kt", ".py", ".sh", ".bash", ".pl",  ".rb", ".js",
                                                  ".lua",  ".tcl", ".cs", ".go", ".rs",   ".s",   ".asm", ".m",
                                                  ".mm",   ".swift", ".f90", ".d"};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string EndingOf(const std::string& path) { return Lower(fs::path(path).extension().string()); }

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True when a folder on the path (below the project's) is one of test code.
bool InExcludedFolder(const std::string& path) {
  const std::vector<std::string> parts = [&] {
    std::vector<std::string> names;
    for (const auto& part : fs::path(path).parent_path()) names.push_back(part.string());
    return names;
  }();
  if (!parts.empty()) {
    for (const Excluded& top : kExcludedTopFolders) {
      if (parts.front() == top.folder) return true;
    }
  }
  for (const std::string& part : parts) {
    for (const Excluded& excluded : kExcludedFolders) {
      if (part == excluded.folder) return true;
    }
  }
  return false;
}

// Whether the scan reads a source: every source a deliverable is built from,
// and every other one outside the folders of test code.
bool Scanned(const std::string& path, const std::set<std::string>& deliverables) {
  return kSourceEndings.contains(EndingOf(path)) && (deliverables.contains(path) || !InExcludedFolder(path));
}

// Every file of the project by its path below the project's folder, the
// build folders (those with a CMake cache) and hidden folders left out.
const std::vector<std::string>& ProjectFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> found;
    const fs::path project = TORVIK_PROJECT_SOURCE_DIR;
    for (auto entry = fs::recursive_directory_iterator(project); entry != fs::recursive_directory_iterator(); ++entry) {
      const std::string name = entry->path().filename().string();
      if (entry->is_directory() && (name.starts_with(".") || fs::exists(entry->path() / "CMakeCache.txt"))) {
        entry.disable_recursion_pending();
        continue;
      }
      if (entry->is_regular_file()) found.push_back(fs::relative(entry->path(), project).generic_string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  return files;
}

// The sources the deliverables are built from, as the build lists them.
const std::set<std::string>& DeliverableSources() {
  static const std::set<std::string> sources = [] {
    std::set<std::string> listed;
    std::istringstream lines(Read(TORVIK_DELIVERABLE_SOURCES));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) listed.insert(line);
    }
    return listed;
  }();
  return sources;
}

// The sources the scan reads: those Scanned takes, and any source of test
// code that one of them includes (it is part of a deliverable then).
struct Production {
  std::vector<Source> sources;
  Knowledge knowledge;
};

const Production& ProductionSources() {
  static const Production production = [] {
    Production built;
    const fs::path project = TORVIK_PROJECT_SOURCE_DIR;
    std::set<std::string> taken;
    for (const std::string& path : ProjectFiles()) {
      if (Scanned(path, DeliverableSources())) taken.insert(path);
    }
    // Included test code joins, until nothing more does.
    std::map<std::string, std::vector<std::string>> by_file_name;
    for (const std::string& path : ProjectFiles()) {
      if (kSourceEndings.contains(EndingOf(path))) by_file_name[fs::path(path).filename().string()].push_back(path);
    }
    static const std::regex kInclude(R"re((^|\n)[ \t]*#[ \t]*include[ \t]*"([^"]+)")re");
    std::vector<std::string> todo(taken.begin(), taken.end());
    while (!todo.empty()) {
      const std::string path = todo.back();
      todo.pop_back();
      const std::string text = Read(project / path);
      for (auto match = std::sregex_iterator(text.begin(), text.end(), kInclude); match != std::sregex_iterator();
           ++match) {
        const std::string included = (*match)[2];
        const auto named = by_file_name.find(fs::path(included).filename().string());
        if (named == by_file_name.end()) continue;
        // The header beside the source first, as the compiler finds it.
        const std::string beside = fs::path(path).parent_path().generic_string() + "/" + included;
        const bool is_beside = std::find(named->second.begin(), named->second.end(), beside) != named->second.end();
        for (const std::string& candidate : named->second) {
          const bool names_it = is_beside ? candidate == beside : candidate == included || candidate.ends_with("/" + included);
          if (names_it && taken.insert(candidate).second) todo.push_back(candidate);
        }
      }
    }
    for (const std::string& path : taken) built.sources.push_back({path, Read(project / path)});
    for (const Source& source : built.sources) built.knowledge.Learn(source);
    return built;
  }();
  return production;
}

// What fails in a source: a raw write no allowance covers, or an allowance
// whose calls are more or fewer than it names.
std::vector<std::string> Violations(const Source& source, const Knowledge& knowledge) {
  std::vector<std::string> violations;
  std::map<std::string, std::vector<Finding>> by_call;
  for (const Finding& finding : RawWrites(source, knowledge)) by_call[finding.call].push_back(finding);
  for (const Allowed& allowed : kAllowed) {
    if (source.path != allowed.path) continue;
    const auto found = by_call.find(allowed.call);
    const int count = found == by_call.end() ? 0 : static_cast<int>(found->second.size());
    if (count != allowed.count) {
      std::string lines;
      if (found != by_call.end()) {
        for (const Finding& finding : found->second) lines += " " + std::to_string(finding.line);
      }
      violations.push_back(source.path + ": " + std::to_string(count) + " raw " + allowed.call + " (lines" + lines +
                           "), the list allows " + std::to_string(allowed.count) + " (" + allowed.reason + ")");
    }
    if (found != by_call.end()) by_call.erase(found);
  }
  for (const auto& [call, findings] : by_call) {
    for (const Finding& finding : findings) {
      violations.push_back(source.path + ":" + std::to_string(finding.line) + ": " + finding.text +
                           "\n  writes without the gateway (platform/src/files/write_gateway.h)");
    }
  }
  return violations;
}

bool Flagged(std::string_view code) { return !RawWrites(code).empty(); }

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
      {"std::error_code ec;\nauto t = std::filesystem::last_write_time(path, ec);", false},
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
      {"std::FILE* f = fdopen(fd, \"wb\");", false},
      // Other writing calls, and system calls by name and by number.
      {"mkstemps(name, 4);", true},
      {"fsetxattr(fd, \"user.x\", v, n, 0);", true},
      {"posix_fallocate(fd, 0, size);", true},
      {"syscall(SYS_renameat2, a, b, c, d, 0);", true},
      {"syscall(SYS_unlinkat, dir, name, 0);", true},
      {"syscall(__NR_unlinkat, dir, name, 0);", true},
      {"syscall(SYS_gettid);", false},
      {"syscall(__NR_openat, dir, name, O_RDONLY);", false},
      {"syscall(__NR_openat, dir, name, O_WRONLY | O_CREAT, 0600);", true},
      {"constexpr long kCall = SYS_unlink;\nsyscall(kCall, path);", true},
      {"syscall(call, path);", true},
      {"open_how how{};\nhow.flags = O_PATH | O_DIRECTORY;\nsyscall(SYS_openat2, fd, p, &how, sizeof how);", false},
      {"open_how how{};\nhow.flags = O_WRONLY | O_CREAT;\nsyscall(SYS_openat2, fd, p, &how, sizeof how);", true},
      {"syscall(SYS_openat2, fd, p, &how, sizeof how);", true},
      {"ioctl(fd, FS_IOC_SETFLAGS, &flags);", true},
      {"ioctl(fd, JSIOCGAXES, &axes);", false},
      {"bind(fd, address, length);", true},
      {"auto f = std::bind(&Run, this);", false},
      {"std::system(\"rm -rf /x\");", true},
      {"FILE* p = popen(command, \"r\");", true},
      {"execlp(\"rm\", \"rm\", path, nullptr);", true},
      {"posix_spawnp(&child, \"/bin/mv\", nullptr, nullptr, argv, environ);", true},
      {"posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);", false},
      // Another function that shares a writing call's name takes other arguments.
      {"HostLink& link() {\n  return instance;\n}\nvoid f() { link().open = true; }", false},
      {"link(from, to);", true},
      // The file system library by another name, and wider streams.
      {"namespace stdfs = std::filesystem;\nstdfs::remove_all(folder);", true},
      {"using namespace std::filesystem;\nvoid f() { remove_all(folder); }", true},
      {"std::wofstream out(path);", true},
      {"std::basic_filebuf<char> buffer;", true},
      // A writing call taken as a value, fetched by its name, or built by the
      // preprocessor.
      {"int (*drop)(const char*) = ::unlink;", true},
      {"CALL(unlink, path);", true},
      {"int (*move)(const char*, const char*) = &rename;", true},
      {"auto drop = ::remove;", true},
      {"std::function<int(const char*)> drop(remove);", true},
      {"void* f = dlsym(RTLD_DEFAULT, \"rename\");", true},
      {"void* f = dlsym(library, \"PlatformQtTrayHost\");", false},
      {"#define JOIN(a, b) a##b", true},
      {"file.unlink = true;", false},
      {"bool remove = false;", false},
      {"Options o{.remove = true};", false},
      // Aliases: a macro, a using-declaration, a pointer kept under a name.
      {"#define MOVE_FILE rename", true},
      {"#define MOVE_FILE(a, b) ::rename(a, b)", true},
      {"#define CLEAR(x) x.remove()", false},
      {"namespace moves {\nusing ::rename;\n}", true},
      {"struct Derived : Base {\n  using Base::remove;\n};", false},
      {"inline constexpr auto kMove = &::rename;\nint f() { return kMove(a, b); }", true},
      // Unqualified, a member's name is the member's inside its own class's
      // members (and its bases'), never elsewhere in the source.
      {"bool File::rename(const Name& n, bool r) {\n  return rename(n.full(), r);\n}", false},
      {"bool Key::remove(bool all) {\n  return remove(false);\n}", false},
      {"bool Log::flush() {\n  return rename(a, b) == 0;\n}", true},
      {"bool Log::rename(const char* a) { return true; }\nint Move(const char* a, const char* b) { return rename(a, b); }",
       true},
      {"class Store : public Base {\n  bool open(const char* n, int s);\n};\nbool Store::grow() {\n  return open(name, size);\n}",
       false},
      {"class Base {\n public:\n  bool open(const char* n, int s);\n};\nclass Store : public Base {};\n"
       "bool Store::grow() {\n  return open(name, size);\n}",
       false},
      {"class Key {\n  Key();\n  bool remove(bool all);\n  int a_, b_;\n};\nKey::Key() : a_(1), b_{2} {\n  remove(false);\n}", false},
      // Qt's writers.
      {"QSaveFile file(path);", true},
      {"QFile::remove(path);", true},
      {"auto drop = &QFile::remove;", true},
      {"file.open(QIODevice::WriteOnly);", true},
      {"file.open(QIODevice::ReadOnly);", false},
      {"QFile file(path);\nfile.open(QIODevice::ReadOnly | QIODevice::Text);", false},
      {"QFile file(path);\nfile.open(mode);", true},
      {"QFile file(path);\nfile.remove();", true},
      {"QFile* file = new QFile(path);\nfile->rename(other);", true},
      {"QDir folder(path);\nfolder.remove(name);", true},
      {"QDir(folder).mkpath(name);", true},
      {"auto dir = QDir::current();\ndir.rmdir(name);", true},
      {"QImage image(10, 10, QImage::Format_RGB32);\nimage.save(path);", true},
      {"using LogFile = QFile;\nvoid f() { LogFile file(path);\nfile.remove(); }", true},
      {"#include <QDir>\nQDir().mkpath(folder);", true},
      {"const QString name = QFile::decodeName(path.c_str());", false},
      {"painter_.save();\ntext.remove('&');", false},
      // Qt's other writers: a printer (to the file its dialog names), a
      // document writer, a picture saved where it has no name, a database,
      // a process started; sqlite by its own calls.
      {"QPrinter printer(QPrinter::HighResolution);", true},
      {"QTextDocumentWriter writer(path);\nwriter.write(document);", true},
      {"#include <QWidget>\nvoid f(QWidget* w) { w->grab().save(path); }", true},
      {"#include <QPixmap>\nvoid f(const QImage& i) { QPixmap::fromImage(i).save(path, \"PNG\"); }", true},
      {"#include <QPainter>\nvoid f(QPainter& p) { p.save(); p.restore(); }", false},
      {"auto db = QSqlDatabase::addDatabase(\"QSQLITE\");", true},
      {"QProcess::startDetached(\"rm\", {path});", true},
      {"sqlite3* db = nullptr;\nsqlite3_open(path, &db);", true},
      {"sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);", true},
      // A program the desktop starts for a file, an SVG file written, a
      // file object made through make_unique, a folder a file's name gives.
      {"#include <QDesktopServices>\nvoid f() { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }", true},
      {"#include <QSvgGenerator>\nvoid f() { QSvgGenerator svg;\nsvg.setFileName(path); }", true},
      {"#include <QFile>\nvoid f() { auto file = std::make_unique<QFile>(path);\nfile->remove(); }", true},
      {"#include <QFile>\nvoid f() { auto file = std::make_shared<QFile>(path);\nfile->open(QIODevice::ReadOnly); }", false},
      {"#include <QFileInfo>\nvoid f() { QFileInfo(path).absoluteDir().remove(name); }", true},
      {"#include <QFileInfo>\nvoid f(const QFileInfo& info) { info.dir().rename(a, b); }", true},
      {"#include <QFileInfo>\nvoid f(const QFileInfo& info) { text = info.dir().path(); }", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Flagged(c.code), c.writes) << c.code;
  }
}

// An include finds the header beside the source first, as the compiler
// does: a header of the same name elsewhere, whose macro stands for a
// writing call, says nothing of the source's own function of that name.
TEST(WriteSitesScanTest, AnIncludeFindsTheHeaderBesideTheSourceFirst) {
  Knowledge knowledge;
  const Source own{"app/core/move/moves.h", "int MOVE_FILE(const char* from, const char* to);\n"};
  const Source other{"app/core/tests/moves.h", "#define MOVE_FILE rename\n"};
  const Source user{"app/core/move/user.cpp", "#include \"moves.h\"\nint f() { return MOVE_FILE(a, b); }\n"};
  for (const Source& source : {own, other, user}) knowledge.Learn(source);
  EXPECT_TRUE(RawWrites(user, knowledge).empty());
  const Source elsewhere{"app/core/other/user.cpp", "#include \"tests/moves.h\"\nint f() { return MOVE_FILE(a, b); }\n"};
  knowledge.Learn(elsewhere);
  EXPECT_FALSE(RawWrites(elsewhere, knowledge).empty());
}

// The spellings of a raw write that the scan must find wherever a source of
// the suite holds one: each a source, and a header beside it where the
// spelling is an alias the header declares. "@" stands for the header's
// path, "#" for the ending of both.
struct Spelling {
  const char* what;
  std::string source;
  std::string header;
};
std::vector<Spelling> Spellings() {
  return {
      {"a rename", "int Move(const char* a, const char* b) { return rename(a, b); }", ""},
      {"an open that writes", "int fd = open(path, O_WRONLY | O_CREAT, 0644);", ""},
      {"a stream opened to write", "std::FILE* f = std::fopen(path, \"wb\");", ""},
      {"a stream class", "std::ofstream out(path);", ""},
      {"the file system library", "std::filesystem::remove_all(folder);", ""},
      {"the file system library by another name", "namespace files = std::filesystem;\nvoid f() { files::rename(a, b); }", ""},
      {"a mode changed", "chmod(path, 0600);", ""},
      {"openat2 with write flags", "open_how how{};\nhow.flags = O_WRONLY | O_CREAT;\nlong fd = syscall(SYS_openat2, dir, name, &how, sizeof how);", ""},
      {"a system call by its __NR_ name", "syscall(__NR_renameat2, from_dir, from, to_dir, to, 0);", ""},
      {"a system call by its number", "syscall(" + std::to_string(SYS_unlinkat) + ", dir, name, 0);", ""},
      {"a system call through a constant", "constexpr long kCall = SYS_unlink;\nvoid f() { syscall(kCall, path); }", ""},
      {"rename through a function pointer", "int (*move)(const char*, const char*) = &rename;\nint f() { return move(a, b); }", ""},
      {"remove through a function pointer", "auto drop = ::remove;\nint f() { return drop(path); }", ""},
      {"remove passed on", "int Each(int (*drop)(const char*));\nint f() { return Each(std::remove); }", ""},
      {"a call fetched by its name", "auto drop = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_DEFAULT, \"unlink\"));", ""},
      {"a macro in a header", "#include \"@\"\nint f() { return MOVE_FILE(a, b); }", "#define MOVE_FILE rename\n"},
      {"a using-declaration in a header", "#include \"@\"\nint f() { return moves::rename(a, b); }",
       "namespace moves {\nusing ::rename;\n}\n"},
      {"a pointer kept in a header", "#include \"@\"\nint f() { return kMoveFile(a, b); }",
       "inline constexpr auto kMoveFile = &::rename;\n"},
      {"a member's name used outside its class", "bool Log::rename(const char* a) { return true; }\nint Move(const char* a, const char* b) { return rename(a, b); }", ""},
      {"a tool started", "execlp(\"rm\", \"rm\", path, nullptr);", ""},
      {"QFile opened to write", "QFile file(path);\nbool ok = file.open(QIODevice::WriteOnly);", ""},
      {"QFile removed", "QFile file(path);\nbool ok = file.remove();", ""},
      {"QFile renamed through its class", "bool ok = QFile::rename(a, b);", ""},
      {"QDir removing", "QDir folder(path);\nbool ok = folder.remove(name);", ""},
      {"QDir making a path", "bool ok = QDir(folder).mkpath(name);", ""},
      {"QSaveFile", "QSaveFile file(path);", ""},
      {"a printer", "QPrinter printer;\nprinter.setOutputFileName(path);", ""},
      {"a document writer", "QTextDocumentWriter writer(path);", ""},
      {"a picture saved where it has no name", "#include <QWidget>\nbool f(QWidget* w) { return w->grab().save(path); }", ""},
      {"a database", "sqlite3* db = nullptr;\nint f() { return sqlite3_open(path, &db); }", ""},
      {"a Qt process", "QProcess process;\nvoid f() { process.start(program, arguments); }", ""},
      {"a Qt file class by another name in a header", "#include \"@\"\nvoid f() { LogFile file(path);\nfile.remove(); }",
       "using LogFile = QFile;\n"},
  };
}

// The folders of the suite's sources, from those the scan reads.
std::vector<std::string> ProductionFolders() {
  std::set<std::string> folders;
  for (const Source& source : ProductionSources().sources) folders.insert(source.path.substr(0, source.path.find('/')));
  return {folders.begin(), folders.end()};
}

// The findings in the spelling's files, put into folder with ending, over
// what the scan knows of the real sources.
std::vector<std::string> ViolationsOfSpelling(const Spelling& spelling, const std::string& folder,
                                              const std::string& ending) {
  const std::string header = folder + "/write_sites_injected/alias" + ending;
  std::string text = spelling.source;
  if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, header);
  std::vector<Source> sources = {{folder + "/write_sites_injected/piece" + ending, text}};
  if (!spelling.header.empty()) sources.push_back({header, spelling.header});
  Knowledge knowledge(&ProductionSources().knowledge);
  for (const Source& source : sources) knowledge.Learn(source);
  std::vector<std::string> violations;
  for (const Source& source : sources) {
    EXPECT_TRUE(Scanned(source.path, DeliverableSources())) << source.path << " would not be scanned";
    for (std::string& violation : Violations(source, knowledge)) violations.push_back(std::move(violation));
  }
  return violations;
}

// Each spelling fails the scan in each folder of the suite, with each
// ending of a source.
TEST(WriteSitesScanTest, EverySpellingFailsInEveryFolderOfTheSuite) {
  const std::vector<std::string> folders = ProductionFolders();
  for (const char* folder : {"app", "softctl", "rtlib", "platform", "setup", "uninstall", "classlib"}) {
    EXPECT_TRUE(std::find(folders.begin(), folders.end(), folder) != folders.end()) << folder << " is not scanned";
  }
  std::size_t runs = 0;
  for (const Spelling& spelling : Spellings()) {
    for (const std::string& folder : folders) {
      for (const std::string& ending : kSourceEndings) {
        EXPECT_FALSE(ViolationsOfSpelling(spelling, folder, ending).empty())
            << spelling.what << " in " << folder << " as " << ending << " passed the scan";
        ++runs;
      }
    }
  }
  EXPECT_EQ(runs, Spellings().size() * folders.size() * kSourceEndings.size());
}

// A source on the list of allowed calls is no place for another raw call:
// each spelling added to it fails as anywhere else.
TEST(WriteSitesScanTest, AnAllowedSourceTakesNoOtherRawCall) {
  std::set<std::string> allowed_paths;
  for (const Allowed& allowed : kAllowed) allowed_paths.insert(allowed.path);
  for (const std::string& path : allowed_paths) {
    const Source real{path, Read(fs::path(TORVIK_PROJECT_SOURCE_DIR) / path)};
    ASSERT_TRUE(Violations(real, ProductionSources().knowledge).empty()) << path;
    // Fewer calls than the list names fail too: a stale allowance would let
    // the next one through unseen.
    Knowledge emptied(&ProductionSources().knowledge);
    const Source empty{path, ""};
    emptied.Learn(empty);
    EXPECT_FALSE(Violations(empty, emptied).empty()) << path << " without its calls passed the scan";
    for (const Spelling& spelling : Spellings()) {
      if (!spelling.header.empty()) continue;
      Knowledge knowledge(&ProductionSources().knowledge);
      const Source added{path, real.text + "\n" + spelling.source + "\n"};
      knowledge.Learn(added);
      EXPECT_FALSE(Violations(added, knowledge).empty()) << spelling.what << " added to " << path << " passed the scan";
    }
  }
}

// No source of the suite writes to the file system but through the gateway
// (or by a call named above with its reason).
TEST(WriteSitesScanTest, EveryWriteGoesThroughTheGateway) {
  const Production& production = ProductionSources();
  for (const char* known : {"platform/src/files/windows_files.cpp", "platform/src/files/write_gateway.cpp",
                            "setup/src/installer/installer_imp.cpp", "uninstall/core/file_removal.cpp",
                            "classlib/src/files/file.cpp", "app/core/base/text_file_io.cpp",
                            "softctl/src/files/library_files.cpp", "app/ui/editor/edit_form.cpp",
                            "rtlib/src/driver/setup_inf.cpp", "platform/tools/winroot.cpp", "sim/controller_sim.cpp"}) {
    EXPECT_TRUE(std::any_of(production.sources.begin(), production.sources.end(),
                            [&](const Source& source) { return source.path == known; }))
        << known << " was not scanned";
  }
  std::size_t gateway_calls = 0;
  static const std::regex kGatewayCall(
      R"(\b(files::(OpenToWrite|OpenLockFile|RewriteLockFile|ReplaceWithCopy|ReplaceWithBytes|AppendToOwnFile|RemoveEntry|RemoveFolder|MakeFolder|MoveEntry|ChangeMode|MakeFolders|WriteFileAtomically|RemoveFile|BindSocket)|platform::(ReplaceFileBytes|DeleteFileEntry|RenameFileEntry|OpenFile|OpenFileAsNamed)|DeleteWindowsFile|MoveWindowsFile|CopyWindowsFile|CreateWindowsDirectory|RemoveWindowsDirectory|OpenWindowsFile)\s*\()");
  for (const Source& source : production.sources) {
    gateway_calls += static_cast<std::size_t>(
        std::distance(std::sregex_iterator(source.text.begin(), source.text.end(), kGatewayCall), std::sregex_iterator()));
    for (const std::string& violation : Violations(source, production.knowledge)) ADD_FAILURE() << violation;
  }
  EXPECT_GT(gateway_calls, 0u);
  std::printf("%zu sources scanned, %zu calls of the gateway outside it\n", production.sources.size(), gateway_calls);
}

// The scan reads every source the deliverables are built from, whatever
// folder it lies in; a source in a folder of test code is read when a
// deliverable is built from it.
TEST(WriteSitesScanTest, TheScanReadsEverySourceOfTheDeliverables) {
  const std::set<std::string>& deliverables = DeliverableSources();
  // Sources of object libraries (softctl_exports) count as well as those of
  // the targets themselves.
  for (const char* known : {"app/program/main.cpp", "softctl/src/files/library_files.cpp", "rtlib/src/library/library_entry.cpp",
                            "softctl/src/controller/tv_comm_exports.cpp", "rtlib/src/library/driver_exports.cpp",
                            "setup/main.cpp", "uninstall/main.cpp", "platform/tools/winroot.cpp",
                            "platform/src/files/write_gateway.cpp", "classlib/src/files/file.cpp"}) {
    EXPECT_TRUE(deliverables.contains(known)) << known << " is missing from " << TORVIK_DELIVERABLE_SOURCES;
  }
  const Production& production = ProductionSources();
  std::set<std::string> scanned;
  for (const Source& source : production.sources) scanned.insert(source.path);
  for (const std::string& source : deliverables) {
    if (kSourceEndings.contains(EndingOf(source))) {
      EXPECT_TRUE(scanned.contains(source)) << source << " is not scanned";
    }
  }
  EXPECT_TRUE(Scanned("platform/src/tests/writer.cpp", {"platform/src/tests/writer.cpp"}));
  EXPECT_FALSE(Scanned("platform/tests/writer_test.cpp", {}));
  EXPECT_TRUE(Scanned("platform/tools/writer.cpp", {}));
  EXPECT_FALSE(Scanned("tools/writer.cpp", {}));
}

// Code the scan cannot read has no place in the folders it reads: a script
// or a source of another language there would write unseen.
TEST(WriteSitesScanTest, NoCodeLiesThereThatTheScanCannotRead) {
  for (const std::string& path : ProjectFiles()) {
    if (kUnreadCodeEndings.contains(EndingOf(path)) &&
        (DeliverableSources().contains(path) || !InExcludedFolder(path))) {
      ADD_FAILURE() << path << ": code the scan of writes cannot read";
    }
  }
}

}  // namespace
