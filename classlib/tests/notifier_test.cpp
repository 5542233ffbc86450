// Tests of notifiers and observers: calling order, answers, moving between
// notifiers, lifetimes, and typed values.
#include <bvc/notifier.h>
#include <bvc/string.h>

#include <gtest/gtest.h>

#include <string>

namespace BVC {
namespace {

// Checks the order in which a notifier calls its observers, what their answers do to the round,
// and how attachments follow moves, destruction and assignment. Recorder appends its letter to a
// string owned by the test, so the string read left to right is the calling order, and it returns
// the answer given at construction. Remover and Rewriter act from inside the call, one on the
// attachments, the other on the notifier's value. Recorders hold the log by pointer, so each test
// declares the log first.
struct Recorder : Observer {
  Recorder(std::string* log, char name, int answer = Notifier::kContinue) : log(log), name(name), answer(answer) {}
  int onNotify(Notifier&) override {
    log->push_back(name);
    return answer;
  }
  std::string* log;
  char name;
  int answer;
};

TEST(BvcNotifier, LatestAttachedIsCalledFirst) {
  std::string log;
  Notifier notifier;
  Recorder a(&log, 'A'), b(&log, 'B');
  notifier.attach(a);
  notifier.attach(b);
  EXPECT_EQ(notifier.notify(), 0);
  EXPECT_EQ(log, "BA");
}

TEST(BvcNotifier, AnswersDetachOrStop) {
  std::string log;
  Notifier notifier;
  Recorder a(&log, 'A'), once(&log, 'O', Notifier::kDetachMe), stop(&log, 'S', Notifier::kStop), c(&log, 'C');
  notifier.attach(a);
  notifier.attach(once);
  EXPECT_EQ(notifier.notify(), 0);
  EXPECT_EQ(notifier.notify(), 0);
  EXPECT_EQ(log, "OAA");  // called once, detached, and the next one still called
  EXPECT_EQ(once.notifier(), nullptr);
  notifier.attach(stop);
  notifier.attach(c);
  log.clear();
  // The order is now C, S, A: C continues, S ends the round before A is reached, and the stopped
  // round returns 2 instead of 0.
  EXPECT_EQ(notifier.notify(), 2);
  EXPECT_EQ(log, "CS");
}

TEST(BvcNotifier, AttachingElsewhereMovesTheObserver) {
  std::string log;
  Notifier first, second;
  Recorder a(&log, 'A');
  first.attach(a);
  second.attach(a);
  first.notify();
  EXPECT_EQ(log, "");
  second.notify();
  EXPECT_EQ(log, "A");
  EXPECT_EQ(a.notifier(), &second);
  EXPECT_EQ(first.firstObserver(), nullptr);
}

TEST(BvcNotifier, LifetimesOnEitherSide) {
  std::string log;
  Recorder a(&log, 'A');
  {
    // The notifier dies while its observer lives on, so its destruction must clear the observer's
    // pointer to it.
    Notifier notifier;
    notifier.attach(a);
  }
  EXPECT_EQ(a.notifier(), nullptr);

  Notifier notifier;
  Recorder kept(&log, 'K');
  notifier.attach(kept);
  {
    // The reverse case: a dying observer must unlink itself, or the next round would call a
    // destroyed object.
    Recorder gone(&log, 'G');
    notifier.attach(gone);
  }
  notifier.notify();
  EXPECT_EQ(log, "K");
}

// Removes another observer, or itself, while being called.
struct Remover : Observer {
  explicit Remover(Observer* victim) : victim(victim) {}
  int onNotify(Notifier& notifier) override {
    notifier.detach(*victim);
    return Notifier::kContinue;
  }
  Observer* victim;
};

TEST(BvcNotifier, ObserversMayDetachOthersWhileCalled) {
  std::string log;
  Notifier notifier;
  Recorder a(&log, 'A'), b(&log, 'B');
  notifier.attach(a);
  notifier.attach(b);
  Remover remover(&b);  // b would be called right after the remover
  notifier.attach(remover);
  // The order is remover, b, a. A walk that had picked b as its next stop before calling the
  // remover would log "BA" here.
  notifier.notify();
  EXPECT_EQ(log, "A");
}

TEST(BvcNotifier, TakeOverAndAssign) {
  std::string log;
  Notifier old_owner, new_owner;
  Recorder a(&log, 'A'), b(&log, 'B'), own(&log, 'O');
  old_owner.attach(a);
  old_owner.attach(b);
  new_owner.attach(own);
  // The taker's own observer is dropped, and the moved ones keep their order, b still ahead of a.
  new_owner.takeOver(old_owner);
  EXPECT_EQ(own.notifier(), nullptr);
  EXPECT_EQ(a.notifier(), &new_owner);
  EXPECT_EQ(old_owner.notify(), 0);
  new_owner.notify();
  EXPECT_EQ(log, "BA");
  b = a;  // assigning leaves the target unattached
  EXPECT_EQ(b.notifier(), nullptr);
  Recorder& same_a = a;
  // Self-assignment must be told apart from the case above, or a would lose its notifier.
  a = same_a;  // onto itself
  EXPECT_EQ(a.notifier(), &new_owner);
  const Recorder copy(a);
  EXPECT_EQ(copy.notifier(), nullptr);
}

struct Rewriter : Observer {
  int onNotify(Notifier& notifier) override {
    // The cast is unchecked, so this observer may only be attached to a notifier of String values.
    // The pointer leads to the stored value itself, which is why the appended text shows up in
    // get().
    String* text = static_cast<_Notifier<String>&>(notifier).value();
    text->appendText(" (seen)");
    return Notifier::kContinue;
  }
};

TEST(BvcNotifier, StyleValuesAreSharedWithObservers) {
  _Style<String> status;
  status.set("Copying files");
  EXPECT_EQ(status.notify(), 0);
  EXPECT_STREQ(status.get().text(), "Copying files");  // unchanged without observers
  Rewriter rewriter;
  status.attach(rewriter);
  status.notify();
  EXPECT_STREQ(status.get().text(), "Copying files (seen)");
  EXPECT_EQ(status.value(), &status.get());

  struct Counter : Observer {
    int onNotify(Notifier& notifier) override {
      sum += *static_cast<_Notifier<int>&>(notifier).value();
      return Notifier::kContinue;
    }
    int sum = 0;
  } counter;
  _Delegate1<int> delegate;
  delegate.attach(counter);
  delegate.notify(5);
  delegate.notify(7);
  EXPECT_EQ(counter.sum, 12);
}

}  // namespace
}  // namespace BVC
