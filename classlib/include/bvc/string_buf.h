// The shared text block behind String: capacity, length, a NUL-terminated
// heap text and a cached hash. Capacities grow exactly to what is asked.
#pragma once

#include <bvc/counted.h>

#include <cstddef>
#include <cstdint>

namespace BVC {

// ELF hash of a text or of bytes; 0 for an empty or null input, 1 in place
// of a result of 0.
std::uint32_t textHash(const char* text);
std::uint32_t bytesHash(const void* bytes, std::size_t length);

class StringBuf : public Counted {
 public:
  StringBuf();  // empty text, capacity 0
  // count -1 means up to the NUL. Capacity is the count; the length is the
  // smaller of the count and the text's real length. A null text is empty.
  StringBuf(const char* text, std::int32_t count);
  // A private copy for the copy-on-write step: capacity at least min_capacity.
  StringBuf(const StringBuf& other, std::uint32_t min_capacity);
  StringBuf(const StringBuf&) = delete;
  StringBuf& operator=(const StringBuf&) = delete;
  ~StringBuf();

  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t length() const { return length_; }
  const char* text() const { return text_; }
  // For writing in place; the caller keeps the NUL at length() and clears
  // the hash. Anything may be written, so the next append recounts.
  char* writableText() {
    may_hold_nul_ = true;
    return text_;
  }
  // True when a NUL may lie inside the length (from setLength growth or
  // writes in place); until then appending needs no recount of the whole text.
  bool mayHoldNul() const { return may_hold_nul_; }

  // count -1 recounts up to the first NUL; a longer count fills with fill.
  void setLength(std::int32_t count, char fill = '\0');
  void reserve(std::uint32_t capacity);
  void shrink();  // recount, then cut the capacity to the length
  void clear();   // length 0, capacity kept
  std::uint32_t hash();
  std::uint32_t cachedHash() const { return hash_; }
  void forgetHash() { hash_ = 0; }

  // Replacing assignments; the block grows to the exact new length only when too small.
  void assignText(const char* text, std::int32_t count = -1);
  void assign(const StringBuf& other);
  void assignChar(char c);

  // Appends count bytes that hold no NUL into room reserved before, then
  // recounts the length up to the first NUL of the whole text.
  void appendBytes(const char* bytes, std::uint32_t count);

 private:
  void allocate(std::uint32_t capacity);

  std::uint32_t capacity_ = 0;
  std::uint32_t length_ = 0;
  char* text_ = nullptr;
  std::uint32_t hash_ = 0;
  bool may_hold_nul_ = false;
};

}  // namespace BVC
