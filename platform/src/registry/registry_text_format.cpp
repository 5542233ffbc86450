// The hive file format. One line per key and per value, CR LF line ends
// (LF alone is read too), Windows-1252 bytes as they are:
//
//   ; comment
//   [Software\Vantra\Torvik]            key path below the hive; "[]" is the root
//   "LastDir"="C:\\Jobs"                REG_SZ (the text without its NUL)
//   "Path"=expand:"%SystemRoot%\\x"     REG_EXPAND_SZ
//   "LastTool"=dword:00000003           REG_DWORD
//   "Names"=multi:"one","two"           REG_MULTI_SZ
//   "Blob"=hex:01,ff                    REG_BINARY
//   "Odd"=hex(b):01,02                  any other type (number in hex), and any
//                                       data not in its type's usual shape
//
// Quoted names and texts escape \\ \" \n \r \t and other control bytes as
// \xHH. Key names cannot hold '\' (it separates them); in key lines control
// bytes and '%' are written as %HH. A key is written when it has values or no
// sub-keys; its parents exist by implication.
#include "registry/registry_text_format.h"

#include <cstdint>
#include <optional>

namespace platform::registry_detail {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kMaxReportedLineBytes = 200;

// Takes an unsigned char on purpose: as a signed char, bytes from 0x80 up would be negative, count
// as below 0x20 and be escaped.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendHexByte(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

// Accepts both cases, though only lower case is written. The -1 for any other character also
// serves callers as the test for a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The counterpart of LineReader::Quoted; an escape added to one must be added to the other. Line
// breaks have to be escaped, because ParseHive splits the file at each LF before it looks at
// quotes.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(byte)) {
          out += "\\x";
          // Always two digits, so a following character is never taken for part of the number:
          // byte 0x01 and then "a" gives \x01a, which reads back as those two.
          AppendHexByte(out, byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendKeyName(std::string& out, std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The '%' must be escaped along with the control bytes, or a key really named "%41" would read
    // back as "A". It is written as "%2541".
    if (IsControl(byte) || c == '%') {
      out += '%';
      AppendHexByte(out, byte);
    } else {
      out += c;
    }
  }
}

void AppendHexList(std::string& out, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
  }
}

// The multi-string written in "multi:" form only when reading it back gives
// the same bytes.
std::optional<std::vector<std::string>> CanonicalMultiString(const RegValueData& data) {
  auto texts = data.AsMultiString();
  // Compares the bytes rebuilt from the texts with the original ones. When they differ, the caller
  // falls through to the hex form, which keeps every byte.
  if (!texts || RegValueData::MultiString(*texts).bytes != data.bytes) return std::nullopt;
  return texts;
}

bool EndsWithNul(const std::string& bytes) { return !bytes.empty() && bytes.back() == '\0'; }

// Uses a readable form only where it loses nothing, and otherwise writes the type number and raw
// bytes. The order matters: each shaped case returns, and whatever is left reaches the hex form at
// the end.
void AppendValueData(std::string& out, const RegValueData& data) {
  const std::string_view bytes = data.bytes;
  // A string without its closing NUL goes to the hex form, since the quoted form stands for text
  // that has one. Only the last NUL is dropped; an earlier one is written as \x00.
  if ((data.type == kRegSz || data.type == kRegExpandSz) && EndsWithNul(data.bytes)) {
    if (data.type == kRegExpandSz) out += "expand:";
    AppendQuoted(out, bytes.substr(0, bytes.size() - 1));
    return;
  }
  // The size test also guards the dereference of AsDword below.
  if (data.type == kRegDword && bytes.size() == 4) {
    const uint32_t number = *data.AsDword();
    out += "dword:";
    // Takes four bits at a time from the top, always eight digits: 26 is written as 0000001a.
    for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(number >> shift) & 0x0F];
    return;
  }
  if (data.type == kRegMultiSz) {
    if (const auto texts = CanonicalMultiString(data)) {
      out += "multi:";
      for (std::size_t i = 0; i < texts->size(); ++i) {
        if (i > 0) out += ',';
        AppendQuoted(out, (*texts)[i]);
      }
      return;
    }
  }
  if (data.type == kRegBinary) {
    out += "hex:";
  } else {
    out += "hex(";
    bool leading = true;
    for (int shift = 28; shift >= 0; shift -= 4) {
      const uint32_t digit = (data.type >> shift) & 0x0F;
      // Skips leading zeros but never the last digit, so type 0 still gives "hex(0):" and type 27
      // gives "hex(1b):".
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out += kHexDigits[digit];
    }
    out += "):";
  }
  AppendHexList(out, bytes);
}

