// The 427 numbered machine, job and tool parameters and their text storage.
#pragma once

#include <cstdint>

#include "core/base/param_numbers.h"

// Which parameter file a parameter is saved in.
enum TParamClass : uint8_t { pcJob = 0, pcMachine = 1, pcTool = 2, pcLocal = 3 };

// Lengths and positions are micrometres, speeds micrometres per second, scale
// factors thousandths (1000 = 1.0).
struct TParamEntry {
  const char* name;     // key name in the parameter files; null ends the table
  int32_t sentValue;    // value last sent to the controller; -1 forces the next send
  int32_t value;
  int32_t minimum;
  int32_t maximum;
  int32_t dialogValue;  // working copy edited by the parameter dialog
  uint8_t paramClass;   // TParamClass
  uint8_t changed;      // set when a machine function or the dialog changed the value
};

constexpr int32_t kParamCount = 427;

// Indexed by the parameter numbers of namespace param; the record after the
// last parameter has a null name and ends every loop over the table.
extern TParamEntry gParamTable[kParamCount + 1];

// The value of a parameter: Param(param::LOG).
inline int32_t Param(int32_t number) { return gParamTable[number].value; }

// Text parameters keep value 0 in the table; their texts live here.
constexpr int32_t kToolCount = 10;
constexpr int32_t kToolNameSize = 20;         // 19 characters and the NUL
constexpr int32_t kExternalEditorSize = 500;  // path including the NUL
// WB1..WB10: name of tool 1..10 at index 0..9; "---" when no file names it.
extern char gToolNames[kToolCount][kToolNameSize];
// EXTEDIT: path of an external editor program; empty when none.
extern char gExternalEditor[kExternalEditorSize];

// Factory defaults back: values, limits, classes, sentValue (2 for RRX..RRZ so
// that the first homing sends their directions, else 0), dialogValue = value,
// no changed flags; tool names, external editor and the parameter fields of
// the external messages back to their defaults.
void ResetParamTable();

// German trace label of a parameter as Windows-1252 bytes; "" when the
// parameter has none or the number is outside the table.
const char* ParamLabel(int32_t number);

// Number of the parameter with this key name (exact, upper case), the first
// match; -1 when none or key is null.
int32_t FindParam(const char* key);
