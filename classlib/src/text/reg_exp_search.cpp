// Searching a text with the byte program of RegExp: greedy repeats, retried
// shorter when the rest of the program fails, the first start position wins.
//
// The rest of the program behind a repeat either matches from a text position
// or it does not, whatever start position led there. The search remembers
// each position from which the rest failed and never tries it again, so its
// time grows with pattern length times text length instead of with the text
// length to the power of the number of repeats.
#include <bvc/reg_exp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace BVC {
namespace {

enum class ItemKind : std::uint8_t { kLiteral, kAny, kClass, kInvertedClass, kStartAnchor, kEndAnchor };

struct Item {
  ItemKind kind = ItemKind::kLiteral;
  unsigned char literal = 0;
  const unsigned char* bitmap = nullptr;
  unsigned char repeat = 0;  // 0 or one of the repeat bytes
  std::uint32_t repeat_index = 0;  // among the repeated items, for their memories
};

// Every item takes at least one byte of the program: its size is room enough.
std::vector<Item> decodeProgram(const unsigned char* code, std::size_t programSize) {
  std::vector<Item> items;
  items.reserve(programSize);
  std::uint32_t repeats = 0;
  while (*code != RegExp::kEndOfProgram) {
    Item item;
    if (*code == RegExp::kZeroOrMore || *code == RegExp::kOneOrMore || *code == RegExp::kZeroOrOne) {
      item.repeat = *code++;
      item.repeat_index = repeats++;
    }
    switch (*code++) {
      case RegExp::kAny: item.kind = ItemKind::kAny; break;
      case RegExp::kStartAnchor: item.kind = ItemKind::kStartAnchor; break;
      case RegExp::kEndAnchor: item.kind = ItemKind::kEndAnchor; break;
      case RegExp::kClass:
      case RegExp::kInvertedClass:
        item.kind = code[-1] == RegExp::kClass ? ItemKind::kClass : ItemKind::kInvertedClass;
        item.bitmap = code;
        code += RegExp::kClassBitmapBytes;
        break;
      case RegExp::kLiteral: item.literal = *code++; break;
      default: item.literal = code[-1]; break;
    }
    items.push_back(item);
  }
  return items;
}

bool isAnchor(const Item& item) { return item.kind == ItemKind::kStartAnchor || item.kind == ItemKind::kEndAnchor; }

// What one repeated item remembers over one search, made when first needed:
// how far its run of matching characters reaches from a position, and, for
// each position, the nearest one at or below it from which the rest of the
// program has not failed yet (a union-find path, so known failures are
// passed over in one step). Both hold position + 1; 0 means unknown or none.
struct RepeatMemory {
  explicit RepeatMemory(std::uint32_t text_length) : run_end(text_length + 1, 0), candidate(text_length + 1) {
    for (std::uint32_t position = 0; position <= text_length; ++position) candidate[position] = position + 1;
  }
  std::vector<std::uint32_t> run_end;
  std::vector<std::uint32_t> candidate;
};

class Matcher {
 public:
  Matcher(const std::vector<Item>& items, const unsigned char* text, std::uint32_t length)
      : items_(items), text_(text), length_(length) {
    for (const Item& item : items_) {
      if (item.repeat != 0) memories_.emplace_back();
    }
  }

  static constexpr std::uint32_t kNoMatch = UINT32_MAX;

  // The position reached at the end of the program, or kNoMatch.
  std::uint32_t matchFrom(std::uint32_t start) {
    frames_.clear();
    std::uint32_t item = 0;
    std::uint32_t position = start;
    for (;;) {
      if (advance(item, position)) return position;
      if (!backtrack(item, position)) return kNoMatch;
    }
  }

 private:
  // A repeated item with the positions its repetitions may end at: from low
  // up to the one being tried.
  struct Frame {
    std::uint32_t item;
    std::uint32_t low;
    std::uint32_t tried;
  };

  bool matchesAt(const Item& item, std::uint32_t position) const {
    const bool in_text = position < length_;
    const unsigned char c = in_text ? text_[position] : 0;
    switch (item.kind) {
      case ItemKind::kLiteral: return in_text && c == item.literal;
      case ItemKind::kAny: return in_text && c != '\n';
      case ItemKind::kClass: return in_text && c < 128 && (item.bitmap[c / 8] & (1u << (c % 8))) != 0;
      case ItemKind::kInvertedClass: return in_text && (c >= 128 || (item.bitmap[c / 8] & (1u << (c % 8))) != 0);
      case ItemKind::kStartAnchor: return position == 0;
      case ItemKind::kEndAnchor: return position == length_ || c == '\n';
    }
    return false;
  }

