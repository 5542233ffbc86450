// A set of byte values built once from a C text of characters, for functions
// that test membership for every character they scan.
#pragma once

#include <bitset>

namespace BVC {

class CharSet {
 public:
  bool contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  void add(char c) { bits_.set(static_cast<unsigned char>(c)); }
  bool isEmpty() const { return bits_.none(); }

 private:
  std::bitset<256> bits_;
};

// A null text gives the empty set. The terminating NUL is never a member.
CharSet makeCharSet(const char* characters);

}  // namespace BVC
