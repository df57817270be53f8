// The property dispatch: one routine for every combination of fluid,
// property kind and phase that the system serves, chosen by the property
// functions (properties.h) and calling one library routine (library.h) or
// applying one rule.
//
// The routine of fluid code ff, kind k and phase n is named QPffpp with
// pp = 5 (k - 1) + n: QP0113 is ammonia conductivity, two-phase; QP0237 the
// saturation pressure of water. The table `kRoutines` holds all of them;
// a combination the system does not serve holds nullptr.
//
// A routine takes the relative pressure P, relative temperature T, specific
// enthalpy H, vapour quality X (for "AIRW" the specific humidity), fluid code
// and node number (message context) and uses what its rule needs. It passes
// the library routine P' = (P + PABS) - PABS and T' = (T + TABS) - TABS (the
// values taken once through the absolute scale) with the current PABS and
// TABS, and returns a temperature as ((t + TABS) + 0.0) - TABS and a
// saturation pressure as ((p + PABS) + 0.0) - PABS. The two-phase rules mix
// the saturated-liquid and saturated-vapour routines of the same kind,
// called with the caller's arguments: linearly in X, and for the density as
// a homogeneous mixture, 1 / (X / rho_SV + (1 - X) / rho_SL).
#pragma once

#include <array>
#include <cstddef>

#include "core/control_constants.h"
#include "properties/library.h"
#include "properties/library_constants.h"
#include "properties/table_lookup.h"

