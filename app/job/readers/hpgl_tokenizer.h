// The tokenizer of HP-GL text, shared by the HPGL and MultiCAM readers: it
// splits the reader input into two-letter commands and numbers, keeps the raw
// text of the current statement for the NC listing, and hands back one token
// that a command read too far.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "job/readers/nc_listing.h"

// Token codes besides the command numbers 0..table size.
inline constexpr int32_t tkEnd = 100;     // end of input
inline constexpr int32_t tkNumber = 101;  // a number; its text is TokenText()
inline constexpr int32_t tkEscape = 102;  // an ESC character

inline constexpr int32_t kNoPendingToken = 0;
inline constexpr char kDefaultLabelTerminator = 3;  // ETX

enum class TNumberKind { Real, Integer };

class THpglTokenizer {
 public:
  // commands: two-letter names, index = command number; entry 0 ("  ")
  // never matches. A token that matches none is command commands.size().
  explicit THpglTokenizer(std::span<const char* const> commands);

  // Empty token, listing line and pending token; the default label terminator.
  void Reset();

  // Inline, with the general path apart: called for every token of a file.
  int32_t NextToken() {
    if (listingLen_ > 0 && listing_[listingLen_ - 1] == ';') FlushListingLine();
    if (pending_ != kNoPendingToken) {
      const int32_t token = pending_;
      pending_ = kNoPendingToken;
      return token;
    }
    endingSeparator_ = 0;
    plainNumber_.known = false;
    const int32_t plain = ReadPlainToken();
    return plain >= 0 ? plain : ReadToken();
  }
  // Upper-cases the token text and returns its command number.
  int32_t LookupCommand();
  int32_t UnknownCommand() const { return static_cast<int32_t>(commands_.size()); }
  // Text of the last token read (a command upper-cased); "" after tkEnd.
  const char* TokenText() const { return token_; }
  // The separator that ended the last token, 0 when none did.
  int32_t EndingSeparator() const { return endingSeparator_; }

  // The next token request returns this one first.
  void SetPending(int32_t token) { pending_ = token; }
  // Whether a command token waits to be returned.
  bool CommandPending() const { return pending_ != kNoPendingToken && pending_ <= UnknownCommand(); }

  // The number token just read in command position is the first parameter
  // of the command it continues.
  void TakeNumberInHand() { numberInHand_ = true; }
  void DropNumberInHand() { numberInHand_ = false; }
  // The next parameter: true with its value, or false when the next token is
  // no number (that token becomes pending).
  bool FetchNumber(double& value, TNumberKind kind) {
    if (numberInHand_) {
      numberInHand_ = false;
    } else {
      const int32_t token = NextToken();
      if (token != tkNumber) {
        pending_ = token;
        return false;
      }
    }
    value = plainNumber_.known ? PlainNumberValue(kind) : ParseTokenNumber(kind);
    return true;
  }
  // Skips all following numbers; the first other token becomes pending.
  void SkipNumbers();

  // The plain tokens of plotter files taken straight from the reader's
  // buffer, to the same effect as NextToken and FetchNumber, when no NC
  // listing is kept and no token waits. TakePlainTokens: a command's number;
  // with pairs, two numbers as reals (kPlainPair, the values in x and y);
  // kNoPlainToken, with nothing taken, for anything else.
  static constexpr int32_t kNoPlainToken = -1;
  static constexpr int32_t kPlainPair = -2;
  int32_t TakePlainTokens(bool pairs, double& x, double& y);
  // Two numbers only; false with nothing taken otherwise.
  bool TakePlainPair(double& x, double& y);

  // Writes the listing line to the NC listing (when it holds text) and empties it.
  void FlushListingLine() {
    if (listingLen_ > 0 && NcListingOn()) WriteNumberedListingLine(std::string_view(listing_, static_cast<std::size_t>(listingLen_)));
    listingLen_ = 0;
    lastCharListed_ = false;
  }
  // Flushes unless a command token is pending: reading that token has
  // already flushed the statement, and the listing now holds the command.
  void FlushUnlessCommandPending();

