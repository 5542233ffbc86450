// The HP-GL tokenizer.
#include "job/readers/hpgl_tokenizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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
// The separators come first and the classes a plain token may be followed
// by next: each is one comparison.
enum TCharClass : uint8_t { ccSeparator, ccLineFeed, ccOther, ccLetter, ccNumber, ccSkipped, ccComment, ccEscape };
static_assert(ccLineFeed == 1 && ccNumber == 4, "separators and followers are told apart by order");
constexpr auto kCharClass = [] {
  std::array<TCharClass, 256> table{};
  table.fill(ccOther);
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

// The top bit of each of the eight bytes of chunk, read from memory and
// xor-ed with '0', that held no decimal digit: a digit byte turns into 0..9;
// adding 0x76 to the low seven bits then leaves the top bit clear only for
// those, and no carry crosses bytes.
[[gnu::always_inline]] constexpr uint64_t NotDigitBytes(uint64_t chunk) {
  return (((chunk & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | chunk) & 0x8080808080808080u;
}

// The value of the first count (1..8) digits of chunk, read from memory and
// xor-ed with '0': shifted up, the bytes past them drop out and zeros come in
// as leading digits; then pairs, fours and eights of digits are summed.
[[gnu::always_inline]] constexpr uint32_t ShortDigitsValue(uint64_t chunk, int count) {
  chunk <<= 8 * (8 - count);
  chunk = ((chunk & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
  chunk = ((chunk & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
  chunk = ((chunk & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
  return static_cast<uint32_t>(chunk);
}

// The first byte from p on that is no decimal digit (or end): eight bytes are
// tested at once where the buffer holds them.
[[gnu::always_inline]] inline const char* SkipDigits(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t chunk = 0;
      std::memcpy(&chunk, p, sizeof chunk);
      const uint64_t notDigit = NotDigitBytes(chunk ^ 0x3030303030303030u);
      if (notDigit != 0) return p + std::countr_zero(notDigit) / 8;
      p += 8;
    }
  }
  while (p < end && IsDigit(*p)) ++p;
  return p;
}

// The value of 1 to 8 decimal digits from digits to digitsEnd, where the
// buffer holds at least 8 bytes from digits on (readEnd): worked out for all
// eight at once. False when they are more or the buffer ends too soon.
[[gnu::always_inline]] inline bool ParseShortDigits(const char* digits, const char* digitsEnd, const char* readEnd,
                                                    uint32_t& value) {
  const auto count = digitsEnd - digits;
  if (count < 1 || count > 8 || readEnd - digits < 8 || std::endian::native != std::endian::little) return false;
  uint64_t chunk = 0;
  std::memcpy(&chunk, digits, sizeof chunk);
  value = ShortDigitsValue(chunk ^ 0x3030303030303030u, static_cast<int>(count));
  return true;
}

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
  plainNumber_.known = false;
  token_[0] = '\0';
  listingLen_ = 0;
  lastCharListed_ = false;
  pending_ = kNoPendingToken;
  numberInHand_ = false;
  endingSeparator_ = 0;
  SetLabelTerminator(kDefaultLabelTerminator);
}

void THpglTokenizer::AppendNumberRun(std::string_view run) {
  if (run.empty()) return;
  // As AppendListing and AppendToken would have done, one character at a time.
  const auto listingRoom = static_cast<std::size_t>(kListingSize - 1 - listingLen_);
  const auto tokenRoom = static_cast<std::size_t>(kTokenSize - 1 - tokenLen_);
  lastCharListed_ = run.size() <= listingRoom;
  const std::size_t listed = std::min(run.size(), listingRoom);
  std::memcpy(listing_ + listingLen_, run.data(), listed);
  listingLen_ += static_cast<int32_t>(listed);
  const std::size_t taken = std::min(run.size(), tokenRoom);
  std::memcpy(token_ + tokenLen_, run.data(), taken);
  tokenLen_ += static_cast<int32_t>(taken);
  token_[tokenLen_] = '\0';
}

namespace {

// Copies the length bytes of a token from from to to: a short token as one
// fixed-size copy where both sides hold that many bytes (the bytes past the
// token mean nothing there).
[[gnu::always_inline]] inline void CopyTokenBytes(char* to, std::ptrdiff_t toRoom, const char* from,
                                                  std::ptrdiff_t fromRoom, std::ptrdiff_t length) {
  constexpr std::ptrdiff_t kShortCopy = 16;
  if (length <= kShortCopy && toRoom >= kShortCopy && fromRoom >= kShortCopy) {
    std::memcpy(to, from, kShortCopy);
  } else {
    std::memcpy(to, from, static_cast<std::size_t>(length));
  }
}

}  // namespace

// A token that the plain path reads in one piece: separators from where
// reading stands to start, the token from start to end, and reading goes on
// at taken, after the separator that ended the token if one did.
struct THpglTokenizer::TPlainToken {
  const char* start = nullptr;
  const char* end = nullptr;
  const char* taken = nullptr;
  bool letters = false;
  bool endsWithSeparator = false;
  // A number of a sign and at most 8 digits: its value worked out already.
  bool shortValue = false;
  bool negative = false;
  uint32_t digits = 0;
};

namespace {

TCharClass ClassAt(const char* p) { return kCharClass[static_cast<unsigned char>(*p)]; }
bool IsSeparatorClass(TCharClass cls) { return cls <= ccLineFeed; }

[[gnu::always_inline]] inline const char* SkipSeparators(const char* p, const char* end) {
  while (p < end && IsSeparatorClass(ClassAt(p))) ++p;
  return p;
}

// Where the label terminator is no letter or number character.
bool TerminatorKeepsTokensPlain(char terminator) {
  const TCharClass cls = kCharClass[static_cast<unsigned char>(terminator)];
  return cls != ccLetter && cls != ccNumber;
}

}  // namespace

void THpglTokenizer::SetLabelTerminator(char c) {
  labelTerminator_ = c;
  plainTerminator_ = TerminatorKeepsTokensPlain(c);
}

[[gnu::always_inline]] inline bool THpglTokenizer::PlainTokensReadable() const {
  return gReaderLine.pushBack == 0 && plainTerminator_;
}

[[gnu::always_inline]] inline bool THpglTokenizer::PlainTokensTakeable() const {
  return pending_ == kNoPendingToken && !numberInHand_ && !NcListingOn() && PlainTokensReadable();
}

// A number that a separator ends, from p on, where its first character
// stands. A sign and up to seven digits, as nearly every plotter number is,
// are found and worked out from one load of eight bytes.
[[gnu::always_inline]] inline bool THpglTokenizer::ScanPlainNumber(const char* p, const char* end, TPlainToken& token) {
  token.start = p;
  token.negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* const digits = p;
  if constexpr (std::endian::native == std::endian::little) {
    if (end - digits >= 8) {
      uint64_t chunk = 0;
      std::memcpy(&chunk, digits, sizeof chunk);
      chunk ^= 0x3030303030303030u;
      const int count = std::countr_zero(NotDigitBytes(chunk)) / 8;  // 8 when all are digits
      const char* const digitsEnd = digits + count;
      if (count > 0 && count < 8 && IsSeparatorClass(ClassAt(digitsEnd))) {
        token.shortValue = true;
        token.digits = ShortDigitsValue(chunk, count);
        token.end = digitsEnd;
        token.endsWithSeparator = true;
        token.taken = digitsEnd + 1;
        return true;
      }
    }
  }
  p = SkipDigits(p, end);
  const char* const digitsEnd = p;
  while (p < end && ClassAt(p) == ccNumber) ++p;
  if (p == end || !IsSeparatorClass(ClassAt(p))) return false;
  token.shortValue = p == digitsEnd && ParseShortDigits(digits, digitsEnd, end, token.digits);
  token.end = p;
  token.endsWithSeparator = true;
  token.taken = p + 1;
  // Every character fits into the token: none is cut.
  return token.end - token.start < kTokenSize;
}

// Two letters from p on, where the first stands.
[[gnu::always_inline]] inline bool THpglTokenizer::ScanPlainLetters(const char* p, const char* end, TPlainToken& token) {
  if (end - p <= 2 || ClassAt(p + 1) != ccLetter) return false;
  token.start = p;
  token.letters = true;
  p += 2;
  // What follows two letters either ends them as a separator or is read
  // again for the next token; the rest goes the general way.
  const TCharClass next = ClassAt(p);
  if (next > ccNumber) return false;
  token.end = p;
  token.endsWithSeparator = IsSeparatorClass(next);
  token.taken = token.endsWithSeparator ? p + 1 : p;
  return true;
}

// Separators, then a number that a separator ends, or two letters; the
// general path would take the same characters to the same effect. With the
// label terminator a letter or number character, the general path reads all.
[[gnu::always_inline]] inline bool THpglTokenizer::ScanPlainToken(const char* p, const char* end, TPlainToken& token) {
  p = SkipSeparators(p, end);
  if (p == end) return false;
  const TCharClass cls = ClassAt(p);
  if (cls == ccNumber) return ScanPlainNumber(p, end, token);
  return cls == ccLetter && ScanPlainLetters(p, end, token);
}

[[gnu::always_inline]] inline int32_t THpglTokenizer::CommandOfLetters(const char* letters) {
  // Two ASCII letters: upper-cased and looked up as LookupCommand does.
  const auto first = static_cast<char>(letters[0] & ~0x20);
  const auto second = static_cast<char>(letters[1] & ~0x20);
  token_[0] = first;
  token_[1] = second;
  return letterPairCommand_[(first - 'A') * kLetters + (second - 'A')];
}

int32_t THpglTokenizer::ReadPlainToken() {
  if (!PlainTokensReadable()) return -1;
  TReaderLine& line = gReaderLine;
  const char* const from = line.text + line.pos;
  const char* const end = line.text + line.length;
  TPlainToken plain;
  if (!ScanPlainToken(from, end, plain)) return -1;
  // Every character fits into the listing line: none is cut.
  if (plain.taken - from >= kListingSize - 1 - listingLen_) return -1;

  for (const char* s = from; s < plain.start; ++s) {
    if (*s == '\n') {
      lastCharListed_ = false;
    } else {
      listing_[listingLen_++] = *s;
      lastCharListed_ = true;
    }
  }
  if (plain.letters && listingLen_ > 0) FlushListingLine();
  const auto tokenLength = static_cast<int32_t>(plain.end - plain.start);
  CopyTokenBytes(listing_ + listingLen_, kListingSize - listingLen_, plain.start, end - plain.start, tokenLength);
  CopyTokenBytes(token_, kTokenSize, plain.start, end - plain.start, tokenLength);
  listingLen_ += tokenLength;
  tokenLen_ = tokenLength;
  if (!plain.letters) {
    plainNumber_.known = plain.shortValue;
    plainNumber_.negative = plain.negative;
    plainNumber_.digits = plain.digits;
  }
  token_[tokenLen_] = '\0';
  lastCharListed_ = false;
  if (plain.endsWithSeparator) {
    endingSeparator_ = static_cast<unsigned char>(*plain.end);
    if (*plain.end != '\n') {
      listing_[listingLen_++] = *plain.end;
      lastCharListed_ = true;
    }
  }
  line.pos = static_cast<std::size_t>(plain.taken - line.text);
  return plain.letters ? CommandOfLetters(plain.start) : tkNumber;
}

[[gnu::always_inline]] inline void THpglTokenizer::TakeUnlisted(const TPlainToken& plain) {
  // As NextToken leaves things, but for the listing line, which nothing reads.
  listingLen_ = 0;
  lastCharListed_ = false;
  plainNumber_.known = false;
  tokenLen_ = static_cast<int32_t>(plain.end - plain.start);
  const char* const bufferEnd = gReaderLine.text + gReaderLine.length;
  CopyTokenBytes(token_, kTokenSize, plain.start, bufferEnd - plain.start, tokenLen_);
  token_[tokenLen_] = '\0';
  endingSeparator_ = plain.endsWithSeparator ? static_cast<unsigned char>(*plain.end) : 0;
  gReaderLine.pos = static_cast<std::size_t>(plain.taken - gReaderLine.text);
}

// The next token is looked at once: a command is taken when commands are
// wanted, two numbers when pairs are.
[[gnu::always_inline]] inline int32_t THpglTokenizer::TakePlainAt(bool commands, bool pairs, double& x, double& y) {
  if (!PlainTokensTakeable()) return kNoPlainToken;
  const TReaderLine& line = gReaderLine;
  const char* const end = line.text + line.length;
  const char* const p = SkipSeparators(line.text + line.pos, end);
  if (p == end) return kNoPlainToken;
  const TCharClass cls = ClassAt(p);
  if (cls == ccLetter && commands) {
    TPlainToken command;
    if (!ScanPlainLetters(p, end, command)) return kNoPlainToken;
    TakeUnlisted(command);
    return CommandOfLetters(command.start);
  }
  if (cls != ccNumber || !pairs) return kNoPlainToken;
  TPlainToken first;
  TPlainToken second;
  if (!ScanPlainNumber(p, end, first)) return kNoPlainToken;
  const char* const q = SkipSeparators(first.taken, end);
  if (q == end || ClassAt(q) != ccNumber || !ScanPlainNumber(q, end, second)) return kNoPlainToken;
  // The values as FetchNumber reads reals.
  const auto realValue = [](const TPlainToken& token) {
    if (token.shortValue) return ShortNumberValue(token.negative, token.digits, TNumberKind::Real);
    return ParseJobReal(std::string_view(token.start, static_cast<std::size_t>(token.end - token.start)));
  };
  x = realValue(first);
  y = realValue(second);
  TakeUnlisted(second);
  return kPlainPair;
}

int32_t THpglTokenizer::TakePlainTokens(bool pairs, double& x, double& y) { return TakePlainAt(true, pairs, x, y); }

bool THpglTokenizer::TakePlainPair(double& x, double& y) { return TakePlainAt(false, true, x, y) == kPlainPair; }

int32_t THpglTokenizer::ReadToken() {
  tokenLen_ = 0;
  token_[0] = '\0';

  TReaderCursor input;
  TKind kind = TKind::None;
  const auto finish = [this, &kind] { return kind == TKind::Letters ? LookupCommand() : tkNumber; };
  // The character that cannot join the token is read again for the next one.
  const auto handBack = [this, &input, &finish](int32_t c) {
    input.Unget(c);
    RemoveLastListingChar();
    return finish();
  };
  int32_t c = input.Next();
  for (;;) {
    // A token the input ends in is still a token.
    if (c == 0) return kind == TKind::None ? tkEnd : finish();
    const TCharClass cls = kCharClass[static_cast<std::size_t>(c)];
    switch (cls) {
      case ccSkipped:
        c = input.Next();
        continue;
      case ccComment:
        // A comment goes to the listing; the character after it is taken as read.
        AppendListing(c);
        do {
          c = input.Next();
          if (c != 0) AppendListing(c);
        } while (c != 0 && c != ')');
        if (c != 0) c = input.Next();
        continue;
      case ccSeparator:
      case ccLineFeed:
        // A line feed is no part of the listing line.
        if (cls == ccLineFeed) {
          lastCharListed_ = false;
        } else {
          AppendListing(c);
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
    if (cls == ccLetter && kind == TKind::None && listingLen_ > 0) FlushListingLine();
    AppendListing(c);
    if (c == static_cast<unsigned char>(labelTerminator_) && tokenLen_ != 2) {
      c = input.Next();
      continue;
    }
    if (cls == ccEscape) {
      RemoveLastListingChar();
      return tkEscape;
    }
    if (cls == ccNumber) {
      if (kind == TKind::Letters) return handBack(c);
      kind = TKind::Number;
      AppendToken(c);
      // The label terminator stays out of the run.
      const auto terminator = static_cast<unsigned char>(labelTerminator_);
      AppendNumberRun(kCharClass[terminator] == ccNumber
                          ? input.TakeWhile([terminator](unsigned char n) { return kCharClass[n] == ccNumber && n != terminator; })
                          : input.TakeWhile([](unsigned char n) { return kCharClass[n] == ccNumber; }));
    } else {
      if (kind == TKind::Number || (kind == TKind::Letters && tokenLen_ == 2)) return handBack(c);
      kind = TKind::Letters;
      AppendToken(c);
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

double THpglTokenizer::ParseTokenNumber(TNumberKind kind) const {
  const std::string_view text(token_, static_cast<std::size_t>(tokenLen_));
  return kind == TNumberKind::Integer ? ParseInteger(text) : ParseJobReal(text);
}

void THpglTokenizer::SkipNumbers() {
  numberInHand_ = false;
  int32_t token = tkNumber;
  while ((token = NextToken()) == tkNumber) {
  }
  pending_ = token;
}

void THpglTokenizer::FlushUnlessCommandPending() {
  if (!CommandPending()) FlushListingLine();
}
