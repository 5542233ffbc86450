// RegKey: a registry key that knows its parent and opens itself (and its
// parents) only when needed, over the suite's one registry store. Process-wide
// root objects stand for the predefined roots and for the maker's own key.
#pragma once

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>

namespace BVC {

class RegValue;

// Numbers of sub-keys and values of a key; each stops at 0xFFFF.
struct RegCounts {
  std::uint16_t sub_keys = 0;
  std::uint16_t values = 0;
};

// The store keeps no handles: an open key is one that was found (or created)
// when it was opened, and every later call reaches it by its path. Copies are
// therefore independent; a key's parent must outlive it.
class RegKey {
 public:
  // Flag bits; bits 4-7 mark a root and are its selector.
  static constexpr std::uint8_t kOpen = 0x01;
  static constexpr std::uint8_t kCreated = 0x02;  // by the last open
  static constexpr std::uint8_t kCountsKnown = 0x04;
  static constexpr std::uint8_t kRootBits = 0xF0;

  // Root selectors: bits 4-7 of a flags word, as the INF dialect writes them.
  static constexpr std::uint32_t kMakerKey = 0;  // SOFTWARE\Brenvo below HKLM
  static constexpr std::uint32_t kClassesRoot = 16;
  static constexpr std::uint32_t kCurrentUser = 32;
  static constexpr std::uint32_t kLocalMachine = 64;
  static constexpr std::uint32_t kUsers = 128;

  // name: the sub-key path below the parent.
  RegKey(RegKey* parent, const String& name);
  RegKey(const RegKey&) = default;
  RegKey& operator=(const RegKey&) = default;
  RegKey& assign(const RegKey& other) { return *this = other; }
  ~RegKey() = default;

  // The process-wide object of a selector, made on first use; any selector
  // but the five throws XRegistry "bad key shortcut".
  static RegKey& root(std::uint32_t selector);
  // "HKLM\SOFTWARE\Brenvo", "HKCR", "HKCU", "HKLM", "HKUS"; "" for others.
  static String rootName(std::uint32_t selector);

  RegKey subKey(const String& name);
  RegValue value(const String& name);

  // Without create: false when the key (or a parent) is missing. With create:
  // makes the missing keys, throws XRegistry when the store refuses.
  bool open(bool create);
  void close();
  bool exists() { return open(false); }
  // The names from the root down, joined by '\'; the root's short name leads
  // when with_root is set.
  String path(bool with_root) const;

  // Forgets the known counts and asks again; 0 for a missing key.
  RegCounts counts();
  // Counts from the store unless known (must_exist asks again). A missing
  // key throws when must_exist is set and has no sub-keys and values otherwise.
  void queryInfo(bool must_exist);

  // Deletes the key (with its sub-keys when recursive); a root or a missing
  // key stays, and so does a key with sub-keys without recursive. True when
  // the key was deleted.
  bool remove(bool recursive);
  // Deletes the empty sub-keys from the bottom up, then the key itself when
  // it ends up with neither sub-keys nor values; true when it was deleted.
  bool removeEmpty();

  // Names of the sub-keys of path below the maker's key, in enumeration order.
  static _Vector<String> subKeyNames(const String& path);
  // Collects the comma-separated texts of value_name from the product records
  // below the maker's key. The list's first element is the path whose sub-keys
  // `names` names; each later element names a value that lists further records
  // below the sub-key of that name, which are gathered the same way with the
  // list from that element on. With sort, the result is sorted and each text
  // kept once.
  static _Vector<String> gatherValues(const String& value_name, const _Vector<String>& names, const String& list,
                                      bool sort);

  RegKey* parent() const { return parent_; }
  const String& name() const { return name_; }
  std::uint8_t flags() const { return flags_; }
  bool isRoot() const { return (flags_ & kRootBits) != 0; }
  bool isOpen() const { return (flags_ & kOpen) != 0; }
  bool wasCreated() const { return (flags_ & kCreated) != 0; }

 private:
  RegKey(std::uint8_t root_selector, const char* short_name);

  RegKey* parent_;
  String name_;
  std::uint8_t flags_;
  RegCounts counts_;
};

// Destroys the root objects; keys made below them must be gone by then.
void releaseRootKeys();

}  // namespace BVC