  char LabelTerminator() const { return labelTerminator_; }
  void SetLabelTerminator(char c);

 private:
  static constexpr int32_t kTokenSize = 200;
  static constexpr int32_t kListingSize = 1000;
  enum class TKind { None, Letters, Number };

  // Called for every character of the general path: kept inline.
  void AppendToken(int32_t c) {
    // Longer tokens are cut; their kind is kept.
    if (tokenLen_ < kTokenSize - 1) {
      token_[tokenLen_++] = static_cast<char>(c);
      token_[tokenLen_] = '\0';
    }
  }
  void AppendListing(int32_t c) {
    lastCharListed_ = listingLen_ < kListingSize - 1;
    if (lastCharListed_) listing_[listingLen_++] = static_cast<char>(c);
  }
  void RemoveLastListingChar() {
    if (lastCharListed_ && listingLen_ > 0) --listingLen_;
    lastCharListed_ = false;
  }
  // The rest of a number token, taken from the reader's buffer in one piece.
  void AppendNumberRun(std::string_view run);
  // The token shapes that make up nearly all of a plotter file, when they
  // stand whole in the reader's buffer; -1, with nothing taken, otherwise.
  int32_t ReadPlainToken();
  struct TPlainToken;
  // Whether a plain token may be read from the buffer at all.
  bool PlainTokensReadable() const;
  // Whether TakePlainTokens and TakePlainPair may leave out the listing line.
  bool PlainTokensTakeable() const;
  // The plain token that starts at p, after its separators; false when it is none.
  static bool ScanPlainToken(const char* p, const char* end, TPlainToken& token);
  static bool ScanPlainNumber(const char* p, const char* end, TPlainToken& token);
  static bool ScanPlainLetters(const char* p, const char* end, TPlainToken& token);
  int32_t TakePlainAt(bool commands, bool pairs, double& x, double& y);
  // Takes a plain token as read, keeping its text; the listing line is left empty.
  void TakeUnlisted(const TPlainToken& token);
  // The number of a plain letters token, its text upper-cased.
  int32_t CommandOfLetters(const char* letters);
  // Any token, a character at a time.
  int32_t ReadToken();
  // The value of the number token as ParseInteger and ParseJobReal read it;
  // of a plain one worked out already ("-0" is 0 and -0.0).
  double PlainNumberValue(TNumberKind kind) const {
    return ShortNumberValue(plainNumber_.negative, plainNumber_.digits, kind);
  }
  static double ShortNumberValue(bool negative, uint32_t digits, TNumberKind kind) {
    const auto magnitude = static_cast<int64_t>(digits);
    if (kind == TNumberKind::Integer) return static_cast<double>(negative ? -magnitude : magnitude);
    return negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
  }
  double ParseTokenNumber(TNumberKind kind) const;
  class TReaderCursor;

  std::span<const char* const> commands_;
  // Command number of each pair of upper-case letters, at
  // (first - 'A') * 26 + (second - 'A'): one look-up per command token.
  static constexpr int32_t kLetters = 26;
  int16_t letterPairCommand_[kLetters * kLetters];
  char token_[kTokenSize] = {};
  int32_t tokenLen_ = 0;
  char listing_[kListingSize] = {};
  int32_t listingLen_ = 0;
  bool lastCharListed_ = false;  // the last character fitted into the listing line
  int32_t pending_ = kNoPendingToken;
  bool numberInHand_ = false;
  int32_t endingSeparator_ = 0;
  // The value of the number token just read by ReadPlainToken when it is a
  // sign and at most 8 digits; FetchNumber then need not read its text again.
  struct {
    bool known = false;
    bool negative = false;
    uint32_t digits = 0;
  } plainNumber_;
  char labelTerminator_ = kDefaultLabelTerminator;
  // The label terminator is no letter or number character: plain tokens are read whole.
  bool plainTerminator_ = true;
};
