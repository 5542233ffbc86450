// The directory and file iterators on the platform's file search.
#include <bvc/exceptions.h>
#include <bvc/file_iter.h>

#include <type_traits>

#include "platform/windows_files.h"

namespace BVC {

// Walks the entries of a platform file search and wraps each one of the wanted kind in a fresh
// Object that the iterator owns. The first step and each later one go through take(), which skips
// entries of the other kind; when the search runs out, current_ stays null, and that is the end
// state. An iterator made without a search is at its end from the start.
template <class Object>
_FileSystemIter<Object>::_FileSystemIter(const _Pair<FileName, const Directory*>& start)
    : search_(std::make_unique<platform::WindowsFileSearch>()), parent_(start.second) {
  take(search_->First(start.first.text()));
}

template <class Object>
_FileSystemIter<Object>::_FileSystemIter() = default;
template <class Object>
_FileSystemIter<Object>::_FileSystemIter(_FileSystemIter&&) noexcept = default;
template <class Object>
_FileSystemIter<Object>& _FileSystemIter<Object>::operator=(_FileSystemIter&&) noexcept = default;
template <class Object>
_FileSystemIter<Object>::~_FileSystemIter() = default;

// Directory iterators yield directories; file iterators everything else,
// symbolic links included, which are never taken for the directory they
// may point to.
template <class Object>
void _FileSystemIter<Object>::take(bool found) {
  constexpr bool kWantsDirectories = std::is_same_v<Object, Directory>;
  current_.reset();
  for (; found; found = search_->Next()) {
    const platform::WindowsFindData& entry = search_->Current();
    const bool directory = (entry.attributes & platform::kFileAttributeDirectory) != 0;
    if (directory == kWantsDirectories) {
      // Replaces the object of the step before, so a reference got from current() lasts only until
      // the next step.
      current_ = std::make_unique<Object>(FileName(entry.name.c_str()), parent_);
      return;
    }
  }
}

template <class Object>
Object& _FileSystemIter<Object>::current() const {
  if (current_ == nullptr) {
    throw XFile(std::is_same_v<Object, Directory> ? "cannot get empty directory" : "cannot get empty file", kFileError);
  }
  return *current_;
}

template <class Object>
_FileSystemIter<Object>& _FileSystemIter<Object>::next() {
  // No search belongs to a default-made iterator or to one returned by the postfix operator;
  // stepping it only empties it.
  if (search_ == nullptr) {
    current_.reset();
  } else {
    take(search_->Next());
  }
  return *this;
}

template <class Object>
_FileSystemIter<Object> _FileSystemIter<Object>::operator++(int) {
  _FileSystemIter taken;
  taken.parent_ = parent_;
  // Moved out before next(), which would otherwise destroy the object the caller is to receive.
  taken.current_ = std::move(current_);
  next();
  return taken;
}

template <class Object>
bool _FileSystemIter<Object>::equals(const _FileSystemIter& other) const {
  // Two ended iterators meet here, both null, which is what ends a loop against a default-made
  // one.
  if (current_ == other.current_) return true;
  if (current_ == nullptr || other.current_ == nullptr) return false;
  return current_->fullPath() == other.current_->fullPath();
}

template class _FileSystemIter<Directory>;
template class _FileSystemIter<File>;

}  // namespace BVC