  RepeatMemory& memoryOf(const Item& item) {
    auto& memory = memories_[item.repeat_index];
    if (!memory) memory = std::make_unique<RepeatMemory>(length_);
    return *memory;
  }

  std::uint32_t runEnd(const Item& item, std::uint32_t from) {
    auto& run_end = memoryOf(item).run_end;
    if (run_end[from] == 0) {
      // Scanning stops where a run is known already, so each position is scanned once.
      std::uint32_t scanned = from;
      while (scanned < length_ && run_end[scanned] == 0 && matchesAt(item, scanned)) ++scanned;
      const std::uint32_t end = run_end[scanned] != 0 ? run_end[scanned] - 1 : scanned;
      for (std::uint32_t position = from; position <= scanned; ++position) run_end[position] = end + 1;
    }
    return run_end[from] - 1;
  }

  // The highest position at or below `at` from which the rest behind the item
  // has not failed; kNoMatch when there is none.
  std::uint32_t untriedAtOrBelow(const Item& item, std::uint32_t at) {
    auto& candidate = memoryOf(item).candidate;
    std::uint32_t root = at + 1;
    while (root != 0 && candidate[root - 1] != root) root = candidate[root - 1];
    for (std::uint32_t step = at + 1; step != root;) {  // shorten the path for the next search
      const std::uint32_t next = candidate[step - 1];
      candidate[step - 1] = root;
      step = next;
    }
    return root == 0 ? kNoMatch : root - 1;
  }

  void markFailed(const Item& item, std::uint32_t position) { memoryOf(item).candidate[position] = position; }

  // Walks the items from (item, position); false at the first that fails.
  // A repeated item takes its longest run first and leaves a frame to retry.
  bool advance(std::uint32_t& item, std::uint32_t& position) {
    for (; item < items_.size(); ++item) {
      const Item& current = items_[item];
      if (current.repeat == 0) {
        if (!matchesAt(current, position)) return false;
        if (!isAnchor(current)) ++position;
        continue;
      }
      const std::uint32_t low = position + (current.repeat == RegExp::kOneOrMore ? 1 : 0);
      std::uint32_t high = runEnd(current, position);
      if (current.repeat == RegExp::kZeroOrOne) high = std::min(high, position + 1);
      if (high < low) return false;
      const std::uint32_t tried = untriedAtOrBelow(current, high);
      if (tried == kNoMatch || tried < low) return false;
      frames_.push_back({item, low, tried});
      position = tried;
    }
    return true;
  }

  // The rest behind the innermost repeat failed: remembers that and moves to
  // its next shorter repetition, dropping repeats that have none left.
  bool backtrack(std::uint32_t& item, std::uint32_t& position) {
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      const Item& repeated = items_[frame.item];
      markFailed(repeated, frame.tried);
      const std::uint32_t next = frame.tried == 0 ? kNoMatch : untriedAtOrBelow(repeated, frame.tried - 1);
      if (next != kNoMatch && next >= frame.low) {
        frame.tried = next;
        item = frame.item + 1;
        position = next;
        return true;
      }
      frames_.pop_back();
    }
    return false;
  }

  const std::vector<Item>& items_;
  const unsigned char* const text_;
  const std::uint32_t length_;
  std::vector<std::unique_ptr<RepeatMemory>> memories_;
  std::vector<Frame> frames_;
};

// An empty text matches only programs of anchors alone: "^", "$" and "^$".
bool matchesEmptyText(const std::vector<Item>& items) {
  if (items.size() == 1) return items[0].kind == ItemKind::kStartAnchor || items[0].kind == ItemKind::kEndAnchor;
  return items.size() == 2 && items[0].kind == ItemKind::kStartAnchor && items[1].kind == ItemKind::kEndAnchor;
}

}  // namespace

RegExpMatch RegExp::search(const char* text) const {
  if (isEmpty() || text == nullptr) return {};
  const std::vector<Item> items = decodeProgram(&program_[0], program_.size());
  const std::size_t length = std::strlen(text);
  if (length == 0) return matchesEmptyText(items) ? RegExpMatch{0, 1} : RegExpMatch{};
  if (length >= Matcher::kNoMatch) return {};

  Matcher matcher(items, reinterpret_cast<const unsigned char*>(text), static_cast<std::uint32_t>(length));
  for (std::uint32_t start = 0; start < length; ++start) {
    const std::uint32_t reached = matcher.matchFrom(start);
    if (reached == Matcher::kNoMatch) continue;
    // The last matched position lies one before the one reached, but never
    // before the start of the text.
    const std::uint32_t last = reached == 0 ? 0 : reached - 1;
    return {start, last + 1 - start};
  }
  return {};
}

}  // namespace BVC
