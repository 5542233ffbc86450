// The HP-GL tokenizer.
#include "job/readers/hpgl_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/base/number_text.h"
#include "job/readers/job_numbers.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

namespace {

constexpr int32_t kEscape = 27;

bool IsAsciiLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Carriage return and tab are no separators.
bool IsSeparator(int32_t c) { return c == ' ' || c == ',' || c == ';' || c == '\n'; }

// IsNumberChar of every byte, for the scan over the digits of a number.
constexpr auto kNumberChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = IsNumberChar(c);
  return table;
}();
}  // namespace

THpglTokenizer::THpglTokenizer(std::span<const char* const> commands) : commands_(commands) {
  std::fill(std::begin(letterPairCommand_), std::end(letterPairCommand_), static_cast<int16_t>(UnknownCommand()));
  // Backwards, so that the first of two equal names wins, as a search from the front finds it.
  for (std::size_t n = commands_.size(); n-- > 0;) {
    const int32_t first = commands_[n][0] - 'A';
    const int32_t second = commands_[n][1] - 'A';
    if (first >= 0 && first < kLetters && second >= 0 && second < kLetters) {
      letterPairCommand_[first * kLetters + second] = static_cast<int16_t>(n);
    }
  }
}

void THpglTokenizer::Reset() {
  tokenLen_ = 0;
  token_[0] = '\0';
  kind_ = TKind::None;
  listingLen_ = 0;
  lastCharListed_ = false;
  pending_ = kNoPendingToken;
  numberInHand_ = false;
  endingSeparator_ = 0;
  labelTerminator_ = kDefaultLabelTerminator;
}

int32_t THpglTokenizer::FinishToken() { return kind_ == TKind::Letters ? LookupCommand() : tkNumber; }

int32_t THpglTokenizer::HandBack(int32_t c) {
  UngetReaderChar(c);
  RemoveLastListingChar();
  return FinishToken();
}

void THpglTokenizer::TakeNumberRun() {
  TReaderLine& line = gReaderLine;
  if (line.pushBack != 0) return;
  const char* const from = line.text + line.pos;
  const char* const end = line.text + line.length;
  const auto terminator = static_cast<unsigned char>(labelTerminator_);
  const char* p = from;
  if (kNumberChars[terminator]) {
    while (p < end && kNumberChars[static_cast<unsigned char>(*p)] && static_cast<unsigned char>(*p) != terminator) ++p;
  } else {
    while (p < end && kNumberChars[static_cast<unsigned char>(*p)]) ++p;
  }
  const auto run = static_cast<std::size_t>(p - from);
  if (run == 0) return;
  line.pos += run;
  // As AppendListing and AppendToken would have done, one character at a time.
  const auto listingRoom = static_cast<std::size_t>(kListingSize - 1 - listingLen_);
  const auto tokenRoom = static_cast<std::size_t>(kTokenSize - 1 - tokenLen_);
  lastCharListed_ = run <= listingRoom;
  if (run <= listingRoom && run <= tokenRoom) {
    // The usual few digits: one pass, no library call.
    char* const listed = listing_ + listingLen_;
    char* const taken = token_ + tokenLen_;
    for (std::size_t i = 0; i < run; ++i) listed[i] = taken[i] = from[i];
    listingLen_ += static_cast<int32_t>(run);
    tokenLen_ += static_cast<int32_t>(run);
  } else {
    const std::size_t listed = std::min(run, listingRoom);
    std::memcpy(listing_ + listingLen_, from, listed);
    listingLen_ += static_cast<int32_t>(listed);
    const std::size_t taken = std::min(run, tokenRoom);
    std::memcpy(token_ + tokenLen_, from, taken);
    tokenLen_ += static_cast<int32_t>(taken);
  }
  token_[tokenLen_] = '\0';
}

int32_t THpglTokenizer::NextToken() {
  if (listingLen_ > 0 && listing_[listingLen_ - 1] == ';') FlushListingLine();
  if (pending_ != kNoPendingToken) {
    const int32_t token = pending_;
    pending_ = kNoPendingToken;
    return token;
  }
  tokenLen_ = 0;
  token_[0] = '\0';
  kind_ = TKind::None;
  endingSeparator_ = 0;

  int32_t c = NextReaderChar();
  for (;;) {
    // A token the input ends in is still a token.
    if (c == 0) return kind_ == TKind::None ? tkEnd : FinishToken();
    if (c == '!') {
      c = NextReaderChar();
      continue;
    }
    if (IsAsciiLetter(c) && kind_ == TKind::None && listingLen_ > 0) FlushListingLine();
    AppendListing(c);
    if (c == '(') {
      // A comment goes to the listing; the character after it is taken as read.
      do {
        c = NextReaderChar();
        if (c != 0) AppendListing(c);
      } while (c != 0 && c != ')');
      if (c != 0) c = NextReaderChar();
      continue;
    }
    if (IsSeparator(c)) {
      if (c == '\n') RemoveLastListingChar();
      if (kind_ != TKind::None) {
        endingSeparator_ = c;
        return FinishToken();
      }
      c = NextReaderChar();
      continue;
    }
    if (c == static_cast<unsigned char>(labelTerminator_) && tokenLen_ != 2) {
      c = NextReaderChar();
      continue;
    }
    if (c == kEscape) {
      RemoveLastListingChar();
      return tkEscape;
    }
    if (IsNumberChar(c)) {
      if (kind_ == TKind::Letters) return HandBack(c);
      kind_ = TKind::Number;
      AppendToken(c);
      TakeNumberRun();
    } else {
      if (kind_ == TKind::Number || (kind_ == TKind::Letters && tokenLen_ == 2)) return HandBack(c);
      kind_ = TKind::Letters;
      AppendToken(c);
    }
    c = NextReaderChar();
  }
}

int32_t THpglTokenizer::LookupCommand() {
  for (int32_t i = 0; i < tokenLen_; ++i) {
    if (token_[i] >= 'a' && token_[i] <= 'z') token_[i] = static_cast<char>(token_[i] - 'a' + 'A');
  }
  const int32_t first = token_[0] - 'A';
  const int32_t second = token_[1] - 'A';
  if (first >= 0 && first < kLetters && second >= 0 && second < kLetters) {
    return letterPairCommand_[first * kLetters + second];
  }
  for (std::size_t n = 0; n < commands_.size(); ++n) {
    if (token_[0] == commands_[n][0] && token_[1] == commands_[n][1]) return static_cast<int32_t>(n);
  }
  return UnknownCommand();
}

bool THpglTokenizer::FetchNumber(double& value, TNumberKind kind) {
  if (numberInHand_) {
    numberInHand_ = false;
  } else {
    const int32_t token = NextToken();
    if (token != tkNumber) {
      pending_ = token;
      return false;
    }
  }
  const std::string_view text(token_, static_cast<std::size_t>(tokenLen_));
  value = kind == TNumberKind::Integer ? ParseInteger(text) : ParseJobReal(text);
  return true;
}

void THpglTokenizer::SkipNumbers() {
  numberInHand_ = false;
  int32_t token = tkNumber;
  while ((token = NextToken()) == tkNumber) {
  }
  pending_ = token;
}

void THpglTokenizer::FlushListingLine() {
  if (listingLen_ > 0) WriteNumberedListingLine(std::string_view(listing_, static_cast<std::size_t>(listingLen_)));
  listingLen_ = 0;
  lastCharListed_ = false;
}

void THpglTokenizer::FlushUnlessCommandPending() {
  if (!CommandPending()) FlushListingLine();
}
