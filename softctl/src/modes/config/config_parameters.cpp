// Configuration numbers of the parameters and the range-checked store.
#include "modes/config/config_parameters.h"

#include "link/controller_errors.h"

namespace tvlink {
namespace {

// Maps the configuration numbers of the protocol to parameters by a linear search and stores
// values within each parameter's limits. The two tables share no number, so a caller asks
// config_number_without_effect separately to tell an accepted number from an unknown one; the
// lookup returns nullopt for both.
struct ConfigNumber {
  int32_t number;
  Param param;
};

constexpr ConfigNumber kConfigNumbers[] = {
    {1, Param::M2TZ},    {2, Param::RMP},     {3, Param::SS},      {4, Param::PR},      {5, Param::PS},
    {6, Param::RQ},      {7, Param::LWHS},    {8, Param::NGS},     {9, Param::RP},      {11, Param::PW},
    {12, Param::RR},     {13, Param::DA},     {14, Param::DY},     {16, Param::BSZ},    {19, Param::NGM},
    {20, Param::RMIN},   {21, Param::RMAX},   {22, Param::RD},     {23, Param::TZ},     {24, Param::RPMIN},
    {25, Param::RPMAX},  {26, Param::RPANZ},  {27, Param::RNANZ},  {28, Param::RST},    {30, Param::DP},
    {35, Param::SQ},     {36, Param::MKBD},   {39, Param::SPS},    {40, Param::SIGEA},  {41, Param::KF},
    {43, Param::INCCM},  {44, Param::ASTART}, {45, Param::TINV},   {46, Param::PZEIT},  {47, Param::KBSIG},
    {49, Param::ESRAMP}, {50, Param::SPORT},  {478, Param::RES22}, {479, Param::RES21}, {480, Param::TMR},
    {481, Param::RES19}, {482, Param::RES18}, {483, Param::RES17}, {484, Param::RES16}, {486, Param::RES9},
    {487, Param::RES10}, {488, Param::INLAD}, {489, Param::RES12}, {490, Param::RES13}, {491, Param::RES14},
    {492, Param::RES8},  {493, Param::RES7},  {495, Param::RES4},  {496, Param::RES5},  {497, Param::RES6},
};

// A number listed here must stay out of kConfigNumbers: "#C" asks this list first and would never
// reach the parameter.
constexpr int32_t kNumbersWithoutEffect[] = {10, 15, 17, 18, 29, 31, 32, 33, 34, 37, 38, 42, 48, 99, 494};

}  // namespace

std::optional<Param> parameter_of_config_number(int32_t number) {
  for (const ConfigNumber& entry : kConfigNumbers) {
    if (entry.number == number) return entry.param;
  }
  return std::nullopt;
}

bool config_number_without_effect(int32_t number) {
  for (int32_t n : kNumbersWithoutEffect) {
    if (n == number) return true;
  }
  return false;
}

// The index is the Param's own value, not the configuration number: number 3 must first become
// Param::SS. Both limits are allowed values. A refused value leaves the old one in place, and the
// error is already reported, so the caller must not reply again.
bool set_parameter(int32_t value, int32_t index) {
  NamedParameter& parameter = named_parameter(index);
  if (value < parameter.minimum) {
    controller_error(kErrorValueTooSmall);
    return false;
  }
  if (value > parameter.maximum) {
    controller_error(kErrorValueTooLarge);
    return false;
  }
  parameter.value = value;
  return true;
}

}  // namespace tvlink