void AppendKey(std::string& out, const RegTreeKey& key, const std::string& path) {
  // A key with sub-keys but no values needs no line, as the lines of its sub-keys create it again.
  // An empty root is left out too, because ParseHive starts with a root anyway.
  if (!key.values.empty() || (key.sub_keys.empty() && !path.empty())) {
    out += '[';
    out += path;
    out += "]\r\n";
    for (const RegTreeValue& value : key.values) {
      AppendQuoted(out, value.name);
      out += '=';
      AppendValueData(out, value.data);
      out += "\r\n";
    }
  }
  for (const auto& [name, sub_key] : key.sub_keys) {
    // Each sub-key gets its own copy of the path, so that siblings do not add to each other's. The
    // path holds names already escaped; only the new one goes through AppendKeyName.
    std::string sub_path = path;
    if (!sub_path.empty()) sub_path += '\\';
    AppendKeyName(sub_path, sub_key->name);
    AppendKey(out, *sub_key, sub_path);
  }
}

// Reads the parts of one line from left to right; every method returns false
// (with reason set) when the text there is not what it should be.
class LineReader {
 public:
  // Keeps only a view of the line, whose text must outlive the reader.
  explicit LineReader(std::string_view line) : rest_(line) {}

  bool AtEnd() const { return rest_.empty(); }
  const char* Reason() const { return reason_; }

