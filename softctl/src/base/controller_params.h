// The controller's 74 named integer parameters with their limits, in the fixed
// order of its parameter file.
#pragma once

#include <cstdint>

namespace tvlink {

enum class Param : int32_t {
  AA, SS, PR, RMP, M2TZ, PS, RQ, LWHS, NGS, NGM,
  RP, VZ, PW, RZ, RR, MG, SG, DA, DY, BSZ,
  RMIN, RMAX, RD, TZ, RPMIN, RPMAX, RPANZ, RNANZ, RST, DP,
  SQ, MKBD, RES1, RES2, SPS, SIGEA, KF, INCCM, RES4, RES5,
  RES6, ASTART, RES7, RES8, RES9, RES10, INLAD, RES12, RES13, RES14,
  TINV, PZEIT, KBSIG, RZ1, RZ2, RZ3, RZ4, MG1, MG2, MG3,
  MG4, SG1, SG2, SG3, SG4, ESRAMP, SPORT, RES16, RES17, RES18,
  RES19, TMR, RES21, RES22,
};
inline constexpr int32_t kNamedParameterCount = 74;

struct NamedParameter {
  const char* key;
  int32_t value;
  int32_t minimum;
  int32_t maximum;
};

// The parameter of axis 0..3 in a per-axis group that starts with X's
// (RZ1, MG1, SG1).
inline Param axis_param(Param first_axis, int axis) {
  return static_cast<Param>(static_cast<int32_t>(first_axis) + axis);
}

int32_t param(Param p);
void set_param(Param p, int32_t value);
NamedParameter& named_parameter(int32_t index);
// Every value back to its built-in default, as at library load.
void restore_builtin_parameters();

// The copy of SS taken when the set-up is applied or SS is set; "&C98"
// reports it.
int32_t ss_copy();
void refresh_ss_copy();

}  // namespace tvlink
