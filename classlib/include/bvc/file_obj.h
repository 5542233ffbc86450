// File-system objects with a parent: FileObj, Directory (with its match,
// create and remove), and TempDirectory, which goes with its contents.
#pragma once

#include <bvc/error_code.h>
#include <bvc/file_name.h>
#include <bvc/vector.h>

#include <cstdint>

namespace BVC {

// The error of iterators asked for their object at the end.
inline constexpr ErrorCode kFileError = 0x101E0000;

class FileObj {
 public:
  explicit FileObj(const FileName& name = FileName(), const FileObj* parent = nullptr)
      : name_(name), parent_(parent) {}
  FileObj(const FileObj&) = default;
  FileObj& operator=(const FileObj&) = default;
  virtual ~FileObj() = default;

  const FileName& name() const { return name_; }
  const FileObj* parent() const { return parent_; }

  // With a parent: the parent's full path joined with the name; without:
  // the name made absolute against the current directory ("" on failure).
  FileName fullPath() const;
  FileName relativePath(const char* base) const;
  // True for files and directories alike.
  bool exists() const;

 protected:
  void setName(const FileName& name) { name_ = name; }
  void setParent(const FileObj* parent) { parent_ = parent; }

 private:
  FileName name_;
  const FileObj* parent_;  // not owned
};

class Directory : public FileObj {
 public:
  using FileObj::FileObj;

  // The start of an iteration: the full path joined with the pattern.
  _Pair<FileName, const Directory*> match(const char* pattern) const;
  // True at once when it exists; with parents, the missing ones first. A
  // folder another process makes meanwhile counts as made (a file there
  // does not: false, already exists). The template's attributes are not
  // copied (the host has none to copy).
  bool create(bool with_parents, const Directory* template_directory = nullptr) const;
  // Recursively: sub-directories first (their results not examined), then
  // every file; the first file that cannot be removed gives false. A
  // symbolic link is removed as itself, never followed: a directory that is
  // a link goes as the link, and one reached through a link is left alone
  // (false).
  bool remove(bool recursive) const;
};

// A directory under the temporary directory that goes with everything in
// it when the object goes, provided the object created it: a named one that
// was there already is left alone.
class TempDirectory : public Directory {
 public:
  // An empty name draws a fresh "BV_%04X" name.
  explicit TempDirectory(const char* name = "");
  ~TempDirectory() override;
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  bool createdHere() const { return created_; }

  // A name in the temporary directory: with an empty name, "BV_%04X" from
  // the run time's random numbers until nothing there has that name;
  // otherwise the name as given.
  static FileName uniqueName(const char* name);

 private:
  bool created_ = false;
};

}  // namespace BVC