  // For text that must come next; a mismatch sets the reason. TakeIf is for trying alternatives
  // and leaves the reason alone. In both, a rest shorter than the word simply compares unequal,
  // and nothing is consumed.
  bool Take(std::string_view word) {
    if (rest_.substr(0, word.size()) != word) return Fail("unknown value form");
    rest_.remove_prefix(word.size());
    return true;
  }
  bool TakeIf(std::string_view word) {
    if (rest_.substr(0, word.size()) != word) return false;
    rest_.remove_prefix(word.size());
    return true;
  }
  void SkipBlanks() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
  }

  // Stops after the first quote that is not escaped and leaves what follows to the caller. On
  // failure, text holds the part read so far.
  bool Quoted(std::string& text) {
    text.clear();
    if (rest_.empty() || rest_.front() != '"') return Fail("quote expected");
    rest_.remove_prefix(1);
    while (!rest_.empty()) {
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') return true;
      if (c != '\\') {
        text += c;
        continue;
      }
      // A lone backslash at the end of the line leaves the loop and is reported as unterminated
      // text.
      if (rest_.empty()) break;
      const char escaped = rest_.front();
      rest_.remove_prefix(1);
      switch (escaped) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
          int byte = 0;
          // HexByte sets no reason of its own, so it is given here.
          if (!HexByte(byte)) return Fail("bad \\x escape");
          text += static_cast<char>(byte);
          break;
        }
        default: return Fail("unknown escape");
      }
    }
    return Fail("unterminated text");
  }

  // 1 to max_digits hex digits.
  bool HexNumber(uint32_t& number, int max_digits) {
    number = 0;
    int digits = 0;
    while (!rest_.empty() && HexValue(rest_.front()) >= 0) {
      // Counted before the shift: with a limit of 8 the digits just fill the 32 bits, and a ninth
      // is refused before it could push the first one out.
      if (++digits > max_digits) return Fail("number too long");
      number = number << 4 | static_cast<uint32_t>(HexValue(rest_.front()));
      rest_.remove_prefix(1);
    }
    // Fail returns false, so an empty number yields false with its reason set.
    return digits > 0 || Fail("hex number expected");
  }

  bool HexByteList(std::string& bytes) {
    bytes.clear();
    SkipBlanks();
    // Nothing after the prefix is valid and means zero bytes, which is what AppendHexList writes
    // for empty data. After a comma, though, a byte must follow: "01," fails.
    if (rest_.empty()) return true;
    for (;;) {
      uint32_t byte = 0;
      // One digit is enough here, so "1,ff" gives the bytes 0x01 and 0xff. The reason replaces the
      // more general one from HexNumber.
      if (!HexNumber(byte, 2)) return Fail("bad hex byte");
      bytes += static_cast<char>(byte);
      SkipBlanks();
      if (rest_.empty()) return true;
      if (!TakeIf(",")) return Fail("comma expected");
      SkipBlanks();
    }
  }

  bool QuotedList(std::vector<std::string>& texts) {
    texts.clear();
    SkipBlanks();
    // An empty list means no texts at all, as AppendValueData writes it, whereas a pair of quotes
    // with nothing between them is one empty text.
    if (rest_.empty()) return true;
    for (;;) {
      std::string text;
      if (!Quoted(text)) return false;
      texts.push_back(std::move(text));
      SkipBlanks();
      if (rest_.empty()) return true;
      if (!TakeIf(",")) return Fail("comma expected");
      SkipBlanks();
    }
  }

 private:
  bool HexByte(int& byte) {
    // Both digits are tested before anything is consumed; unlike HexNumber, this takes exactly
    // two.
    if (rest_.size() < 2 || HexValue(rest_[0]) < 0 || HexValue(rest_[1]) < 0) return false;
    byte = HexValue(rest_[0]) * 16 + HexValue(rest_[1]);
    rest_.remove_prefix(2);
    return true;
  }
  bool Fail(const char* reason) {
    reason_ = reason;
    return false;
  }

  std::string_view rest_;
  const char* reason_ = "unreadable";
};

// Chooses the form by its prefix, with the plain quoted string last, so an unknown prefix ends as
// "quote expected". On failure data may be half filled, and ParseHive then drops it.
bool ParseValueData(LineReader& reader, RegValueData& data) {
  std::string text;
  if (reader.TakeIf("expand:")) {
    if (!reader.Quoted(text)) return false;
    data = RegValueData::ExpandString(text);
  } else if (reader.TakeIf("dword:")) {
    uint32_t number = 0;
    if (!reader.HexNumber(number, 8)) return false;
    data = RegValueData::Dword(number);
  } else if (reader.TakeIf("multi:")) {
    std::vector<std::string> texts;
    if (!reader.QuotedList(texts)) return false;
    data = RegValueData::MultiString(texts);
  } else if (reader.TakeIf("hex:")) {
    data.type = kRegBinary;
    if (!reader.HexByteList(data.bytes)) return false;
  } else if (reader.TakeIf("hex(")) {
    if (!reader.HexNumber(data.type, 8) || !reader.Take("):")) return false;
    if (!reader.HexByteList(data.bytes)) return false;
  } else {
    if (!reader.Quoted(text)) return false;
    data = RegValueData::String(text);
  }
  return true;
}

bool ParseValueLine(std::string_view line, std::string& name, RegValueData& data,
                    const char*& reason) {
  LineReader reader(line);
  // The chain stops at the first part that fails, so the reader's reason belongs to that part. No
  // blanks are skipped around the "=", and a space there makes the line unreadable.
  const bool ok = reader.Quoted(name) && reader.Take("=") && ParseValueData(reader, data);
  if (ok && reader.AtEnd()) return true;
  // Every part was read but something remains, as in "a"="b"c; the reader has no reason for that
  // case.
  reason = ok ? "text after the value" : reader.Reason();
  return false;
}

