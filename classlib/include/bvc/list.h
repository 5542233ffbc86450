// _List: the class library's doubly linked list, on std::list with nodes
// from the node allocators.
#pragma once

#include <bvc/node_allocator.h>

#include <cstdint>
#include <list>

namespace BVC {

template <class T>
class _List {
  using Items = std::list<T, NodeAllocator<T>>;

 public:
  using value_type = T;
  using iterator = typename Items::iterator;
  using const_iterator = typename Items::const_iterator;

  std::uint32_t count() const { return static_cast<std::uint32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  T& front() { return items_.front(); }
  T& back() { return items_.back(); }
  const T& front() const { return items_.front(); }
  const T& back() const { return items_.back(); }

  // A new element before position; returns its position.
  iterator insert(const_iterator position, const T& value) { return items_.insert(position, value); }
  void pushBack(const T& value) { items_.push_back(value); }
  void pushFront(const T& value) { items_.push_front(value); }
  // Each erase returns the position after the erased elements.
  iterator erase(const_iterator position) { return items_.erase(position); }
  iterator eraseRange(const_iterator first, const_iterator last) { return items_.erase(first, last); }
  void popFront() { items_.pop_front(); }
  void clear() { items_.clear(); }

 private:
  Items items_;
};

}  // namespace BVC
