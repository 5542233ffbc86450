// Lock-free operations on 32-bit and 64-bit integer cells, for cells that are
// plain integers elsewhere (shared memory, structure fields). Fetch forms
// return the previous value; the others return the cell so calls can chain.
// Read-modify-writes beyond increment, decrement and exchange are
// compare-exchange loops.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace BVC {

template <class T>
concept AtomicCell32 = std::integral<T> && sizeof(T) == 4;
template <class T>
concept AtomicCell64 = std::integral<T> && sizeof(T) == 8;

// Operands take the cell's type, so a literal fits any cell.
template <class T>
using Operand = std::type_identity_t<T>;

namespace detail {

template <class T>
std::atomic_ref<T> cellRef(T* cell) {
  return std::atomic_ref<T>(*cell);
}

// Applies compute(old) until the compare-exchange sees the value it was computed from.
template <class T, class Compute>
T fetchUpdate(T* cell, Compute compute) {
  auto ref = cellRef(cell);
  T expected = ref.load();
  while (!ref.compare_exchange_weak(expected, compute(expected))) {
  }
  return expected;
}

// One body per operation; the 32-bit and 64-bit names below forward to them.
template <class T> T fetchAdd(T* cell, T value) {
  return fetchUpdate(cell, [value](T old) { return static_cast<T>(old + value); });
}
template <class T> T fetchSubtract(T* cell, T value) {
  return fetchUpdate(cell, [value](T old) { return static_cast<T>(old - value); });
}
template <class T> T fetchOr(T* cell, T bits) {
  return fetchUpdate(cell, [bits](T old) { return static_cast<T>(old | bits); });
}
template <class T> T fetchAnd(T* cell, T bits) {
  return fetchUpdate(cell, [bits](T old) { return static_cast<T>(old & bits); });
}
// new = set OR (old AND NOT clear)
template <class T> T fetchSetClear(T* cell, T set, T clear) {
  return fetchUpdate(cell, [set, clear](T old) { return static_cast<T>(set | (old & ~clear)); });
}
template <class T> bool compareExchange(T* cell, T* expected, T desired) {
  return cellRef(cell).compare_exchange_strong(*expected, desired);
}
template <class T> bool setIfMasked(T* cell, T mask, T expected, T bits) {
  auto ref = cellRef(cell);
  T old = ref.load();
  do {
    if ((old & mask) != expected) return false;
  } while (!ref.compare_exchange_weak(old, static_cast<T>(old | bits)));
  return true;
}

}  // namespace detail

// 32-bit cells.
template <AtomicCell32 T> T* atomicIncrement(T* cell) { detail::cellRef(cell).fetch_add(1); return cell; }
template <AtomicCell32 T> T* atomicDecrement(T* cell) { detail::cellRef(cell).fetch_sub(1); return cell; }
template <AtomicCell32 T> T atomicFetchIncrement(T* cell) { return detail::cellRef(cell).fetch_add(1); }
template <AtomicCell32 T> T atomicFetchDecrement(T* cell) { return detail::cellRef(cell).fetch_sub(1); }
template <AtomicCell32 T> T* atomicAdd(T* cell, Operand<T> value) { detail::fetchAdd(cell, value); return cell; }
template <AtomicCell32 T> T* atomicSubtract(T* cell, Operand<T> value) {
  detail::fetchSubtract(cell, value);
  return cell;
}
template <AtomicCell32 T> T* atomicOr(T* cell, Operand<T> bits) { detail::fetchOr(cell, bits); return cell; }
template <AtomicCell32 T> T* atomicAnd(T* cell, Operand<T> bits) { detail::fetchAnd(cell, bits); return cell; }
template <AtomicCell32 T> T atomicFetchAdd(T* cell, Operand<T> value) { return detail::fetchAdd(cell, value); }
template <AtomicCell32 T> T atomicFetchAnd(T* cell, Operand<T> bits) { return detail::fetchAnd(cell, bits); }
template <AtomicCell32 T> T atomicFetchOr(T* cell, Operand<T> bits) { return detail::fetchOr(cell, bits); }
template <AtomicCell32 T> T atomicFetchSetClear(T* cell, Operand<T> set, Operand<T> clear) {
  return detail::fetchSetClear(cell, set, clear);
}
template <AtomicCell32 T> T atomicExchange(T* cell, Operand<T> value) { return detail::cellRef(cell).exchange(value); }
// On failure the value found is written into *expected.
template <AtomicCell32 T> bool atomicCompareExchange(T* cell, T* expected, Operand<T> desired) {
  return detail::compareExchange(cell, expected, desired);
}

// 64-bit cells.
template <AtomicCell64 T> T* atomicIncrement64(T* cell) { detail::cellRef(cell).fetch_add(1); return cell; }
template <AtomicCell64 T> T* atomicDecrement64(T* cell) { detail::cellRef(cell).fetch_sub(1); return cell; }
template <AtomicCell64 T> T atomicFetchIncrement64(T* cell) { return detail::cellRef(cell).fetch_add(1); }
template <AtomicCell64 T> T atomicFetchDecrement64(T* cell) { return detail::cellRef(cell).fetch_sub(1); }
template <AtomicCell64 T> T* atomicAdd64(T* cell, Operand<T> value) { detail::fetchAdd(cell, value); return cell; }
template <AtomicCell64 T> T* atomicSubtract64(T* cell, Operand<T> value) {
  detail::fetchSubtract(cell, value);
  return cell;
}
template <AtomicCell64 T> T* atomicOr64(T* cell, Operand<T> bits) { detail::fetchOr(cell, bits); return cell; }
template <AtomicCell64 T> T* atomicAnd64(T* cell, Operand<T> bits) { detail::fetchAnd(cell, bits); return cell; }
template <AtomicCell64 T> T atomicFetchAdd64(T* cell, Operand<T> value) { return detail::fetchAdd(cell, value); }
template <AtomicCell64 T> T atomicFetchAnd64(T* cell, Operand<T> bits) { return detail::fetchAnd(cell, bits); }
template <AtomicCell64 T> T atomicFetchOr64(T* cell, Operand<T> bits) { return detail::fetchOr(cell, bits); }
template <AtomicCell64 T> T atomicFetchSetClear64(T* cell, Operand<T> set, Operand<T> clear) {
  return detail::fetchSetClear(cell, set, clear);
}
template <AtomicCell64 T> bool atomicCompareExchange64(T* cell, T* expected, Operand<T> desired) {
  return detail::compareExchange(cell, expected, desired);
}
template <AtomicCell64 T> T atomicLoad64(const T* cell) { return detail::cellRef(const_cast<T*>(cell)).load(); }
template <AtomicCell64 T> T* atomicStore64(T* cell, Operand<T> value) { detail::cellRef(cell).store(value); return cell; }
// Into a plain cell that no other thread sees.
template <AtomicCell64 T> T* atomicCopy64(T* plain, const T* cell) { *plain = atomicLoad64(cell); return plain; }
template <AtomicCell64 T> T* atomicAssign64(T* cell, const T* other) { return atomicStore64(cell, atomicLoad64(other)); }

// Sets bits only while (value AND mask) equals expected; true when it set them.
template <AtomicCell32 T> bool atomicSetIfMasked(T* cell, Operand<T> mask, Operand<T> expected, Operand<T> bits) {
  return detail::setIfMasked(cell, mask, expected, bits);
}
template <AtomicCell64 T> bool atomicSetIfMasked64(T* cell, Operand<T> mask, Operand<T> expected, Operand<T> bits) {
  return detail::setIfMasked(cell, mask, expected, bits);
}

}  // namespace BVC
