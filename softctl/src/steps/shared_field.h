// Access to fields of the shared blocks that the cycle thread and a real-time
// callback both touch: every such access is a single atomic load or store.
#pragma once

#include <atomic>

namespace tvlink {

// Relaxed: the field stands alone, no other data is published with it.
template <typename T>
T load_shared(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

template <typename T>
void store_shared(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// Acquire/release: for the ring indices, which publish the slots behind them.
template <typename T>
T load_acquire(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

template <typename T>
void store_release(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

}  // namespace tvlink
