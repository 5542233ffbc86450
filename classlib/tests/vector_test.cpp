// Tests of _Vector, _Link and _Pair: growth, positions, assignment and the
// ownership rules of links.
#include <bvc/vector.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BVC {
namespace {

std::vector<int> items(const _Vector<int>& v) { return std::vector<int>(v.begin(), v.end()); }

// Growth takes the larger of twice the old capacity and the size needed, so each expected number
// below starts from a capacity of exactly 5.
TEST(BvcVector, GrowthDoublesOrTakesExactlyWhatIsNeeded) {
  const _Vector<int> five{1, 2, 3, 4, 5};
  ASSERT_EQ(five.capacity(), 5u);
  _Vector<int> one_more(five);
  // One element more than fits: doubling gives 10, which covers the 6 needed.
  one_more.insert(one_more.end(), 6);
  EXPECT_EQ(one_more.capacity(), 10u);
  _Vector<int> seven_more(five);
  // Seven more make 12, beyond the doubled 10, so the capacity becomes exactly 12.
  seven_more.insertCopies(seven_more.begin() + 2, 7, 0);
  EXPECT_EQ(seven_more.capacity(), 12u);
  EXPECT_EQ(items(seven_more), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5}));
  _Vector<int> resized(five);
  resized.resize(6, 9);
  EXPECT_EQ(resized.capacity(), 10u);
  resized.resize(2);
  EXPECT_EQ(items(resized), (std::vector<int>{1, 2}));
  EXPECT_EQ(resized.capacity(), 10u);  // nothing shrinks the storage
}

TEST(BvcVector, PositionsOfInsertAndErase) {
  _Vector<int> v;
  // Inserting into an empty vector has to allocate, so the returned position must point into the
  // new storage; the end() passed in is no longer usable.
  const auto first = v.insert(v.end(), 7);
  EXPECT_EQ(first, v.begin());
  EXPECT_EQ(*first, 7);
  const int more[] = {1, 2, 3};
  const auto inserted = v.insertRange(v.begin(), more, more + 3);
  EXPECT_EQ(inserted, v.begin());
  EXPECT_EQ(items(v), (std::vector<int>{1, 2, 3, 7}));
  const auto after = v.erase(v.begin() + 1);
  EXPECT_EQ(*after, 3);
  // The vector holds 1, 3, 7 here; removing the first two moves 7 to the front, where the returned
  // position points.
  const auto after_range = v.eraseRange(v.begin(), v.begin() + 2);
  EXPECT_EQ(after_range, v.begin());
  EXPECT_EQ(items(v), (std::vector<int>{7}));
  const _Vector<int> from_range(more, more + 3);
  EXPECT_EQ(items(from_range), (std::vector<int>{1, 2, 3}));
}

TEST(BvcVector, AssignmentReplacesStorageOnlyWhenTooSmall) {
  _Vector<int> target{1, 2, 3, 4, 5, 6};
  const _Vector<int> small{9, 8};
  target = small;
  EXPECT_EQ(target.capacity(), 6u);
  EXPECT_EQ(items(target), (std::vector<int>{9, 8}));
  const _Vector<int> large{1, 2, 3, 4, 5, 6, 7, 8};
  // Eight elements do not fit in six slots, and assignment takes exactly 8 rather than doubling to
  // 12.
  target = large;
  EXPECT_EQ(target.capacity(), 8u);
  const _Vector<int>& same = target;
  target = same;
  EXPECT_EQ(target.size(), 8u);
}

// Counts live objects through a counter that must outlive them. A copy would lower the count
// without having raised it, so the tests hand over pointers only.
struct Tracked {
  explicit Tracked(int* alive) : alive_(alive) { ++*alive_; }
  ~Tracked() { --*alive_; }
  int* alive_;
};

TEST(BvcVector, LinksLeaveTheirObjectsAlive) {
  int alive = 0;
  Tracked a(&alive), b(&alive);
  {
    // The inner scope destroys the vector before the count is checked, so both erase and the
    // destructor are covered.
    _Vector<_Link<Tracked>> links;
    links.pushBack(&a);
    links.pushBack(&b);
    links.erase(links.begin());
  }
  EXPECT_EQ(alive, 2);
}

TEST(BvcVector, DeletingClearOfLinks) {
  int alive = 0;
  for (const bool erase_slots : {false, true}) {
    _Vector<_Link<Tracked>> links;
    links.pushBack(new Tracked(&alive));
    links.pushBack(nullptr);
    links.pushBack(new Tracked(&alive));
    // Both passes delete the two objects and pass over the null link; the flag only decides
    // whether the three slots go too or stay as null links.
    links.clear(erase_slots);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(links.size(), erase_slots ? 0u : 3u);
    for (const auto& link : links) EXPECT_FALSE(link);
  }
}

// Each destroyed Note appends its letter, so the string shows the order and would also show an
// extra temporary.
TEST(BvcVector, PairDestroysSecondFirst) {
  std::string order;
  struct Note {
    std::string* order;
    char name;
    ~Note() { order->push_back(name); }
  };
  { _Pair<Note, Note> pair{{&order, 'A'}, {&order, 'B'}}; }
  EXPECT_EQ(order, "BA");
}

}  // namespace
}  // namespace BVC
