#include "properties/reuse.h"

#include <array>
#include <iterator>
#include <vector>

#include "properties/dispatch.h"
#include "properties/library.h"
#include "properties/properties.h"

namespace {

using prop_dispatch::kCompressibility;
using prop_dispatch::kDensity;
using prop_dispatch::kJouleThomson;
using prop_dispatch::kTwoPhase;
using prop_dispatch::Routine;
using prop_dispatch::WithDensity;

constexpr int kAir = 3, kHumidAir = 4;

inline bool valid(int ifluid) { return ifluid >= 1 && ifluid <= prop_dispatch::kFluids; }

// The forms taking the density and specific heat (density_form) of the
// Joule-Thomson and compressibility routines of every fluid and phase,
// [fluid - 1][phase - 1]: found before main, not at every point.
struct DensityForms {
  WithDensity jt[prop_dispatch::kFluids][prop_dispatch::kPhases];
  WithDensity kt[prop_dispatch::kFluids][prop_dispatch::kPhases];
};
const DensityForms kDensityForms = [] {
  DensityForms forms{};
  for (int f = 1; f <= prop_dispatch::kFluids; ++f) {
    for (int n = 1; n <= prop_dispatch::kPhases; ++n) {
      forms.jt[f - 1][n - 1] = prop_dispatch::density_form(prop_dispatch::routine(f, kJouleThomson, n));
      forms.kt[f - 1][n - 1] = prop_dispatch::density_form(prop_dispatch::routine(f, kCompressibility, n));
    }
  }
  return forms;
}();

}  // namespace

PropPoint prop_single_phase_point(double p, double t, double x, int ifluid, int node) {
  PropPoint s;
  const PropQuiet rho_call;
  s.rho = XRHO(p, t, x, ifluid, node);
  s.rho_quiet = rho_call.quiet();
  const PropQuiet cp_call;
  s.cp = PropCpLine(p, x, ifluid, node)(t);  // XCP(P, T, X), its routine found once
  s.cp_quiet = cp_call.quiet();
  // A fluid code the property functions refuse has already ended the run.
  const bool held = valid(ifluid) && s.rho_quiet && s.cp_quiet && prop_dispatch::passes_unchanged(p, t);
  const int phase = valid(ifluid) ? prop_dispatch::phase_of(ifluid, x) : 0;
  const WithDensity jt = held ? kDensityForms.jt[ifluid - 1][phase - 1] : nullptr;
  s.jt = jt != nullptr ? jt(p, t, x, ifluid, node, s.rho, s.cp) : XJT(p, t, x, ifluid, node);
  const WithDensity kt = held ? kDensityForms.kt[ifluid - 1][phase - 1] : nullptr;
  s.kt = kt != nullptr ? kt(p, t, x, ifluid, node, s.rho, s.cp) : XKT(p, t, x, ifluid, node);
  return s;
}

PropMixture prop_mixture_densities(double p, double t, double x, int ifluid, int node) {
  PropMixture m;
  // The two-phase density of every fluid that has one mixes its saturated
  // densities, called with the caller's P and T (properties/dispatch.h).
  if (valid(ifluid) && prop_dispatch::phase_of(ifluid, x) == kTwoPhase &&
      prop_dispatch::routine(ifluid, kDensity, kTwoPhase) != nullptr) {
    const PropQuiet both;
    // XRHOS(P, T, 0) and XRHOS(P, T, 1): their routines called as XRHOS
    // calls them (XRHOS itself, which reports, where there is none).
    const Routine sl = prop_dispatch::routine(ifluid, kDensity, prop_dispatch::kSaturatedLiquid);
    const Routine sv = prop_dispatch::routine(ifluid, kDensity, prop_dispatch::kSaturatedVapour);
    m.rhol = sl != nullptr ? sl(p, t, 0.0, 0.0, ifluid, node) : XRHOS(p, t, 0.0, ifluid, node);
    m.rhov = sv != nullptr ? sv(p, t, 0.0, 1.0, ifluid, node) : XRHOS(p, t, 1.0, ifluid, node);
    m.rho = 1.0 / (x / m.rhov + (1.0 - x) / m.rhol);
    m.rho_quiet = both.quiet();
    if (m.rho_quiet) return m;
  } else {
    const PropQuiet call;
    m.rho = XRHO(p, t, x, ifluid, node);
    m.rho_quiet = call.quiet();
  }
  m.rhol = XRHOS(p, t, 0.0, ifluid, node);
  m.rhov = XRHOS(p, t, 1.0, ifluid, node);
  return m;
}

namespace {

// The exact integrals of the specific-heat tables, each made once, in
// static storage (made before the program's entry, without the heap).
const prop_data::TemperatureIntegral* integral_of(const prop_data::TableRoutine* table) {
  static const std::array kIntegrals{
      prop_data::TemperatureIntegral(kPCP01Routine.table), prop_data::TemperatureIntegral(kPCP02Routine.table),
      prop_data::TemperatureIntegral(kPCP03Routine.table), prop_data::TemperatureIntegral(kPCP05Routine.table),
      prop_data::TemperatureIntegral(kPCP07Routine.table), prop_data::TemperatureIntegral(kPCP08Routine.table),
      prop_data::TemperatureIntegral(kPCP09Routine.table), prop_data::TemperatureIntegral(kPCP11Routine.table),
      prop_data::TemperatureIntegral(kPCP13Routine.table), prop_data::TemperatureIntegral(kPCP15Routine.table),
      prop_data::TemperatureIntegral(kPCP16Routine.table)};
  for (const prop_data::TemperatureIntegral& integral : kIntegrals)
    if (&integral.table() == &table->table) return &integral;
  return nullptr;
}

}  // namespace

const PropCpLine::Form PropCpLine::kNone{};

const std::array<std::array<PropCpLine::Form, prop_dispatch::kPhases>, prop_dispatch::kFluids> PropCpLine::kForms =
    [] {
      std::array<std::array<Form, prop_dispatch::kPhases>, prop_dispatch::kFluids> forms{};
      for (int f = 1; f <= prop_dispatch::kFluids; ++f) {
        for (int n = 1; n <= prop_dispatch::kPhases; ++n) {
          Form& form = forms[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(n - 1)];
          form.routine = prop_dispatch::routine(f, prop_dispatch::kSpecificHeat, n);
          form.table = prop_dispatch::table_routine(form.routine);
          if (form.table != nullptr) form.integral = integral_of(form.table);
          form.closed_form = prop_dispatch::closed_form_specific_heat(form.routine);
        }
      }
      return forms;
    }();

bool prop_saturation_enthalpy_by_pressure(int ifluid) {
  return valid(ifluid) && ifluid != kAir && ifluid != kHumidAir;
}
