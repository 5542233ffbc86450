// Tests of _Set, _Map and _MultiSet: String order, uniqueness, ranks with
// equal keys, erasing, and more elements than a node block holds.
#include <bvc/ordered_containers.h>
#include <bvc/string.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace BVC {
namespace {

// Fills sets, maps and a multiset and checks their iteration order, their treatment of equal keys
// and the results of erasing; the last two tests add volume and threads. This helper copies the
// keys of a String container in iteration order, taking element.first from a map's pairs and the
// element itself from a set, so both can be compared with a plain vector.
template <class Container>
std::vector<std::string> keys(const Container& container) {
  std::vector<std::string> out;
  for (const auto& element : container) {
    if constexpr (requires { element.first; }) {
      out.emplace_back(element.first.text());
    } else {
      out.emplace_back(element.text());
    }
  }
  return out;
}

TEST(BvcSet, StringOrderAndUniqueness) {
  _Set<String> set;
  for (const char* text : {"b", "A", "a", "\xE4"}) EXPECT_TRUE(set.insertUnique(text).second);
  // The order is that of signed bytes: 0xE4 counts as -28 and so precedes "A", which is 65.
  EXPECT_EQ(keys(set), (std::vector<std::string>{"\xE4", "A", "a", "b"}));
  const auto [position, inserted] = set.insertUnique("a");
  EXPECT_FALSE(inserted);
  EXPECT_STREQ(position->text(), "a");
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(set.count("a"), 1u);
  EXPECT_EQ(set.count("c"), 0u);
  // "B" is not in the set, so the bound is the first element after its place, "a".
  EXPECT_STREQ(set.lowerBound("B")->text(), "a");
  EXPECT_EQ(set.upperBound("b"), set.end());
}

TEST(BvcSet, ErasingStepByStep) {
  _Set<String> set;
  for (const char* text : {"c", "a", "b"}) set.insertUnique(text);
  // Erasing returns the position after the erased element, which is the new beginning here.
  auto next = set.erase(set.begin());
  EXPECT_EQ(next, set.begin());
  EXPECT_STREQ(set.begin()->text(), "b");
  while (!set.empty()) set.erase(set.begin());
  EXPECT_EQ(set.begin(), set.end());
  EXPECT_EQ(set.size(), 0u);
  set.insertUnique("again");
  EXPECT_EQ(set.size(), 1u);
}

TEST(BvcMap, FindIndexAndEraseByKey) {
  _Map<String, String> map;
  EXPECT_EQ(map.find("x"), map.end());
  map.insertUnique("PATH", "C:\\RT");
  EXPECT_FALSE(map.insertUnique("PATH", "other").second);
  EXPECT_STREQ(map.find("PATH")->second.text(), "C:\\RT");
  EXPECT_EQ(map.find("path"), map.end());  // case-sensitive
  // Looking up a missing key with [] inserts it with an empty value, so the map holds two entries
  // from here on.
  EXPECT_STREQ(map["NEW"].text(), "");
  map["NEW"] = "value";
  EXPECT_EQ(keys(map), (std::vector<std::string>{"NEW", "PATH"}));
  EXPECT_EQ(map.erase(String("PATH")), 1u);
  EXPECT_EQ(map.erase(String("PATH")), 0u);
  EXPECT_EQ(map.size(), 1u);
}

struct Action {
  std::uint32_t key;
  int id;
  std::uint32_t queueKey() const { return key; }
};

TEST(BvcMultiSet, RanksAscendUnsignedAndKeepInsertionOrder) {
  Action actions[] = {{0x1E000001, 1}, {0xC8000002, 2}, {0x1E000003, 3}, {0x1E000001, 4}, {0x1E000001, 5}};
  _MultiSet<_Link<Action>, _LowerRank<Action>> queue;
  for (Action& action : actions) queue.insert(&action);
  std::vector<int> order;
  for (const auto& link : queue) order.push_back(link->id);
  // Ids 1, 4 and 5 share a key and stay in insertion order. 0xC8000002 comes last because keys
  // compare unsigned; as a signed number it would be negative and come first.
  EXPECT_EQ(order, (std::vector<int>{1, 4, 5, 3, 2}));
  // Counting goes by rank, not by address, so one action's pointer finds all three.
  EXPECT_EQ(queue.count(&actions[0]), 3u);
  EXPECT_EQ(queue.erase(_Link<Action>(&actions[3])), 3u);  // every element of that rank
  EXPECT_EQ(queue.size(), 2u);
}

TEST(BvcSet, HoldsFarMoreThanOneNodeBlock) {
  // An INF file with a few hundred actions and names must not run out of nodes.
  _Set<String> names;
  const int count = 5000;
  // Descending insertion puts each new name at the front. The padding to five digits makes text
  // order agree with number order.
  for (int i = count - 1; i >= 0; --i) names.insertUnique(formatString("name%05d", i));
  EXPECT_EQ(names.size(), static_cast<std::uint32_t>(count));
  EXPECT_STREQ(names.begin()->text(), "name00000");
  _Map<String, String> copy_source;
  for (int i = 0; i < 1500; ++i) copy_source[intToString(i)] = "v";
  EXPECT_EQ(copy_source.size(), 1500u);
}

TEST(BvcSet, SetsInEightThreadsShareTheAllocator) {
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        _Set<int> set;
        // 7919 shares no factor with 1000, so 300 successive values of i give 300 different
        // remainders, and t merely shifts them. The size check below relies on this.
        for (int i = 0; i < 300; ++i) set.insertUnique((i * 7919 + t) % 1000);
        // Values lie between 0 and 999, so -1 is below the first one; the loop then demands a
        // strict rise, which also rules out duplicates.
        int previous = -1;
        for (const int value : set) {
          if (value <= previous) wrong = true;
          previous = value;
        }
        if (set.size() != 300) wrong = true;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(wrong);
}

}  // namespace
}  // namespace BVC
