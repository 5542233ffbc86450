// The typed edit field's template, keys and result.
#include "ui/widgets/var_edit_logic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "ui/widgets/windows_keys.h"

namespace {

// Edits one typed value as a string template of digit positions and reads the visible text back as
// that value. A typed character goes through KeyPress to the handler of the current type, which
// changes template_ and then rebuilds text_ from it; GetErgebnis parses text_, except for flags,
// which it takes from initialWert_. DoEnter makes the field fresh, so that the next key other than
// a sign clears the old entry, and DoExit stores the result. Type, digit counts and sign have to
// be set before SetInitialWert, because changing the type or a count clears the template.
constexpr uint16_t kMaxDigits = 10;
constexpr char kEmptyPosition = '_';
// A date is typed as dd.mm.yyyy: the separators sit at positions 3 and 6.
constexpr size_t kDateLength = 10;

TVariant ToKind(const TVariant& value, TEditTyp typ) {
  // The empty value stays empty instead of turning into 0, false or day 0.
  if (std::holds_alternative<std::monostate>(value)) return value;
  switch (typ) {
    case typReal: return VariantToDouble(value);
    case typInteger: return VariantToInt32(value);
    case typString: return VariantToText(value);
    case typBoolean: return VariantToBool(value);
    case typDate: return VariantToDate(value);
  }
  return value;
}

// The digits of a magnitude rounded to `decimals` fraction digits, without
// point or leading zeros (at least one digit).
std::string FixedDigits(double magnitude, uint16_t decimals) {
  // A double has at most 309 integer digits; 10 fraction digits at most.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, decimals);
  std::string digits;
  for (const char* at = buffer.data(); at != result.ptr; ++at) {
    if (*at != '.') digits += *at;
  }
  // 1.5 with two decimals is written as "1.50" and becomes "150"; 0.05 becomes "005" and then "5";
  // 0.001 leaves only zeros and gives "0".
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

std::string TodayText() {
  const platform::LocalDateTime now = platform::GetClock().LocalNow();
  return DateText(DateOf(now.year, now.month, now.day));
}

char UpperAscii(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key; }
char LowerAscii(char key) { return key >= 'A' && key <= 'Z' ? static_cast<char>(key - 'A' + 'a') : key; }

}  // namespace

TVarEditLogic::TVarEditLogic() {
  SetTyp(typReal);
  eingabe_ = TEingabeGeometry{};
}

void TVarEditLogic::SetTyp(TEditTyp typ) {
  typ_ = typ;
  // The sign goes off before ClearValue, which would otherwise draw it into the new text.
  vorzeichen_ = false;
  result_ = ToKind(result_, typ);
  initialWert_ = ToKind(initialWert_, typ);
  if (IsNumber()) eingabe_ = {200, 350, 250, 300};
  if (typ == typString) eingabe_ = {100, 200, 750, 400};
  if (typ == typBoolean) fontName_ = "Wingdings";
  ClearValue(true);
}

void TVarEditLogic::SetVorKommaStellen(uint16_t count) {
  // A text field uses the count as its maximum length, so the digit limit does not apply to it.
  vorKommaStellen_ = typ_ == typString ? count : std::min(count, kMaxDigits);
  ClearValue(true);
}

void TVarEditLogic::SetNachKommaStellen(uint16_t count) {
  nachKommaStellen_ = std::min(count, kMaxDigits);
  ClearValue(true);
}

void TVarEditLogic::MakeFresh() {
  fresh_ = true;
  pendingNegative_ = false;
}

// A field without integer positions is given one, so that the point never
// leaves the template.
std::string TVarEditLogic::NumberTemplate(bool zero) const {
  const size_t integerPositions = std::max<size_t>(vorKommaStellen_, 1);
  // With 6 and 2 digits this gives "_____0.00" when zero is set and "______.00" otherwise.
  std::string result(integerPositions - 1, kEmptyPosition);
  result += zero ? '0' : kEmptyPosition;
  if (nachKommaStellen_ > 0) result += '.' + std::string(nachKommaStellen_, '0');
  return result;
}

void TVarEditLogic::ShowNumber() {
  // The sign reaches the text, and through it the result, only while vorzeichen_ is on.
  text_ = vorzeichen_ ? (negative_ ? "-" : "+") + template_ : template_;
}

void TVarEditLogic::ClearValue(bool zero) {
  switch (typ_) {
    case typReal:
    case typInteger:
      template_ = NumberTemplate(zero);
      negative_ = false;
      // fractionCount_ needs no reset here, since NumberKey restarts it when the point is typed.
      fraction_ = false;
      ShowNumber();
      break;
    case typString:
      template_.clear();
      text_.clear();
      break;
    case typBoolean:
      template_ = " ";
      text_ = template_;
      break;
    case typDate:
      // Today's date is the starting template, so parts that are not typed keep today's value: on
      // 03.06.2024, typing 15 gives 15.06.2024.
      template_ = TodayText();
      fractionCount_ = 0;
      break;
  }
}

// Digits that do not fit are all kept: the template grows, so the value
// reads back unchanged.
void TVarEditLogic::SetNumberTemplate(const std::string& digits) {
  std::string shown = digits;
  if (nachKommaStellen_ > 0) {
    // Zeros go in front until one digit is left for the integer part: with two decimals "5"
    // becomes "005", then "0.05", and is padded to "_____0.05" for six integer positions.
    if (shown.size() < nachKommaStellen_ + 1u) shown.insert(0, nachKommaStellen_ + 1u - shown.size(), '0');
    shown.insert(shown.size() - nachKommaStellen_, 1, '.');
  }
  const size_t length = NumberTemplate(false).size();
  if (shown.size() < length) shown.insert(0, length - shown.size(), kEmptyPosition);
  template_ = shown;
}

void TVarEditLogic::SetInitialWert(const TVariant& value) {
  initialWert_ = ToKind(value, typ_);
  template_ = VariantToText(initialWert_);
  switch (typ_) {
    case typReal: {
      const double number = VariantToDouble(initialWert_);
      // Zero, infinities and NaN show the zero template, while initialWert_ still keeps what was
      // set.
      if (number == 0.0 || !std::isfinite(number)) {
        ClearValue(true);
        break;
      }
      SetNumberTemplate(FixedDigits(std::fabs(number), nachKommaStellen_));
      negative_ = number < 0.0;
      ShowNumber();
      break;
    }
    case typInteger: {
      // Widened to 64 bits, because the magnitude of -2147483648 does not fit into 32.
      const int64_t number = VariantToInt32(initialWert_);
      if (number == 0) {
        ClearValue(true);
        break;
      }
      // The digits fill the fraction too: with two decimals 150 is shown as 1.50, and GetErgebnis
      // removes the point to get 150 back.
      SetNumberTemplate(std::to_string(std::llabs(number)));
      negative_ = number < 0;
      ShowNumber();
      break;
    }
    case typString: text_ = template_; break;
    case typBoolean:
      template_ = VariantToBool(initialWert_) ? std::string(1, kBooleanTrueMark) : " ";
      text_ = template_;
      break;
    case typDate:
      text_ = template_;
      fractionCount_ = 0;
      break;
  }
}

TVariant TVarEditLogic::GetErgebnis() {
  std::string digits = text_;
  // Open positions count as zero, so "-_____5.00" is read as "-000005.00".
  std::replace(digits.begin(), digits.end(), kEmptyPosition, '0');
  switch (typ_) {
    case typReal: result_ = ReadDecimalNumber(digits); break;
    case typInteger:
      // A fixed-point field reads its digits as one integer.
      if (nachKommaStellen_ > 0) digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
      result_ = ReadDecimalInteger(digits);
      break;
    case typString:
    // Taken from text_ rather than digits, so that an underscore in a text survives.
    case typDate: result_ = text_; break;
    // The check mark is not parsed; BooleanKey keeps the flag in initialWert_.
    case typBoolean: result_ = VariantToBool(initialWert_); break;
  }
  return result_;
}

void TVarEditLogic::KeyPress(char key) {
  // A sign does not end the fresh state, so a minus pressed first waits in pendingNegative_ for
  // the number that follows. It is applied after ClearValue, which resets negative_.
  if (fresh_ && key != '-' && key != '+') {
    ClearValue(false);
    fresh_ = false;
    negative_ = pendingNegative_;
  }
  switch (typ_) {
    case typReal:
    case typInteger: NumberKey(key); break;
    case typString: StringKey(key); break;
    case typBoolean: BooleanKey(key); break;
    case typDate: DateKey(key); break;
  }
}

// The integer positions are a shift register filled from the right; the
// fraction fills from the left, its last digit replaced once all are typed.
void TVarEditLogic::NumberKey(char key) {
  // Without a point the whole template counts as integer positions.
  const size_t point = std::min(template_.find('.'), template_.size());
  const bool digit = key >= '0' && key <= '9';
  if ((key == '.' || key == ',') && nachKommaStellen_ > 0) {
    fraction_ = true;
    fractionCount_ = 0;
  } else if (digit && fraction_) {
    // Dropping the last character keeps the length fixed. After "_____5.00" and the point, 2 gives
    // "_____5.20", 7 gives "_____5.27" and a further 9 gives "_____5.29".
    if (!template_.empty()) template_.pop_back();
    template_.insert(std::min<size_t>(point + 1 + fractionCount_, template_.size()), 1, key);
    if (fractionCount_ < nachKommaStellen_) ++fractionCount_;
  } else if (digit) {
    // The leftmost position falls out as the digit enters before the point: "______.00" and 5 give
    // "_____5.00", and a full "123456.00" followed by 7 becomes "234567.00".
    if (!template_.empty()) template_.erase(0, 1);
    template_.insert(point > 0 ? point - 1 : 0, 1, key);
  } else if (key == kCharBackspace) {
    // With no fraction digit left, Backspace only returns to the integer part; the next one
    // removes an integer digit.
    if (fraction_ && fractionCount_ == 0) {
      fraction_ = false;
    } else if (fraction_) {
      if (point + fractionCount_ < template_.size()) template_.erase(point + fractionCount_, 1);
      template_ += kEmptyPosition;
      --fractionCount_;
    } else if (point > 0) {
      template_.erase(point - 1, 1);
      template_.insert(0, 1, kEmptyPosition);
    }
  }
  ShowNumber();
}

void TVarEditLogic::StringKey(char key) {
  // char may be signed, so the test against 128 needs the unsigned value.
  const auto code = static_cast<unsigned char>(key);
  if (key == kCharBackspace || key == kCharReturn || code >= 128) return;
  // The oldest characters make room: with a length of 3, "abc" followed by d gives "bcd". A count
  // of 0 sets no limit.
  if (vorKommaStellen_ > 0) {
    while (template_.size() >= vorKommaStellen_) template_.erase(0, 1);
  }
  if (charCase_ == TCharCase::Upper) key = UpperAscii(key);
  if (charCase_ == TCharCase::Lower) key = LowerAscii(key);
  template_ += key;
  text_ = template_;
}

void TVarEditLogic::BooleanKey(char key) {
  key = UpperAscii(key);
  if (key == '0' || key == 'N') {
    initialWert_ = false;
    template_ = " ";
  } else if (key == '1' || key == 'J' || key == 'Y') {
    initialWert_ = true;
    template_ = std::string(1, kBooleanTrueMark);
  }
  text_ = template_;
}

// Day and month scroll while their second digit is typed again; "." moves
// on; the year scrolls once all four digits are in.
void TVarEditLogic::DateKey(char key) {
  if (template_.size() < kDateLength) template_.resize(kDateLength, ' ');
  uint16_t& position = fractionCount_;
  if (position == 2 || position == 5) {
    if (key == '.') {
      template_[position] = '.';
      ++position;
    } else {
      // At a separator a further digit pushes the pair left: 15 followed by 7 gives 57, and the
      // position stays here until "." is typed.
      template_.erase(position - 2, 1);
      template_.insert(position - 1, 1, key);
    }
  } else if (position >= kDateLength) {
    // The year shifts in the same way: 2024 followed by 5 becomes 0245.
    template_.erase(6, 1);
    template_.insert(kDateLength - 1, 1, key);
  } else if (key >= '0' && key <= '9') {
    template_[position] = key;
    ++position;
  }
  text_ = template_;
}

void TVarEditLogic::KeyDown(int32_t& key) {
  switch (key) {
    case vk::Back:
    case vk::Delete:
      fraction_ = false;
      ClearValue(false);
      key = 0;
      break;
    case vk::Return:
    case vk::Prior:
    case vk::Next: key = 0; break;
    case vk::Add:
      if (fresh_) pendingNegative_ = false;
      break;
    case vk::Subtract:
    case vk::OemMinus:
      negative_ = !negative_;
      // negative_ belongs to the number on show, while pendingNegative_ outlasts the clearing done
      // by the first digit.
      if (fresh_) pendingNegative_ = true;
      if (vorzeichen_ && IsNumber()) ShowNumber();
      key = 0;
      break;
    default: break;
  }
}

void TVarEditLogic::DoEnter() {
  // Calls must alternate with DoExit: a second one in a row would save selColor_ as the normal
  // colour.
  savedColor_ = color_;
  color_ = selColor_;
  fresh_ = true;
  pendingNegative_ = false;
}

void TVarEditLogic::DoExit() {
  color_ = savedColor_;
  GetErgebnis();
}

int32_t TVarEditLogic::AutoWidth(int32_t fontSize, int32_t height) const {
  static constexpr std::array<int32_t, 24> kCharWidth = {0,  1,  2,  2,  3,  4,  5,  5,  7,  7,  8,  9,
                                                         10, 10, 11, 12, 13, 14, 14, 15, 16, 17, 17, 19};
  // The table ends at size 23 with 19, and the formula goes on from there, since 24 - 5 is 19 as
  // well. At size 12 a character is 10 wide, so nine characters take 100.
  const int32_t charWidth = fontSize < 0 ? 0 : fontSize < 24 ? kCharWidth[fontSize] : fontSize - 5;
  if (typ_ == typBoolean) return height;
  // Based on the allowed length, so the width does not change while text is typed.
  if (typ_ == typString) return (vorKommaStellen_ + 1) * charWidth;
  return (static_cast<int32_t>(text_.size()) + 1) * charWidth;
}
