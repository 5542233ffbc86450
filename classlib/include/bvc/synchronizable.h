// Optional locking for objects that several threads may use: a pointer to a
// lock object (null: no locking) and a scoped lock over it.
#pragma once

namespace BVC {

// Any object with a lock and an unlock operation.
class Lockable {
 public:
  virtual ~Lockable() = default;
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

class Synchronizable {
 public:
  void setLockObject(Lockable* lock) { lock_ = lock; }
  Lockable* lockObject() const { return lock_; }

  // Locks on construction when a lock object is set and unlocks in the
  // destructor the very object it locked, even if the pointer changed meanwhile.
  class Lock {
   public:
    explicit Lock(const Synchronizable& owner) : held_(owner.lock_) {
      if (held_ != nullptr) held_->lock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() {
      if (held_ != nullptr) held_->unlock();
    }

   private:
    Lockable* held_;
  };

 private:
  Lockable* lock_ = nullptr;
};

}  // namespace BVC
