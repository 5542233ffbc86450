// RegKeyIter and RegValueIter: the object at an index, made from the name
// that the store enumerates there.
#include <bvc/exceptions.h>
#include <bvc/reg_iter.h>

#include <string>

#include "registry/reg_store.h"

namespace BVC {
namespace {

// What differs between walking sub-keys and walking values.
template <class T>
struct Walk;

template <>
struct Walk<RegKey> {
  // Picks the count that serves as the end position: an iterator built from RegCounts holds this
  // index and no key.
  static std::uint32_t endIndex(RegCounts counts) { return counts.sub_keys; }
  static constexpr const char* kMissingKey = "parent key doesn't exist";
  static constexpr ErrorCode kMissingKeyCode = 0x10137000;
  static constexpr const char* kBadIndex = "bad enum key index";
  static constexpr ErrorCode kBadIndexCode = 0x10136000;
  static platform::RegResult nameAt(const reg_store::KeyLocation& at, std::uint32_t index, std::string& name) {
    return reg_store::store().EnumSubKey(at.hive, at.path, index, name);
  }
  static RegKey* make(RegKey& key, const char* name) { return new RegKey(&key, name); }
};

template <>
struct Walk<RegValue> {
  static std::uint32_t endIndex(RegCounts counts) { return counts.values; }
  static constexpr const char* kMissingKey = "owner key doesn't exist";
  static constexpr ErrorCode kMissingKeyCode = 0x10139000;
  static constexpr const char* kBadIndex = "bad enum value index";
  static constexpr ErrorCode kBadIndexCode = 0x10138000;
  static platform::RegResult nameAt(const reg_store::KeyLocation& at, std::uint32_t index, std::string& name) {
    return reg_store::store().EnumValue(at.hive, at.path, index, name);
  }
  static RegValue* make(RegKey& key, const char* name) { return new RegValue(key, name); }
};

}  // namespace

template <class T>
_RegIter<T>::_RegIter(RegCounts counts) : index_(Walk<T>::endIndex(counts)) {}

template <class T>
_RegIter<T>& _RegIter<T>::operator=(const _RegIter& other) {
  // Assigning an iterator to itself must not go through moveTo(), which would throw away the
  // object it holds.
  if (this != &other) {
    // Drops the object made for the old key before key_ changes. The other iterator's object is
    // not shared; current() makes a new one when needed.
    moveTo(other.index_);
    key_ = other.key_;
  }
  return *this;
}

template <class T>
_RegIter<T> _RegIter<T>::operator++(int) {
  _RegIter before(*this);
  next();
  return before;
}

template <class T>
_RegIter<T> _RegIter<T>::operator--(int) {
  _RegIter before(*this);
  prev();
  return before;
}

template <class T>
_RegIter<T>& _RegIter<T>::moveTo(std::uint32_t index) {
  index_ = index;
  T* old = current_;
  // Cleared before the delete because a RegValue writes pending changes in its destructor and may
  // throw there. The iterator then holds no pointer to a destroyed object.
  current_ = nullptr;
  delete old;
  return *this;
}

// Asks the store for the name at the index on every call and keeps the object made earlier while
// that name stays the same. If an entry was deleted and another moved to its index, the name
// differs and a new object is made. The returned reference lasts until the iterator moves or such
// a replacement happens.
template <class T>
T& _RegIter<T>::current() {
  if (key_ == nullptr || !key_->open(false)) throw XRegistry(Walk<T>::kMissingKey, Walk<T>::kMissingKeyCode);
  // Can be dereferenced without a check, since a key without a root above it fails open(false) in
  // the step before.
  const auto location = reg_store::locate(*key_);
  std::string name;
  const platform::RegResult result = Walk<T>::nameAt(*location, index_, name);
  if (result != platform::RegResult::Ok) {
    const auto error = static_cast<std::uint32_t>(result);
    throw XRegistry(Walk<T>::kBadIndex, codeWithSystemError(Walk<T>::kBadIndexCode, error));
  }
  if (current_ == nullptr || !(current_->name() == name.c_str())) {
    // Moving to the same index serves to delete the old object, so a changed RegValue is written
    // before its successor is made.
    moveTo(index_);
    current_ = Walk<T>::make(*key_, name.c_str());
  }
  return *current_;
}

// The member templates are defined in this source file, so these two instantiations provide them
// to the code that uses the iterators elsewhere.
template class _RegIter<RegKey>;
template class _RegIter<RegValue>;

}  // namespace BVC
