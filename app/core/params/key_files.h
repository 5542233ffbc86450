// Key bindings of the controller's keypad: which key code triggers which
// action, read from the KEY file and from a numbered section of the KEYS file.
#pragma once

#include <cstdint>
#include <cstdio>

// Slot numbers of gKeyBindings; the comment is the slot's name in the files.
enum TKeySlot : int32_t {
  ksAlt = 0,               // alt
  ksShift,                 // shift
  ksStart,                 // start
  ksStop,                  // stop
  ksMoveXPlus,             // movexp
  ksMoveXMinus,            // movexm
  ksMoveYPlus,             // moveyp
  ksMoveYMinus,            // moveym
  ksMoveZPlus,             // movezp
  ksMoveZMinus,            // movezm
  ksSet0Z,                 // set0z
  ksSetToolLift,           // settoollift
  ksSetZ,                  // setz
  ksSetMaxZ,               // setmaxz
  ksSet0ZBlock,            // set0zblock
  ksSetToolLiftBlock,      // settoolliftblock
  ksSetZBlock,             // setzblock
  ksSetMaxZBlock,          // setmaxzblock
  ksMove0Z,                // move0z
  ksMoveToolLift,          // movetoollift
  ksMoveZ,                 // movez
  ksMoveMaxZ,              // movemaxz
  ksSpindle,               // spindle
  ksMister,                // mister
  ksSet0XY,                // set0xy
  ksMove0XY,               // move0xy
  ksReference,             // reference
  ksSetParkXY,             // setparkxy
  ksMoveParkXY,            // moveparkxy
  ksSetParkZ,              // setparkz
  ksMoveParkZ,             // moveparkz
  ksSpindleSpeedOvrPlus,   // spindlespeedovrp
  ksSpindleSpeedOvrMinus,  // spindlespeedovrm
  ksFeedRateOvrXYPlus,     // feedrateovrxyp
  ksFeedRateOvrXYMinus,    // feedrateovrxym
  ksFeedRateOvrZPlus,      // feedrateovrzp
  ksFeedRateOvrZMinus,     // feedrateovrzm
  ksEsc,                   // esc
  ksMenu,                  // menu
  ksSet0X,                 // set0x
  ksSet0Y,                 // set0y
  ksMove0X,                // move0x
  ksMove0Y,                // move0y
  ksSetParkX,              // setparkx
  ksSetParkY,              // setparky
  ksMoveParkX,             // moveparkx
  ksMoveParkY,             // moveparky
  ksSetDist,               // setdist
  ksSetDist001m,           // setdist001m
  ksSetDist01m,            // setdist01m
  ksSetDist1m,             // setdist1m
  ksSetDist10m,            // setdist10m
  ksSetDist100m,           // setdist100m
  ksSetDist001i,           // setdist001i
  ksSetDist01i,            // setdist01i
  ksSetDist1i,             // setdist1i
  ksSetDist10i,            // setdist10i
  ksSetDistEndless,        // setdistendless
  ksMove4Plus,             // move4p
  ksMove4Minus,            // move4m
  ksSet04,                 // set04
  ksMove04,                // move04
  ksMolette,               // molette
  ksQuit,                  // quit
  ksMoveParkXYZ,           // moveparkxyz
  kKeySlotsUsed,           // slots from here on stay 0
};

constexpr int32_t kKeyBindingCount = 100;

// Key code of each slot; 0 = unbound. A code may include the 1000 (alt held)
// or 2000 (shift held) that the key timer adds.
extern int32_t gKeyBindings[kKeyBindingCount];
// 1 when a KEY file or a KEYS section was read.
extern int32_t gKeyBindingsLoaded;

// Name of a used slot in the files ("start"); "" for any other number.
const char* KeySlotName(int32_t slot);
// Slot of a name, upper and lower case alike; -1 when no slot has it.
int32_t FindKeySlot(const char* name);

void ClearKeyBindings();
// Reads binding lines from the stream its caller opened, from its current
// position to the end or up to a later line that begins with "[".
void ReadKeyFile(std::FILE* file);
// Reads the section of <program>.KEYS that parameter SS selects; without a
// KEYS file the bindings stay as they are.
void ReadKeysFile();

// No bindings, none loaded.
void ResetKeyBindings();
