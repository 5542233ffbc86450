// _Vector: the class library's contiguous, growable sequence, on std::vector
// (whose growth is the library's: a full vector grows to size + max(size, n)).
// Also the element wrappers _Link (a pointer the container does not own) and
// _Pair.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <vector>

namespace BVC {

// A pointer to an object owned elsewhere: destroying the link leaves the object alive.
template <class T>
class _Link {
 public:
  _Link(T* object = nullptr) : object_(object) {}  // NOLINT: links convert from pointers
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const _Link& a, const _Link& b) { return a.object_ == b.object_; }

 private:
  T* object_;
};

template <class T>
inline constexpr bool kIsLink = false;
template <class T>
inline constexpr bool kIsLink<_Link<T>> = true;

// Members are destroyed in reverse order: second first.
template <class A, class B>
struct _Pair {
  A first;
  B second;
  friend bool operator==(const _Pair& x, const _Pair& y) { return x.first == y.first && x.second == y.second; }
};

template <class T>
class _Vector {
  using Items = std::vector<T>;

 public:
  using value_type = T;
  using iterator = typename Items::iterator;
  using const_iterator = typename Items::const_iterator;

  _Vector() = default;
  template <std::input_iterator It>
  _Vector(It first, It last) {
    insertRange(end(), first, last);
  }
  _Vector(std::initializer_list<T> values) : items_(values) {}
  // Copying takes storage for exactly the other's size; assigning replaces the
  // storage only when the other does not fit.
  _Vector(const _Vector&) = default;
  _Vector& operator=(const _Vector&) = default;
  _Vector(_Vector&&) noexcept = default;
  _Vector& operator=(_Vector&&) noexcept = default;

  std::uint32_t size() const { return static_cast<std::uint32_t>(items_.size()); }
  std::uint32_t capacity() const { return static_cast<std::uint32_t>(items_.capacity()); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  T& operator[](std::uint32_t index) { return items_[index]; }
  const T& operator[](std::uint32_t index) const { return items_[index]; }
  T& front() { return items_.front(); }
  T& back() { return items_.back(); }
  const T& front() const { return items_.front(); }
  const T& back() const { return items_.back(); }

  // Each insert returns the position of the first new element, valid after a reallocation.
  iterator insert(const_iterator position, const T& value) { return items_.insert(position, value); }
  iterator insertCopies(const_iterator position, std::uint32_t n, const T& value) {
    return items_.insert(position, n, value);
  }
  template <std::input_iterator It>
  iterator insertRange(const_iterator position, It first, It last) {
    return items_.insert(position, first, last);
  }
  void pushBack(const T& value) { items_.push_back(value); }
  void resize(std::uint32_t n, const T& value = T()) { items_.resize(n, value); }

  iterator erase(const_iterator position) { return items_.erase(position); }
  iterator eraseRange(const_iterator first, const_iterator last) { return items_.erase(first, last); }
  void clear() { items_.clear(); }

  // Erases every element equal to value.
  void remove(const T& value) { std::erase(items_, value); }
  // Erases the second of every adjacent equal pair; returns the new end.
  iterator unique() {
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
    return items_.end();
  }

  // The owner's deleting clear of a vector of links: deletes every linked
  // object (a deletion may change the vector, so each pass rescans from the
  // front), then erases the slots when asked.
  void clear(bool erase_slots)
    requires kIsLink<T>
  {
    for (;;) {
      const auto linked = std::find_if(items_.begin(), items_.end(), [](const T& link) { return bool(link); });
      if (linked == items_.end()) break;
      auto* object = linked->get();
      *linked = nullptr;
      delete object;
    }
    if (erase_slots) items_.clear();
  }

 private:
  Items items_;
};

}  // namespace BVC
