// Reference-counted objects and the counted pointer that owns a share of one.
// Counts are plain integers: a counted object and all pointers sharing it stay
// within one thread at a time, or under their owner's lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace BVC {

// GCC 12 cannot see that a block deleted by one owner is never touched by the
// others (their counts kept it alive) and warns at every inlined release in
// algorithms that copy Strings around; AddressSanitizer runs confirm it.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace detail {
// A count out of range means an object is about to be freed twice or while
// still in use; stopping here, in every build, keeps memory from corruption.
[[noreturn]] inline void referenceCountFault(const char* what) {
  std::fprintf(stderr, "BVC::Counted: %s\n", what);
  std::abort();
}
}  // namespace detail

class Counted {
 public:
  std::int32_t referenceCount() const { return reference_count_; }
  void addReference() {
    if (reference_count_ == INT32_MAX) detail::referenceCountFault("reference count overflow");
    ++reference_count_;
  }
  // Returns true when this was the last reference.
  bool dropReference() {
    if (reference_count_ <= 0) detail::referenceCountFault("reference count underflow");
    return --reference_count_ == 0;
  }

 protected:
  Counted() = default;
  ~Counted() = default;

 private:
  std::int32_t reference_count_ = 0;
};

// Holds one reference to a T (derived from Counted) and deletes it with the last.
template <class T>
class _Counter {
 public:
  explicit _Counter(T* object) : object_(object) {
    if (object_ != nullptr) object_->addReference();
  }
  _Counter(const _Counter& other) : _Counter(other.object_) {}
  _Counter& operator=(const _Counter& other) {
    _Counter copy(other);  // taking the new reference first makes self-assignment safe
    std::swap(object_, copy.object_);
    return *this;
  }
  ~_Counter() { release(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }

  // Gives up this reference and takes one to object instead.
  void reset(T* object) {
    _Counter other(object);
    std::swap(object_, other.object_);
  }

 private:
  void release() {
    if (object_ != nullptr && object_->dropReference()) delete object_;
    object_ = nullptr;
  }

  T* object_;
};

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

}  // namespace BVC
