// Iterators over the sub-directories and over the files of a directory that
// match a pattern. Each owns its current object, whose parent is the
// iterator's directory; an iterator at the end has none.
#pragma once

#include <bvc/file.h>
#include <bvc/file_obj.h>

#include <memory>

namespace platform {
class WindowsFileSearch;
}

namespace BVC {

template <class Object>
class _FileSystemIter {
 public:
  // The end.
  _FileSystemIter();
  // The first match of Directory::match's result.
  explicit _FileSystemIter(const _Pair<FileName, const Directory*>& start);
  _FileSystemIter(_FileSystemIter&&) noexcept;
  _FileSystemIter& operator=(_FileSystemIter&&) noexcept;
  ~_FileSystemIter();

  // The object, or XFile "cannot get empty directory" / "... file" at the end.
  Object& current() const;
  Object* operator->() const { return &current(); }
  Object& operator*() const { return current(); }
  bool atEnd() const { return current_ == nullptr; }
  // Forgets the current object and moves to the next match.
  _FileSystemIter& next();
  _FileSystemIter& operator++() { return next(); }
  // An iterator that takes the current object over (it searches no
  // further); this one moves on.
  _FileSystemIter operator++(int);
  // Both at the end, or both at objects with equal full paths.
  bool equals(const _FileSystemIter& other) const;
  friend bool operator==(const _FileSystemIter& a, const _FileSystemIter& b) { return a.equals(b); }

 private:
  // Moves the search to the next entry of this iterator's kind.
  void take(bool first_found);

  std::unique_ptr<platform::WindowsFileSearch> search_;
  const Directory* parent_ = nullptr;  // not owned
  std::unique_ptr<Object> current_;
};

using DirectoryIter = _FileSystemIter<Directory>;
using FileIter = _FileSystemIter<File>;

extern template class _FileSystemIter<Directory>;
extern template class _FileSystemIter<File>;

}  // namespace BVC
