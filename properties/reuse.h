// Property evaluations for a caller that already holds values which the
// property functions would evaluate again at the same arguments: the state
// update of the two-phase fluid loop takes a node's density, specific heat,
// Joule-Thomson coefficient and compressibility at one point, and the
// saturation values of its quality go on to its temperature and its density
// derivatives. The inversion of the enthalpy evaluates the specific heat of
// one pressure and quality over many temperatures (PropCpLine).
//
// Every result is the one of the property functions named, bit for bit, and
// every message comes as often and in the same order as those calls print
// it. A value is taken as held only when its evaluation printed nothing
// (PropQuiet): a repeated call would print again what the first one printed,
// so after a message the call is made again.
#pragma once

#include <array>
#include <cstddef>

#include "core/diagnostics.h"
#include "properties/dispatch.h"
#include "properties/properties.h"

// Watches the diagnostics from its construction on: quiet() is true while
// no SETERX call has been made since (printed or not).
class PropQuiet {
 public:
  PropQuiet() : count_(seterx_count()) {}
  bool quiet() const { return seterx_count() == count_; }

 private:
  long long count_;
};

// A single-phase point: XRHO, XCP, XJT and XKT at (P, T, X), in this order.
// XJT and XKT take the density and the specific heat of the first two calls
// where their rule evaluates them again at (P, T, X) (the difference rules
// and liquid water's compressibility), when P and T pass unchanged through
// the absolute scale and the first two calls printed nothing. rho_quiet and
// cp_quiet: the XRHO and XCP calls printed nothing, so that a caller may
// take rho and cp for a later XRHO(P, T, X) and XCP(P, T, X) too.
struct PropPoint {
  double rho = 0.0, cp = 0.0, jt = 0.0, kt = 0.0;
  bool rho_quiet = false, cp_quiet = false;
};
PropPoint prop_single_phase_point(double p, double t, double x, int ifluid, int node);

// A two-phase mixture: XRHO(P, T, X), then the saturated densities
// XRHOS(P, T, 0) and XRHOS(P, T, 1) that it mixes, taken from the mixture's
// own evaluation of them when that printed nothing. rho_quiet: XRHO(P, T,
// X) printed nothing, so that a caller may take rho for a later one too.
struct PropMixture {
  double rho = 0.0, rhol = 0.0, rhov = 0.0;
  bool rho_quiet = false;
};
PropMixture prop_mixture_densities(double p, double t, double x, int ifluid, int node);

// XTEMP(P, H, X) for a caller holding ts = XTEMPS(P) and hs = XENTHS(P, ts,
// X), both evaluated without a message, X 0 or 1: the two are not
// evaluated again where the fluid's rule would (the inversion of the
// enthalpy); any other case is XTEMP itself.
inline double prop_temperature_given(double p, double h, double x, int ifluid, int node, double ts, double hs) {
  double t = 0.0;
  if (prop_dispatch::temperature_given(p, h, x, ifluid, node, ts, hs, t)) return t;
  return XTEMP(p, h, x, ifluid, node);
}

// XCP(P, T, X) of one fluid and node at one P and X, temperature after
// temperature (the integral of the enthalpy and its inversion's Newton
// slopes): the dispatch routine of the fluid's phase at X is found once;
// a table it reads is read here, any other routine called directly. Each
// value and each message is XCP's.
class PropCpLine {
 public:
  PropCpLine(double p, double x, int ifluid, int node) : p_(p), x_(x), ifluid_(ifluid), node_(node) {
    // XCP's own path: the routine of the fluid, kind and phase (none for a
    // code it refuses, whose message XCP gives).
    if (ifluid >= 1 && ifluid <= prop_dispatch::kFluids) {
      form_ = &kForms[static_cast<std::size_t>(ifluid - 1)]
                     [static_cast<std::size_t>(prop_dispatch::phase_of(ifluid, x) - 1)];
    }
  }
  double operator()(double t) const {
    if (form_->table != nullptr) [[likely]]
      return prop_dispatch::table_value(*form_->table, t, node_);
    return form_->routine != nullptr ? form_->routine(p_, t, 0.0, x_, ifluid_, node_)
                                     : XCP(p_, t, x_, ifluid_, node_);
  }
  // The sum of the n values at t, t + step, t + 2 step, ... (t advanced by
  // step after each, the values added in this order from zero): the
  // midpoints of a Simpson level's intervals.
  double sum(double t, double step, int n) const {
    double s = 0.0;
    for (int j = 0; j < n; ++j, t += step) s += (*this)(t);
    return s;
  }
  // The dispatch routine of the fluid's phase at X (null for a code XCP
  // refuses).
  prop_dispatch::Routine routine() const { return form_->routine; }
  // The table the routine reads (null where it reads none) and the exact
  // integral of its reading.
  const prop_data::TableRoutine* table() const { return form_->table; }
  const prop_data::TemperatureIntegral* table_integral() const { return form_->integral; }
  // Whether the routine is a closed form, smooth over the temperature: the
  // equations of state of the refrigerant vapours and the air polynomial.
  bool closed_form() const { return form_->closed_form; }
  int node() const { return node_; }

  // The specific heat's routine of each fluid and phase, the table it
  // reads itself and that table's integral (null for none), and whether
  // it is a closed form, [fluid - 1][phase - 1]; filled before main.
  struct Form {
    prop_dispatch::Routine routine = nullptr;
    const prop_data::TableRoutine* table = nullptr;
    const prop_data::TemperatureIntegral* integral = nullptr;
    bool closed_form = false;
  };

 private:
  static const Form kNone;  // a code XCP refuses: XCP itself, which reports
  static const std::array<std::array<Form, prop_dispatch::kPhases>, prop_dispatch::kFluids> kForms;
  double p_, x_;
  int ifluid_, node_;
  const Form* form_ = &kNone;
};

// The saturation line at P: ts = XTEMPS(P), hl = XENTHS(P, ts, 0) and hv =
// XENTHS(P, ts, 1), read at once where none of the three would print
// (prop_dispatch::saturation_line); false (nothing written) where the
// caller makes the calls, which then print what they print.
inline bool prop_saturation_line(double p, int ifluid, double& ts, double& hl, double& hv) {
  return prop_dispatch::saturation_line(p, ifluid, ts, hl, hv);
}

// True for the fluids whose saturation enthalpies XENTHS(P, T, 0 or 1)
// depend on the pressure alone (their tables in pressure): every fluid but
// the gases "AIR" and "AIRW".
bool prop_saturation_enthalpy_by_pressure(int ifluid);
