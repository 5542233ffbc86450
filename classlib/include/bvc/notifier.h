// A minimal observer pattern: a Notifier calls the Observers in its
// intrusive chain, the most recently attached first; typed notifiers carry a
// value the observers may read and change. Not synchronised: a notifier and
// its observers belong to one thread or to their owner's lock.
#pragma once

#include <bvc/build_variant.h>

namespace BVC {

class Observer;

class Notifier {
 public:
  // What Observer::onNotify answers: go on, or stop the notification. Any
  // other answer detaches that observer and goes on with the next.
  static constexpr int kContinue = 0;
  static constexpr int kDetachMe = 1;
  static constexpr int kStop = 2;

  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  virtual ~Notifier();  // leaves every observer unattached

  // Moves the observer here from wherever it was attached; it is called first.
  void attach(Observer& observer);
  // Unlinks it when it is in this chain; its notifier becomes null in any case.
  void detach(Observer& observer);
  // Calls every observer; 2 when one stopped the notification, else 0.
  int notify();
  // Takes over the other's chain, detaching its own observers first.
  void takeOver(Notifier& other);

  Observer* firstObserver() const { return head_; }

 private:
  // A notification in progress: the observer it visits next, kept right when
  // observers detach (or are destroyed) while they are being called.
  struct Visit {
    Observer* next;
    Visit* outer;
  };

  void detachAll();

  Observer* head_ = nullptr;
  Visit* visits_ = nullptr;
};

class Observer {
 public:
  Observer() = default;
  Observer(const Observer&) : Observer() {}  // a copy starts unattached
  Observer& operator=(const Observer& other) { return assign(other); }
  virtual ~Observer();  // detaches from its notifier

  // Detaches this observer and leaves it unattached (nothing on itself).
  Observer& assign(const Observer& other);
  virtual int onNotify(Notifier& notifier);

  Notifier* notifier() const { return notifier_; }
  Observer* nextObserver() const { return next_; }

 private:
  friend class Notifier;
  Observer* next_ = nullptr;
  Notifier* notifier_ = nullptr;
};

// A notifier that points observers at a current value of type T (null when none).
template <class T>
class _Notifier : public Notifier {
 public:
  T* value() const { return value_; }

 protected:
  void setValuePointer(T* value) { value_ = value; }

 private:
  T* value_ = nullptr;
};

// A notifier owning its current value: the owner sets it and notifies, the
// observers may rewrite it, and the owner reads it back.
template <class T>
class _Style : public _Notifier<T> {
 public:
  _Style() { this->setValuePointer(&value_); }
  explicit _Style(const T& value) : value_(value) { this->setValuePointer(&value_); }
  T& get() { return value_; }
  const T& get() const { return value_; }
  void set(const T& value) { value_ = value; }

 private:
  T value_{};
};

// A notifier that hands one argument to its observers.
template <class T>
class _Delegate1 : public _Notifier<T> {
 public:
  _Delegate1() { this->setValuePointer(&argument_); }
  using Notifier::notify;
  int notify(const T& argument) {
    argument_ = argument;
    return Notifier::notify();
  }

 private:
  T argument_{};
};

// The driver library's observer that hands the value of a _Notifier<E> to a
// member function of its owner.
template <class O, class E>
  requires kDriverLibraryBuild
class _Subscriber : public Observer {
 public:
  using Handler = int (O::*)(E& event);
  _Subscriber(O* owner, Handler handler) : owner_(owner), handler_(handler) {}
  int onNotify(Notifier& notifier) override {
    E* event = static_cast<_Notifier<E>&>(notifier).value();
    return event != nullptr ? (owner_->*handler_)(*event) : Notifier::kContinue;
  }

 private:
  O* owner_;
  Handler handler_;
};

}  // namespace BVC
