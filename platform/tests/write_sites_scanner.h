// The scan of C++ sources for raw calls that write to the file system (write
// a file, rename, delete, make or remove a folder, change a mode or a time,
// bind a socket to a path, start a file tool), however they are spelled:
// called by name or by the C library's qualified name; system calls by name
// or by number; taken as a value (a function pointer, a macro's argument, a
// name fetched from the dynamic linker); through an alias a header declares
// (#define, using, a pointer kept under a name); the file system library by
// any name it is given; streams; and Qt's file classes. What the scan learns
// from every source first (the aliases, the names of Qt's file classes, the
// classes with their bases and members) reaches a source through its
// includes, or, for a class, by its name.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace write_sites {

// A source by its path below the project's folder, and its text.
struct Source {
  std::string path;
  std::string text;
};

// A raw write found: the line, the name an allowance names ("openat",
// "syscall", "QFile::remove", "ofstream", "#define"), and what was read.
struct Finding {
  int line = 0;
  std::string call;
  std::string text;
};

// What one source declares that others see when they include it.
struct Declared {
  std::set<std::string> filesystem_names;  // names given to std::filesystem
  std::set<std::string> call_aliases;      // names that stand for a writing call
  std::set<std::string> reexported_calls;  // writing calls a using-declaration puts in a namespace
  std::set<std::string> qt_file_types;     // other names of Qt's file classes
  bool uses_filesystem_namespace = false;  // "using namespace std::filesystem"
  bool uses_qt = false;                    // includes a Qt header

  void Merge(const Declared& other);
};

// What the scan learns from all sources before it reads any one of them.
class Knowledge {
 public:
  // Knowledge of its own over base's (which must outlive it): sources
  // learned here join those base knows, without copying them.
  explicit Knowledge(const Knowledge* base = nullptr) : base_(base) {}

  void Learn(const Source& source);

  // What a source sees: its own declarations and those of the files it
  // includes, at any depth.
  Declared VisibleTo(const std::string& path) const;
  // True when the class, or a base of it, has a member of that name.
  bool HasMember(const std::string& class_name, const std::string& member) const;

 private:
  std::vector<std::string> Resolve(const std::string& including, const std::string& included) const;
  void AddPathsNamed(const std::string& file_name, std::vector<std::string>& paths) const;
  const Declared* DeclaredBy(const std::string& path) const;
  const std::vector<std::string>* IncludesOf(const std::string& path) const;
  void AddMembersAndBases(const std::string& class_name, std::set<std::string>& members,
                          std::set<std::string>& bases) const;

  const Knowledge* base_;
  std::map<std::string, Declared> declared_;
  std::map<std::string, std::vector<std::string>> includes_;      // as written, by source
  std::map<std::string, std::vector<std::string>> by_file_name_;  // a path's last name → the paths
  std::map<std::string, std::set<std::string>> members_;          // by class name
  std::map<std::string, std::set<std::string>> bases_;            // by class name
};

// The raw writes of a source, with what the scan knows of all sources (the
// source itself must be learned among them).
std::vector<Finding> RawWrites(const Source& source, const Knowledge& knowledge);
// The same for a piece of code alone, which knows only itself.
std::vector<Finding> RawWrites(std::string_view code);

}  // namespace write_sites
