// RegKeyIter and RegValueIter: walk the sub-keys or the values of a key by
// index; the object for the current index is made on demand.
#pragma once

#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <cstdint>

namespace BVC {

template <class T>  // RegKey or RegValue
class _RegIter {
 public:
  explicit _RegIter(RegKey& key) : key_(&key) {}
  // The end iterator: index = the number of sub-keys (or values).
  explicit _RegIter(RegCounts counts);
  // A copy shares the key and the index, not the current object.
  _RegIter(const _RegIter& other) : key_(other.key_), index_(other.index_) {}
  _RegIter& operator=(const _RegIter& other);
  ~_RegIter() noexcept(false) { delete current_; }

  _RegIter& next() { return moveTo(index_ + 1); }
  _RegIter& prev() { return moveTo(index_ - 1); }
  _RegIter& operator++() { return next(); }
  _RegIter& operator--() { return prev(); }
  _RegIter operator++(int);
  _RegIter operator--(int);

  // Equal indices, and the same key or either one an end iterator.
  bool equals(const _RegIter& other) const {
    return index_ == other.index_ && (key_ == other.key_ || key_ == nullptr || other.key_ == nullptr);
  }
  bool operator==(const _RegIter& other) const { return equals(other); }

  // The object at the index; throws XRegistry when the key is missing or the
  // index lies past the end.
  T& current();
  T& operator*() { return current(); }
  T* operator->() { return &current(); }
  std::uint32_t index() const { return index_; }

 private:
  _RegIter& moveTo(std::uint32_t index);

  RegKey* key_ = nullptr;
  std::uint32_t index_ = 0;
  // Owned. Not a smart pointer: deleting a changed RegValue writes it and may
  // throw, which must reach the caller rather than end the program.
  T* current_ = nullptr;
};

using RegKeyIter = _RegIter<RegKey>;
using RegValueIter = _RegIter<RegValue>;

extern template class _RegIter<RegKey>;
extern template class _RegIter<RegValue>;

}  // namespace BVC
