// FileSet: the files that patterns gather below a base directory, each once,
// sorted by full path. The set owns its File objects.
#pragma once

#include <bvc/file.h>
#include <bvc/file_obj.h>
#include <bvc/list.h>
#include <bvc/vector.h>

#include <cstdint>

namespace BVC {

class FileSet {
 public:
  explicit FileSet(const char* directory);
  explicit FileSet(const FileObj& directory);
  // The other set's base directory; its files are not taken over.
  explicit FileSet(const FileSet& other);
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();

  // Gathers the files matching the pattern (a directory part is taken from
  // the base directory), with the sub-directories when recursive; the set
  // keeps each full path once. Returns the number gathered.
  std::uint32_t add(const char* pattern, bool recursive);
  // Gathers likewise and takes those files out of the set (the objects are
  // freed). Returns the number gathered.
  std::uint32_t remove(const char* pattern, bool recursive);

  const _List<_Link<File>>& files() const { return files_; }
  std::uint32_t count() const { return files_.count(); }
  const Directory& baseDirectory() const { return base_; }

 private:
  Directory base_;
  _List<_Link<File>> files_;
};

}  // namespace BVC
