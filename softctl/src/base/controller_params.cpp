// The named parameter table: keys, built-in defaults and limits.
#include "base/controller_params.h"

#include <array>

#include "base/setup_ranges.h"

namespace tvlink {
namespace {

// Holds the live values of the named parameters, copied at first use from a constant table of
// defaults and limits. A Param's number is its row index, so param, set_param and named_parameter
// all reach the same row. The copy of SS is kept apart from the table and follows it only when
// refresh_ss_copy is called.
constexpr int32_t kMaxSpeed = kSpeedRange.maximum;

// The fields are key, default, minimum and maximum. Row order must match Param exactly:
// axis_param(Param::RZ1, 2) gives index 55, which has to be the RZ3 row. One row too few would
// still compile and leave a last row with a null key and zeros.
constexpr std::array<NamedParameter, kNamedParameterCount> kBuiltin = {{
    {"AA", 3, 0, 999999},       {"SS", 0, 0, 1023},          {"PR", 0, 0, 3},
    {"RMP", 0, 0, 15},          {"M2TZ", 200, 0, 10000},     {"PS", 1, 0, 1},
    {"RQ", 1, 0, 1},            {"LWHS", 1, 0, 1},           {"NGS", 0, 0, 10000},
    {"NGM", 0, 0, 10000},       {"RP", 0, 0, 4},             {"VZ", 5, 1, 15},
    {"PW", 1, 0, 1},            {"RZ", 250, 10, 700},        {"RR", 1, 0, 1},
    {"MG", 10000, 10, kMaxSpeed}, {"SG", 1000, 10, kMaxSpeed}, {"DA", 0, 0, 1},
    {"DY", 0, 0, 31},           {"BSZ", 0, 0, 15},           {"RMIN", 1000, 10, kMaxSpeed},
    {"RMAX", 100000, 10, kMaxSpeed}, {"RD", 0, 0, 10000},   {"TZ", 0, 0, 10000},
    {"RPMIN", 30, 10, 200},     {"RPMAX", 50, 10, 200},      {"RPANZ", 3, 1, 100},
    {"RNANZ", 3, 1, 100},       {"RST", 5, 1, 100},          {"DP", 0, 0, 1023},
    {"SQ", 3, 0, 3},            {"MKBD", 0, 0, 2},           {"RES1", 0, 0, 999999999},
    {"RES2", 0, 0, 999999999},  {"SPS", 0, 0, 2},            {"SIGEA", 0, 0, 1},
    {"KF", 0, -10, 10},         {"INCCM", 1, 0, 1},          {"RES4", 0, 0, 1},
    {"RES5", 0, 0, 1},          {"RES6", 0, 0, 1},           {"ASTART", 0, 0, 2},
    {"RES7", 0, 0, 1},          {"RES8", 0, 0, 1},           {"RES9", 0, 0, 1000},
    {"RES10", 0, 0, 1000},      {"INLAD", 0, 0, 2},          {"RES12", 0, 0, 1},
    {"RES13", 0, 0, 1},         {"RES14", 0, 0, 1},          {"TINV", 0, 0, 1},
    {"PZEIT", 2, 0, 50},        {"KBSIG", 0, 0, 1},          {"RZ1", 250, 10, 700},
    {"RZ2", 250, 10, 700},      {"RZ3", 250, 10, 700},       {"RZ4", 250, 10, 700},
    {"MG1", 10000, 10, kMaxSpeed}, {"MG2", 10000, 10, kMaxSpeed}, {"MG3", 10000, 10, kMaxSpeed},
    {"MG4", 10000, 10, kMaxSpeed}, {"SG1", 1000, 10, kMaxSpeed}, {"SG2", 1000, 10, kMaxSpeed},
    {"SG3", 1000, 10, kMaxSpeed}, {"SG4", 1000, 10, kMaxSpeed}, {"ESRAMP", 0, 0, 1},
    {"SPORT", 0, 0, 65535},     {"RES16", 0, 0, 1},          {"RES17", 0, 0, 1},
    {"RES18", 0, 0, 10},        {"RES19", 0, 0, 10000},      {"TMR", 0, 0, 3},
    {"RES21", 0, 0, 65535},     {"RES22", 0, 0, 1},
}};

int32_t g_ss_copy = 0;

std::array<NamedParameter, kNamedParameterCount>& table() {
  static std::array<NamedParameter, kNamedParameterCount> parameters = kBuiltin;
  return parameters;
}

}  // namespace

int32_t param(Param p) { return table()[static_cast<int32_t>(p)].value; }

// Stores the value as given; the row's minimum and maximum are not applied here.
void set_param(Param p, int32_t value) { table()[static_cast<int32_t>(p)].value = value; }

// The reference leads into the live table, so a write through it is seen by param. The index must
// be 0..73.
NamedParameter& named_parameter(int32_t index) { return table()[index]; }

// Overwrites the rows in place, so references from named_parameter stay valid. The SS copy keeps
// its old value until it is refreshed.
void restore_builtin_parameters() { table() = kBuiltin; }

int32_t ss_copy() { return g_ss_copy; }

void refresh_ss_copy() { g_ss_copy = param(Param::SS); }

}  // namespace tvlink