namespace prop_dispatch {

enum Kind {
  kDensity = 1,
  kSpecificHeat,
  kConductivity,
  kViscosity,
  kSurfaceTension,
  kEnthalpy,
  kTemperature,
  kPressure,
  kJouleThomson,
  kCompressibility
};

enum Phase { kLiquid = 1, kSaturatedLiquid, kTwoPhase, kSaturatedVapour, kVapour };

inline constexpr int kFluids = 10;
inline constexpr int kKinds = 10;
inline constexpr int kPhases = 5;

using Routine = double (*)(double p, double t, double h, double x, int ifluid, int node);

// P and T taken once through the absolute scale, P' = (P + PABS) - PABS
// and T' = (T + TABS) - TABS, as the routines pass them to the library.
inline double scaled_p(double p) { return (p + GLOR.PABS) - GLOR.PABS; }
inline double scaled_t(double t) { return (t + GLOR.TABS) - GLOR.TABS; }

// kRoutines[kind - 1][ifluid - 1][phase - 1].
extern const Routine kRoutines[kKinds][kFluids][kPhases];

// The routine of fluid ifluid, kind and phase; nullptr where none exists
// (also for arguments outside their ranges).
inline Routine routine(int ifluid, int kind, int phase) {
  if (ifluid < 1 || ifluid > kFluids || kind < 1 || kind > kKinds || phase < 1 || phase > kPhases) return nullptr;
  return kRoutines[kind - 1][ifluid - 1][phase - 1];
}

// QPffpp by its two numbers: QP(2, 37) is QP0237.
inline Routine QP(int ff, int pp) {
  return pp < 1 || pp > 50 ? nullptr : routine(ff, (pp - 1) / 5 + 1, (pp - 1) % 5 + 1);
}

// The phase a property function without S takes for fluid ifluid (1..10) at
// quality X: the vapour for "AIRW" (its X is the humidity), else liquid for
// X <= 0, vapour for X >= 1, two-phase between.
inline int phase_of(int ifluid, double x) {
  if (ifluid == 4) return kVapour;
  if (x <= 0.0) return kLiquid;
  if (x >= 1.0) return kVapour;
  return kTwoPhase;
}

// ---- Forms of some rules for a caller that already holds values the rule
// would evaluate again at the caller's own arguments (properties/reuse.h).
// Each gives the rule's result bit for bit when P and T pass unchanged
// through the absolute scale (`passes_unchanged`), and makes the rule's
// other calls in the rule's order.

// P' = P and T' = T: taken once through the absolute scale as a routine
// takes them, they come back with the same bits.
inline bool passes_unchanged(double p, double t) { return scaled_p(p) == p && scaled_t(t) == t; }

// Routines of kinds 9 and 10 (Joule-Thomson coefficient, compressibility)
// that evaluate the density and specific heat at their own P, T and X
// again (the difference rules and liquid water's compressibility) have a
// form that takes them: density_form(r)(P, T, X, IFLUID, NODE, rho, cp) is
// r at (P, T, X) with rho and cp the density and specific heat there, as
// XRHO and XCP give them. Null for any other routine (and for null).
using WithDensity = double (*)(double p, double t, double x, int ifluid, int node, double rho, double cp);
WithDensity density_form(Routine r);

// Whether the temperature from enthalpy of a fluid and phase is the
// inversion XGTPH1, [fluid - 1][phase - 1]; filled before main.
extern const std::array<std::array<bool, kPhases>, kFluids> kTemperatureByInversion;

// XTEMP(P, H, X) for X = 0 or 1 through the rule of a fluid whose
// temperature from enthalpy is the inversion XGTPH1, with ts = XTEMPS(P)
// and hs = XENTHS(P, ts, X) given; false (and t untouched) when the fluid's
// rule is another or X is not 0 or 1.
inline bool temperature_given(double p, double h, double x, int ifluid, int node, double ts, double hs, double& t) {
  if (ifluid < 1 || ifluid > kFluids || ifluid == 4 || !(x == 0.0 || x == 1.0) || scaled_p(p) != p) return false;
  if (!kTemperatureByInversion[static_cast<std::size_t>(ifluid - 1)]
                              [static_cast<std::size_t>(phase_of(ifluid, x) - 1)])
    return false;
  // Returned as a routine returns a temperature.
  t = ((prop_xgtph1_given(p, h, x, ifluid, node, ts, hs, nullptr) + GLOR.TABS) + 0.0) - GLOR.TABS;
  return true;
}

// The tables of a fluid's saturation line: temperature, liquid and vapour
// enthalpy (all null where a routine reads none), and whether the
// enthalpies lie on the temperature's grid; element ifluid - 1 for fluid
// ifluid.
struct SaturationTables {
  const prop_data::PressureTable *ts = nullptr, *hl = nullptr, *hv = nullptr;
  bool hl_shared = false, hv_shared = false;
};
extern const std::array<SaturationTables, kFluids> kSaturationTables;

// Table tab at x: from the place found in the range k of a table with the
// same grid, or read on its own; false when x lies outside it.
inline bool saturation_line_reading(const prop_data::PressureTable& tab, bool shared, int k,
                                    const prop_data::PressurePlace& at, double x, double& v) {
  if (shared) {
    v = prop_data::parabola(tab.ranges[k].y + at.i, at.w);
    return true;
  }
  bool outside;
  v = prop_data::pressure_reading(tab, x, outside);
  return !outside;
}

// The saturation line of fluid ifluid at P: ts = XTEMPS(P), hl = XENTHS(P,
// T, 0) and hv = XENTHS(P, T, 1) (of any T: they take the pressure only),
// bit for bit, where the fluid's three routines read tables over pressure
// and P + PABS lies inside all three, so that none of them would print: the
// place in the tables found once where they share their grid. False (ts, hl
// and hv untouched) for any other fluid or pressure, for which the caller
// makes the calls. Inline: the state update reads it at every node.
inline bool saturation_line(double p, int ifluid, double& ts, double& hl, double& hv) {
  if (ifluid < 1 || ifluid > kFluids) return false;
  const SaturationTables& tabs = kSaturationTables[static_cast<std::size_t>(ifluid - 1)];
  if (tabs.ts == nullptr) return false;
  // The pressure as the library routines take it: P' + PABS.
  const double x = scaled_p(p) + GLOR.PABS;
  const int k = prop_data::pressure_range(*tabs.ts, x);
  if (k < 0 || k >= tabs.ts->count) return false;
  const prop_data::PressurePlace at = prop_data::pressure_place(tabs.ts->ranges[k], x);
  double l, v;
  if (!saturation_line_reading(*tabs.hl, tabs.hl_shared, k, at, x, l) ||
      !saturation_line_reading(*tabs.hv, tabs.hv_shared, k, at, x, v))
    return false;
  // XTEMPS's table value in degrees C, relative to TABS and returned as a
  // routine returns a temperature.
  const double t = prop_data::parabola(tabs.ts->ranges[k].y + at.i, at.w) + prop_const::kCelsiusZero - GLOR.TABS;
  ts = ((t + GLOR.TABS) + 0.0) - GLOR.TABS;
  hl = l;
  hv = v;
  return true;
}

// ---- Temperature tables read in the dispatch itself (the specific heats
// of the tables, which the enthalpy inversion evaluates over and over).

// Routine r's value at T (relative) for node's messages when r reads table
// routine tab itself: the library routine at T' and TABS.
inline double table_value(const prop_data::TableRoutine& tab, double t, int node) {
  return table_routine_value(tab, node, scaled_t(t), GLOR.TABS);
}

// The table routine that routine r reads itself (r is then table_value of
// it at its T and node); null for any other routine.
const prop_data::TableRoutine* table_routine(Routine r);

// Whether routine r is a specific heat in closed form, smooth over the
// temperature: the air polynomial and the equations of state of the
// refrigerant vapours of R11, R114, R12, R22 and R502.
bool closed_form_specific_heat(Routine r);

}  // namespace prop_dispatch
