// State of the MultiCAM reader, shared by its command and arc units: the
// HP-GL tokenizer and mapping with their own command table, and the Z state.
#pragma once

#include <cstdint>

#include "job/readers/hpgl_mapping.h"
#include "job/readers/hpgl_tokenizer.h"

enum TMultiCamCommand : int32_t {
  mcNone = 0,
  mcPA = 1,
  mcPR = 2,
  mcSP = 3,
  mcPD = 4,
  mcPU = 5,
  mcDT = 6,
  mcLB = 7,
  mcIN = 8,
  mcCA = 9,
  mcLT = 10,
  mcVS = 11,
  mcSC = 12,
  mcIP = 13,
  mcCI = 14,
  mcAA = 15,
  mcAR = 16,
  mcZZ = 17,
  mcZD = 18,
  mcZU = 19,
  mcSF = 20,
  mcZO = 21,
  mcTC = 22,
  mcFC = 23,
  mcPP = 24,
  mcUnknown = 25,
};

struct TMultiCamReader {
  THpglTokenizer tokenizer;
  THpglMapping map;
  int32_t lastCommand = mcNone;
  // Absolute plotter position of the last element appended.
  double lastX = 0.0, lastY = 0.0, lastZ = 0.0;
  bool repeatCheck = false;
  int32_t mode3D = 0;        // ZZ: PA and PR take three coordinates
  bool lifted = false;       // PU: moves run at the lift height
  double workDepth = 0.0;    // Z of moves with the pen down (ZD)
  double liftHeight = 0.0;   // Z of moves with the pen lifted (ZU)
  bool skipLift = false;     // SP: the next lifted 3-D move has no vertical lead-in
};
extern TMultiCamReader gMultiCam;

// Z of a move whose own z is z (3-D mode) at the working depth or lift height.
double MultiCamMoveZ(double z);
// Appends a three-coordinate move and makes (x, y) the last point.
void MultiCamMoveTo(double x, double y, double z);

void MultiCamCircle();                   // CI
void MultiCamArcByCentre(bool absolute);  // AA (absolute centre) and AR
