// The HP-GL tokenizer.
#include "job/readers/hpgl_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/base/number_text.h"
#include "job/readers/job_numbers.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

namespace {

constexpr int32_t kEscape = 27;

// What each byte is to the tokenizer. Carriage return and tab are no
// separators; the label terminator is checked apart, as DT can make it any byte.
enum TCharClass : uint8_t { ccOther, ccLetter, ccNumber, ccSeparator, ccLineFeed, ccSkipped, ccComment, ccEscape };
constexpr auto kCharClass = [] {
  std::array<TCharClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    TCharClass& cls = table[static_cast<std::size_t>(c)];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) cls = ccLetter;
    if (IsNumberChar(c)) cls = ccNumber;
  }
  table[' '] = table[','] = table[';'] = ccSeparator;
  table['\n'] = ccLineFeed;
  table['!'] = ccSkipped;
  table['('] = ccComment;
  table[kEscape] = ccEscape;
  return table;
}();

}  // namespace

// Reads the characters straight from the reader's buffer; the reader's own
// routine runs only where the buffer is used up or a push-back character is
// due. The read position is handed back when the cursor goes.
class THpglTokenizer::TReaderCursor {
 public:
  TReaderCursor() { Load(); }
  ~TReaderCursor() { Store(); }
  TReaderCursor(const TReaderCursor&) = delete;
  TReaderCursor& operator=(const TReaderCursor&) = delete;

  int32_t Next() { return next_ < end_ ? static_cast<unsigned char>(*next_++) : NextSlow(); }
  void Unget(int32_t c) {
    Store();
    UngetReaderChar(c);
    Load();
  }
  // The characters up to the first that goes on fails, taken as read.
  template <typename GoesOn>
  std::string_view TakeWhile(GoesOn goesOn) {
    const char* const from = next_;
    while (next_ < end_ && goesOn(static_cast<unsigned char>(*next_))) ++next_;
    return {from, static_cast<std::size_t>(next_ - from)};
  }

 private:
  void Load() {
    const TReaderLine& line = gReaderLine;
    next_ = line.text + line.pos;
    end_ = line.pushBack != 0 ? next_ : line.text + line.length;
  }
  void Store() const { gReaderLine.pos = static_cast<std::size_t>(next_ - gReaderLine.text); }
  int32_t NextSlow() {
    Store();
    const int32_t c = NextReaderCharSlow();
    Load();
    return c;
  }

  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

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
  listingLen_ = 0;
  lastCharListed_ = false;
  pending_ = kNoPendingToken;
  numberInHand_ = false;
  endingSeparator_ = 0;
  labelTerminator_ = kDefaultLabelTerminator;
}

int32_t THpglTokenizer::NextToken() {
  if (listingLen_ > 0 && listing_[listingLen_ - 1] == ';') FlushListingLine();
  if (pending_ != kNoPendingToken) {
    const int32_t token = pending_;
    pending_ = kNoPendingToken;
    return token;
  }
  endingSeparator_ = 0;

  // The lengths live in locals while the token is read: the characters
  // stored into the token and the listing line then cannot overwrite them.
  int32_t tokenLen = 0;
  int32_t listingLen = listingLen_;
  bool lastListed = lastCharListed_;  // the last character fitted into the listing line
  const auto store = [&] {
    tokenLen_ = tokenLen;
    token_[tokenLen] = '\0';
    listingLen_ = listingLen;
    lastCharListed_ = lastListed;
  };
  const auto list = [&](int32_t c) {
    lastListed = listingLen < kListingSize - 1;
    if (lastListed) listing_[listingLen++] = static_cast<char>(c);
  };
  const auto unlist = [&] {
    if (lastListed && listingLen > 0) --listingLen;
    lastListed = false;
  };
  // Longer tokens are cut; their kind is kept.
  const auto take = [&](int32_t c) {
    if (tokenLen < kTokenSize - 1) token_[tokenLen++] = static_cast<char>(c);
  };
  // The rest of a number in one piece, as list and take would do it.
  const auto takeRun = [&](std::string_view run) {
    if (run.empty()) return;
    const auto listingRoom = static_cast<std::size_t>(kListingSize - 1 - listingLen);
    const auto tokenRoom = static_cast<std::size_t>(kTokenSize - 1 - tokenLen);
    lastListed = run.size() <= listingRoom;
    const std::size_t listed = std::min(run.size(), listingRoom);
    const std::size_t taken = std::min(run.size(), tokenRoom);
    for (std::size_t i = 0; i < listed; ++i) listing_[listingLen + static_cast<int32_t>(i)] = run[i];
    for (std::size_t i = 0; i < taken; ++i) token_[tokenLen + static_cast<int32_t>(i)] = run[i];
    listingLen += static_cast<int32_t>(listed);
    tokenLen += static_cast<int32_t>(taken);
  };

  TReaderCursor input;
  TKind kind = TKind::None;
  const auto finish = [&] {
    store();
    return kind == TKind::Letters ? LookupCommand() : tkNumber;
  };
  // The character that cannot join the token is read again for the next one.
  const auto handBack = [&](int32_t c) {
    input.Unget(c);
    unlist();
    return finish();
  };
  int32_t c = input.Next();
  for (;;) {
    // A token the input ends in is still a token.
    if (c == 0) {
      if (kind != TKind::None) return finish();
      store();
      return tkEnd;
    }
    const TCharClass cls = kCharClass[static_cast<std::size_t>(c)];
    switch (cls) {
      case ccSkipped:
        c = input.Next();
        continue;
      case ccComment:
        // A comment goes to the listing; the character after it is taken as read.
        list(c);
        do {
          c = input.Next();
          if (c != 0) list(c);
        } while (c != 0 && c != ')');
        if (c != 0) c = input.Next();
        continue;
      case ccSeparator:
      case ccLineFeed:
        // A line feed is no part of the listing line.
        if (cls == ccLineFeed) {
          lastListed = false;
        } else {
          list(c);
        }
        if (kind != TKind::None) {
          endingSeparator_ = c;
          return finish();
        }
        c = input.Next();
        continue;
      default:
        break;
    }
    if (cls == ccLetter && kind == TKind::None && listingLen > 0) {
      store();
      FlushListingLine();
      listingLen = 0;
      lastListed = false;
    }
    list(c);
    if (c == static_cast<unsigned char>(labelTerminator_) && tokenLen != 2) {
      c = input.Next();
      continue;
    }
    if (cls == ccEscape) {
      unlist();
      store();
      return tkEscape;
    }
    if (cls == ccNumber) {
      if (kind == TKind::Letters) return handBack(c);
      kind = TKind::Number;
      take(c);
      // The label terminator stays out of the run.
      const auto terminator = static_cast<unsigned char>(labelTerminator_);
      takeRun(kCharClass[terminator] == ccNumber
                  ? input.TakeWhile([terminator](unsigned char n) { return kCharClass[n] == ccNumber && n != terminator; })
                  : input.TakeWhile([](unsigned char n) { return kCharClass[n] == ccNumber; }));
    } else {
      if (kind == TKind::Number || (kind == TKind::Letters && tokenLen == 2)) return handBack(c);
      kind = TKind::Letters;
      take(c);
    }
    c = input.Next();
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
