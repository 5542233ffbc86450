// Notifier and Observer: the intrusive chain and the notification walk.
#include <bvc/notifier.h>

namespace BVC {

// Observers hang in an intrusive chain, newest first, and notify() calls them in that order. Each
// running notify() keeps a Visit on its stack, linked through visits_, so that detach() can
// correct every walk in progress, nested ones included.
Notifier::~Notifier() { detachAll(); }

void Notifier::detachAll() {
  while (head_ != nullptr) detach(*head_);
}

void Notifier::attach(Observer& observer) {
  if (observer.notifier_ != nullptr) observer.notifier_->detach(observer);
  observer.next_ = head_;
  observer.notifier_ = this;
  head_ = &observer;
}

void Notifier::detach(Observer& observer) {
  if (observer.notifier_ == this) {
    Observer** link = &head_;
    while (*link != nullptr && *link != &observer) link = &(*link)->next_;
    if (*link != nullptr) *link = observer.next_;
    // A walk that would call this observer next moves on to its successor. Together with notify()
    // fetching next before the call, this lets an observer detach itself or others from within
    // onNotify().
    for (Visit* visit = visits_; visit != nullptr; visit = visit->outer) {
      if (visit->next == &observer) visit->next = observer.next_;
    }
  }
  observer.next_ = nullptr;
  observer.notifier_ = nullptr;
}

int Notifier::notify() {
  Visit visit{head_, visits_};
  visits_ = &visit;
  int result = kContinue;
  while (Observer* observer = visit.next) {
    visit.next = observer->next_;
    const int answer = observer->onNotify(*this);
    if (answer == kContinue) continue;
    if (answer == kStop) {
      result = kStop;
      break;
    }
    // Any answer but kContinue and kStop removes the observer, which must therefore still exist
    // when it gives one.
    detach(*observer);
  }
  visits_ = visit.outer;
  return result;
}

void Notifier::takeOver(Notifier& other) {
  if (&other == this) return;
  detachAll();
  head_ = other.head_;
  other.head_ = nullptr;
  for (Observer* observer = head_; observer != nullptr; observer = observer->next_) observer->notifier_ = this;
  // Notifications of the other still under way see no more observers.
  for (Visit* visit = other.visits_; visit != nullptr; visit = visit->outer) visit->next = nullptr;
}

Observer::~Observer() {
  if (notifier_ != nullptr) notifier_->detach(*this);
}

// Does not join the other's notifier; assigning to an attached observer just detaches it.
Observer& Observer::assign(const Observer& other) {
  if (&other == this) return *this;
  if (notifier_ != nullptr) notifier_->detach(*this);
  return *this;
}

int Observer::onNotify(Notifier&) { return Notifier::kContinue; }

}  // namespace BVC
