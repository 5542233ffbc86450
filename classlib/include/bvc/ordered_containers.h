// _Set, _Map and _MultiSet: ordered containers on std::set, std::map and
// std::multiset with nodes from the node allocators. Strings order by
// String::less (signed bytes, case-sensitive); a multiset keeps elements with
// equal keys in the order they were inserted.
#pragma once

#include <bvc/node_allocator.h>
#include <bvc/vector.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace BVC {

template <class K>
struct _Less {
  bool operator()(const K& a, const K& b) const { return a < b; }
};

// Orders links to objects by their 32-bit queue key, compared unsigned.
template <class T>
struct _LowerRank {
  bool operator()(const _Link<T>& a, const _Link<T>& b) const {
    return static_cast<std::uint32_t>(a->queueKey()) < static_cast<std::uint32_t>(b->queueKey());
  }
};

// What the three containers share: stepping, searching and erasing.
template <class Items>
class _Tree {
 public:
  using key_type = typename Items::key_type;
  using value_type = typename Items::value_type;
  using iterator = typename Items::iterator;
  using const_iterator = typename Items::const_iterator;

  std::uint32_t size() const { return static_cast<std::uint32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  // The element with that key, or the end position.
  iterator find(const key_type& key) { return items_.find(key); }
  const_iterator find(const key_type& key) const { return items_.find(key); }
  // Elements equal to key (0 or 1 unless duplicates are allowed).
  std::uint32_t count(const key_type& key) const { return static_cast<std::uint32_t>(items_.count(key)); }
  iterator lowerBound(const key_type& key) { return items_.lower_bound(key); }
  iterator upperBound(const key_type& key) { return items_.upper_bound(key); }

  // Returns the in-order successor of the erased element.
  iterator erase(const_iterator position) { return items_.erase(position); }
  iterator eraseRange(const_iterator first, const_iterator last) { return items_.erase(first, last); }
  // Erases every element with that key; returns how many there were.
  std::uint32_t erase(const key_type& key) { return static_cast<std::uint32_t>(items_.erase(key)); }
  void clear() { items_.clear(); }

 protected:
  Items items_;
};

template <class T>
class _Set : public _Tree<std::set<T, _Less<T>, NodeAllocator<T>>> {
 public:
  using typename _Set::_Tree::iterator;
  // (position, true) for a new element; (the existing one, false) when an
  // equal element is there already, which then stays unchanged.
  std::pair<iterator, bool> insertUnique(const T& value) { return this->items_.insert(value); }
};

template <class K, class V>
class _Map : public _Tree<std::map<K, V, _Less<K>, NodeAllocator<std::pair<const K, V>>>> {
 public:
  using typename _Map::_Tree::iterator;
  std::pair<iterator, bool> insertUnique(const K& key, const V& value) { return this->items_.insert({key, value}); }
  // Inserts (key, V()) when the key is absent.
  V& operator[](const K& key) { return this->items_[key]; }
};

template <class T, class Compare = _Less<T>>
class _MultiSet : public _Tree<std::multiset<T, Compare, NodeAllocator<T>>> {
 public:
  using typename _MultiSet::_Tree::iterator;
  // Always inserts, behind the elements with an equal key.
  iterator insert(const T& value) { return this->items_.insert(value); }
};

}  // namespace BVC