// The key path of a "[...]" line, %HH decoded; nullopt when an escape is bad
// or decodes to a backslash, which no key name can hold (it separates them).
std::optional<std::vector<std::string>> ParseKeyLine(std::string_view inner) {
  std::vector<std::string> names;
  // Split before decoding, so that only backslashes standing in the file separate names.
  for (const std::string_view encoded : SplitKeyPath(inner)) {
    std::string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] != '%') {
        name += encoded[i];
        continue;
      }
      // Two characters must follow the '%'. In "a%4" it stands at index 1, and 1 + 2 reaches the
      // size of 3, so the escape is cut short and refused.
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0 || high * 16 + low == '\\') return std::nullopt;
      // For "%25" this is 2 * 16 + 5 = 37, the '%' itself. The two digits are then stepped over,
      // and the loop's own increment passes the '%'.
      name += static_cast<char>(high * 16 + low);
      i += 2;
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string_view TrimBlanks(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // The CR counts as a blank at the end only, which makes CR LF and plain LF files read alike.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

// The heading starts with ';', so ParseHive skips it. The tree holds no comments, so any others in
// the file are gone after the next write.
std::string FormatHive(const RegTreeKey& root, std::string_view hive_name) {
  std::string out = "; Registry hive ";
  out += hive_name;
  out += " of the Torvik suite; edit only while none of its programs runs.\r\n";
  AppendKey(out, root, std::string());
  return out;
}

// Adds to root, which Refresh passes in empty. A bad line is reported and skipped and reading goes
// on, so one damaged line does not cost the rest of the hive. An entry in problems also makes
// HiveFile save the damaged text before its next write. The file name is left empty here and
// filled in by HiveFile::Report.
void ParseHive(std::string_view text, RegTreeKey& root, std::vector<RegFileProblem>& problems) {
  RegTreeKey* current = nullptr;
  bool current_unreadable = false;
  int32_t line_number = 0;
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    const std::string_view raw = text.substr(0, line_end);
    // A last line without LF takes all that is left, which ends the loop.
    text.remove_prefix(line_end == std::string_view::npos ? text.size() : line_end + 1);
    ++line_number;

    const std::string_view line = TrimBlanks(raw);
    const auto report = [&](const char* reason) {
      // Shows the raw line rather than the trimmed one, cut to its first 200 bytes, without the CR
      // if that is the last byte shown.
      std::string_view shown = raw.substr(0, kMaxReportedLineBytes);
      if (!shown.empty() && shown.back() == '\r') shown.remove_suffix(1);
      problems.push_back({std::string(), line_number, reason, std::string(shown)});
    };
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      const auto names = line.back() == ']' && line.size() >= 2
                             ? ParseKeyLine(line.substr(1, line.size() - 2))
                             : std::nullopt;
      // Forgets the previous key before the new line is judged. Otherwise the values below an
      // unreadable key line would land in the key before it.
      current = nullptr;
      current_unreadable = !names.has_value();
      if (current_unreadable) {
        report("unreadable key line");
        continue;
      }
      current = &root;
      // The key is created even when no values follow, which is how an empty key survives. A path
      // that appears again continues the same key, and "[]" has no names and stays at the root.
      for (const std::string& name : *names) current = &current->SubKeyOrCreate(name);
      continue;
    }

    if (line.front() != '"') {
      report("unknown line");
      continue;
    }
    if (current == nullptr) {
      // Each value under an unreadable key line gets its own report, so the log shows everything
      // that was left out.
      report(current_unreadable ? "value of an unreadable key" : "value before any key");
      continue;
    }
    std::string name;
    RegValueData data;
    const char* reason = nullptr;
    if (!ParseValueLine(line, name, data, reason)) {
      report(reason);
      continue;
    }
    // Reached only when the whole line was read, so a half-read value never enters the tree.
    current->SetValue(name, std::move(data));
  }
}

}  // namespace platform::registry_detail
