// The registry settings: one table row per setting number, read and written
// through the platform's registry, with no key kept open between calls.
#include "core/params/registry_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "platform/registry.h"

// Moves single settings between the caller's arguments and the current user's registry hive,
// driven by one constant table. WriteSetting and ReadSetting follow the same path: they stop when
// gNoRegistry is set, build the key path from the setting number, open or create that key, and
// only then look up the table row. The row's carrier picks the argument that gives or takes the
// value. Its limits are applied on reading only; numbers are written unchecked.
int32_t gNoRegistry = 0;

namespace {

using platform::RegHive;
using platform::RegResult;
using platform::RegValueData;

enum class TCarrier : uint8_t {
  Value,     // the value argument
  Second,    // the second value (result value on reading)
  Position,  // gMachinePos on writing, the result value on reading
  Text,      // the text argument
};

// Both limits are inclusive. The default and the limits serve numbers only; ReadText consults none
// of them, so the zeros in the text rows have no effect.
struct TSettingRow {
  int32_t number;
  const char* name;
  TCarrier carrier;
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
};

constexpr int32_t kAnyMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kAnyMax = std::numeric_limits<int32_t>::max();
constexpr TCarrier V = TCarrier::Value;
constexpr TCarrier S = TCarrier::Second;
constexpr TCarrier P = TCarrier::Position;
constexpr TCarrier T = TCarrier::Text;

// The numbers have gaps, so a row's index is not its setting number and rows are found by search.
// A new row also needs its constant in the header, and a number must stay unique because the first
// match wins.
constexpr TSettingRow kSettings[] = {
    {1, "LastTool", V, 0, kAnyMin, kAnyMax},
    {2, "LastDir", T, 0, 0, 0},
    {3, "FileExt", V, 1, kAnyMin, kAnyMax},
    {4, "MainState", V, 0, kAnyMin, kAnyMax},
    {5, "MainWidth", V, 0, kAnyMin, kAnyMax},
    {6, "MainLeft", V, 0, -20, 2000},
    {7, "MainHeight", V, 0, kAnyMin, kAnyMax},
    {8, "MainTop", V, 0, -20, 2000},
    {9, "ManualLeft", V, 0, 0, 2000},
    {10, "ManualTop", V, 0, 0, 2000},
    {11, "JobLeft", V, 0, 0, 2000},
    {12, "JobTop", V, 0, 0, 2000},
    {13, "EXEPath", T, 0, 0, 0},
    {21, "LastXPos", P, 0, kAnyMin, kAnyMax},
    {22, "LastYPos", P, 0, kAnyMin, kAnyMax},
    {23, "LastZPos", P, 0, kAnyMin, kAnyMax},
    {24, "LastUPos", P, 0, kAnyMin, kAnyMax},
    {31, "MessXMin", S, 0, kAnyMin, kAnyMax},
    {32, "MessXMax", S, 0, kAnyMin, kAnyMax},
    {33, "MessXDiff", S, 0, kAnyMin, kAnyMax},
    {34, "MessYMin", S, 0, kAnyMin, kAnyMax},
    {35, "MessYMax", S, 0, kAnyMin, kAnyMax},
    {36, "MessYDiff", S, 0, kAnyMin, kAnyMax},
    {37, "MessZInit", S, 0, kAnyMin, kAnyMax},
    {38, "MessZRel", S, 0, kAnyMin, kAnyMax},
    {39, "LastMessDir", T, 0, 0, 0},
    {40, "MessRicht", V, 1, kAnyMin, kAnyMax},
    {41, "MessSRicht", V, 1, kAnyMin, kAnyMax},
    {42, "MessKRicht", V, 1, kAnyMin, kAnyMax},
    {50, "FileListWidth", V, 1, kAnyMin, kAnyMax},
    {51, "FileListLeft", V, 1, -20, 2000},
    {52, "FileListHeight", V, 1, kAnyMin, kAnyMax},
    {53, "FileListTop", V, 1, -20, 2000},
    {55, "NewFile", T, 0, 0, 0},
    {60, "StopWatchLeft", V, 1, -20, 2000},
    {61, "StopWatchTop", V, 1, -20, 2000},
    {62, "PosInfoLeft", V, 1, -20, 2000},
    {63, "PosInfoTop", V, 1, -20, 2000},
    {100, "Viewport", V, 2, kAnyMin, kAnyMax},
};

const TSettingRow* FindSetting(int32_t number) {
  for (const TSettingRow& row : kSettings) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

// The last tool and the last positions are kept per controller.
bool InControllerKey(int32_t number) {
  // The four positions must keep consecutive numbers: LastXPos is 21, so the test covers 21 to 24.
  return number == setting::LastTool || (number >= setting::LastXPos && number <= setting::LastXPos + 3);
}

std::string KeyPath(int32_t number) {
  if (!InControllerKey(number)) return kSettingsKey;
  // The main key takes 22 characters, the separator one and a 64-bit number at most 20, so with
  // the NUL 44 bytes are the most that is needed.
  char path[64];
  std::snprintf(path, sizeof path, "%s\\%ld", kSettingsKey, static_cast<long>(gControllerNumber));
  return path;
}

// Opens the key of a setting: created when missing for writing and for the
// controller's key, else only when it exists.
bool OpenSettingKey(const std::string& path, bool create) {
  platform::Registry& registry = platform::GetRegistry();
  const RegResult result =
      create ? registry.CreateKey(RegHive::CurrentUser, path) : registry.OpenKey(RegHive::CurrentUser, path);
  return result == RegResult::Ok;
}

void CopySettingText(char* text, const std::string& read) {
  // One byte is kept for the NUL, so a string of 600 characters is cut to 499. The caller's buffer
  // must really hold kSettingTextSize bytes, since its size cannot be checked here.
  const std::size_t length = std::min<std::size_t>(read.size(), kSettingTextSize - 1);
  std::memcpy(text, read.data(), length);
  text[length] = '\0';
}

bool ReadText(const std::string& path, const TSettingRow& row, char* text) {
  RegValueData data;
  if (platform::GetRegistry().QueryValue(RegHive::CurrentUser, path, row.name, data) != RegResult::Ok) return false;
  const auto read = data.AsString();
  if (!read) return false;
  // A null text skips the copy only; the result still tells whether the string exists.
  if (text != nullptr) CopySettingText(text, *read);
  return true;
}

bool ReadNumber(const std::string& path, const TSettingRow& row, int32_t* place) {
  RegValueData data;
  std::optional<uint32_t> read;
  if (platform::GetRegistry().QueryValue(RegHive::CurrentUser, path, row.name, data) == RegResult::Ok) {
    read = data.AsDword();
  }
  // A failed query and a value that AsDword cannot give as a number end up here alike, and both
  // yield the row's default.
  if (!read) {
    if (place != nullptr) *place = row.defaultValue;
    return false;
  }
  // Negative numbers are stored as their unsigned 32-bit pattern. The cast restores the sign
  // before the range check: -20 is kept as 4294967276 and becomes -20 again.
  const auto number = static_cast<int32_t>(*read);
  const bool inRange = number >= row.minimum && number <= row.maximum;
  // Out of range gives 0 and not the default: for setting 60, a stored 2500 is read as 0, while a
  // missing value is read as 1.
  if (place != nullptr) *place = inRange ? number : 0;
  return inRange;
}

int32_t NumberToWrite(const TSettingRow& row, int32_t value, int32_t secondValue) {
  switch (row.carrier) {
    case TCarrier::Second: return secondValue;
    // Only rows 21 to 24 carry a position, so the index runs from 0 to 3; setting 23 takes
    // gMachinePos[2].
    case TCarrier::Position: return gMachinePos[row.number - setting::LastXPos];
    default: return value;
  }
}

}  // namespace

int32_t WriteSetting(int32_t number, int32_t value, int32_t secondValue, const char* text) {
  if (gNoRegistry) return 0;
  const std::string path = KeyPath(number);
  // The key is created before the number is looked up, so even a number without a row, or a null
  // text, can leave a new empty key behind.
  if (!OpenSettingKey(path, true)) return 0;
  const TSettingRow* row = FindSetting(number);
  if (row == nullptr) return 1;

  RegValueData data;
  if (row->carrier == TCarrier::Text) {
    if (text == nullptr) return 0;
    data = RegValueData::String(text);
  } else {
    data = RegValueData::Dword(static_cast<uint32_t>(NumberToWrite(*row, value, secondValue)));
  }
  return platform::GetRegistry().SetValue(RegHive::CurrentUser, path, row->name, data) == RegResult::Ok ? 1 : 0;
}

bool ReadSetting(int32_t number, int32_t* value, int32_t* resultValue, char* text) {
  if (gNoRegistry) return false;
  const std::string path = KeyPath(number);
  // For a controller without a key yet, this creates one, so reading setting 1 goes on to store
  // its default 0. With the main key missing, the call ends here and the caller's variables keep
  // their values.
  if (!OpenSettingKey(path, InControllerKey(number))) return false;
  const TSettingRow* row = FindSetting(number);
  if (row == nullptr) return true;

  switch (row->carrier) {
    case TCarrier::Text: return ReadText(path, *row, text);
    case TCarrier::Value: return ReadNumber(path, *row, value);
    default: return ReadNumber(path, *row, resultValue);
  }
}

void ResetRegistrySettings() { gNoRegistry = 0; }

// Needs no registry access, so it also works with gNoRegistry set. The pointer refers to a string
// literal and must not be freed.
const char* SettingName(int32_t number) {
  const TSettingRow* row = FindSetting(number);
  return row != nullptr ? row->name : nullptr;
}
