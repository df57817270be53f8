// Enthalpy off saturation and the temperature from it (XGHPT1, INTCP,
// XGTPH1): the saturated enthalpy of one side at P plus the integral of the
// specific heat from the saturation temperature, and its inversion by
// Newton steps that fall back to bisection. All three work through the
// property functions, so the fluid and phase rules apply inside them.
#include <cmath>
#include <string>

#include "core/diagnostics.h"
#include "modeldata/submodel_refs.h"
#include "platform/format.h"
#include "platform/text.h"
#include "properties/dispatch.h"
#include "properties/library.h"
#include "properties/library_constants.h"
#include "properties/properties.h"
#include "properties/reuse.h"
#include "properties/simpson.h"

namespace {

using namespace prop_const;

constexpr int kHumidAir = 4;

// Humid air's X is the specific humidity; the saturation functions would
// refuse one between 0 and 1 as a vapour quality, and serve its specific
// heat only for X >= 1. For 0 <= X < 1 the enthalpy starts from the form of
// dry humid air, 0.0 at 273.16 K, as it does at X = 0, and the first step of
// the inversion takes the saturated vapour's specific heat at X (also at
// X = 0): the enthalpy is then continuous as the humidity goes to zero.
// X >= 1 keeps the saturated-vapour forms.
inline bool humidity_below_one(int ifluid, double x) { return ifluid == kHumidAir && x >= 0.0 && x < 1.0; }

inline double saturated_enthalpy(double p, double ts, double x, int ifluid, int node) {
  if (humidity_below_one(ifluid, x)) [[unlikely]]
    return prop_dispatch::routine(kHumidAir, prop_dispatch::kEnthalpy, prop_dispatch::kSaturatedLiquid)(
        p, ts, 0.0, x, ifluid, node);
  return XENTHS(p, ts, x, ifluid, node);
}

inline double saturated_cp(double p, double ts, double x, int ifluid, int node) {
  if (humidity_below_one(ifluid, x)) [[unlikely]]
    return prop_dispatch::routine(kHumidAir, prop_dispatch::kSpecificHeat, prop_dispatch::kSaturatedVapour)(
        p, ts, 0.0, x, ifluid, node);
  return XCPS(p, ts, x, ifluid, node);
}

// The end of the inversion when a step has no slope (a zero specific heat)
// or meets a non-number: pressure, enthalpy and fluid, node context.
[[gnu::cold]] [[gnu::noinline]] double inversion_failed(double p, double h, int ifluid, int node) {
  plat::Text<12> pt, ht;
  plat::write_internal(pt, "(G12.6)", p);
  plat::write_internal(ht, "(G12.6)", h);
  std::string text("Temperature from enthalpy failed@A step met a zero specific heat or a non-number@Pressure = ");
  text.append(pt.view()).append(", enthalpy = ").append(ht.view()).append(", fluid ");
  text.append(FTYPEC(ifluid).trimmed()).append("@");
  plat::Text<kIterationMessageLength> msg(text);
  MESBLD(node, msg);
  SETERX(msg.view(), 4, 1, "XGTPH1");
  return 0.0;
}

// The specific heat XCP(p, t, x) at the point the inversion has reached,
// held when it was evaluated there without a message: the next evaluation
// at the same arguments would give the same value and print nothing.
struct HeldCp {
  double value = 0.0;
  bool held = false;
};

// INTCP from t1 to t2 of a specific heat read from a table: the exact
// integral of the table's straight-line reading, what it reads beyond the
// table's ends included, from the readings at the two ends (the
// evaluations counted) and the sums of the whole intervals between them.
// An integral with an end outside the table's valid range warns once, as
// a reading there does, for that end (the farther one when both are
// outside). The reading at t2 is XCP(t2) bit for bit.
[[gnu::always_inline]] inline double table_integral(const PropCpLine& cp, double t1, double t2, int& evaluations,
                                                    HeldCp* c) {
  const prop_data::TableRoutine& r = *cp.table();
  const prop_data::TemperatureTable& tab = r.table;
  // T' + TABS at each end, as the reading takes a temperature.
  const double tabs = GLOR.TABS;
  const double a = prop_dispatch::scaled_t(t1) + tabs, b = prop_dispatch::scaled_t(t2) + tabs;
  const bool out_a = prop_data::temperature_outside(tab, a);
  bool out_b;
  const double end = prop_data::temperature_reading(tab, b, out_b);
  evaluations += 2;
  if (c != nullptr) *c = HeldCp{end, !out_b};
  if (out_a || out_b) [[unlikely]] {
    auto beyond = [&](double tk) { return tk < tab.t0 ? tab.t0 - tk : tk - tab.t2; };
    const double tk = out_b && (!out_a || !(beyond(b) < beyond(a))) ? b : a;
    prop_range_warning(cp.node(), r.text, r.routine, prop_temperature_range(tk, tab.t0, tab.t2));
  }
  return (*cp.table_integral())(a, b);
}

// INTCP from t1 to t2 of the specific heat cp. With c (not null): c holds
// cp at t1 on entry, where it is held, and at t2 on return. A table's
// integral is exact; a closed form's is Simpson's rule ended by the first
// two levels that agree; any other's (humid air, whose water vapour is a
// table) Simpson's rule ended by two agreements in a row.
[[gnu::always_inline]] inline double integral(const PropCpLine& cp, double t1, double t2, PropWork* work,
                                              HeldCp* c) {
  if (std::fabs(t1 - t2) < kIntegralTiny) {
    if (c != nullptr && !(t1 == t2)) c->held = false;
    return 0.0;
  }
  int evaluations = 0;
  double result;
  if (cp.table_integral() != nullptr) [[likely]] {
    result = table_integral(cp, t1, t2, evaluations, c);
  } else {
    const double d = t2 - t1;
    double c1;
    if (c != nullptr && c->held) {
      c1 = c->value;
    } else {
      c1 = cp(t1);
      ++evaluations;
    }
    const PropQuiet end_call;
    const double c2 = cp(t2);
    ++evaluations;
    if (c != nullptr) *c = HeldCp{c2, end_call.quiet()};
    result = prop_simpson_halving(cp, t1, d, c1, c2, evaluations,
                                  cp.closed_form() ? SimpsonStop::kFirstAgreement : SimpsonStop::kConfirmed);
  }
  if (work != nullptr) work->evaluations += evaluations;
  return result;
}

// Whether the saturated specific heat that the first step of the inversion
// takes at ts is XCP(p, ts, x) itself: the same routine with the same
// arguments.
// line is XCP's routine at (ifluid, x) (PropCpLine::routine).
bool saturated_cp_is_cp(int ifluid, double x, prop_dispatch::Routine line) {
  if (ifluid < 1 || ifluid > prop_dispatch::kFluids) return false;
  const int side =
      humidity_below_one(ifluid, x) || x > 0.0 ? prop_dispatch::kSaturatedVapour : prop_dispatch::kSaturatedLiquid;
  const prop_dispatch::Routine sat =
      prop_dispatch::routine(humidity_below_one(ifluid, x) ? kHumidAir : ifluid, prop_dispatch::kSpecificHeat, side);
  return sat != nullptr && sat == line;
}

}  // namespace

double XGHPT1(double p, double t, double x, int ifluid, int node) {
  const double ts = XTEMPS(p, ifluid, node);
  const double hs = saturated_enthalpy(p, ts, x, ifluid, node);
  return hs + INTCP(p, ts, t, x, ifluid, node);
}

double INTCP(double p, double t1, double t2, double x, int ifluid, int node) {
  return prop_intcp(p, t1, t2, x, ifluid, node, nullptr);
}

double prop_intcp(double p, double t1, double t2, double x, int ifluid, int node, PropWork* work) {
  return integral(PropCpLine(p, x, ifluid, node), t1, t2, work, nullptr);
}

double XGTPH1(double p, double h, double x, int ifluid, int node) {
  return prop_xgtph1(p, h, x, ifluid, node, nullptr);
}

double prop_xgtph1(double p, double h, double x, int ifluid, int node, PropWork* work) {
  const double ts = XTEMPS(p, ifluid, node);
  const double hs = saturated_enthalpy(p, ts, x, ifluid, node);
  return prop_xgtph1_given(p, h, x, ifluid, node, ts, hs, work);
}

double prop_xgtph1_given(double p, double h, double x, int ifluid, int node, double ts, double hs, PropWork* work) {
  const double dh = h - hs;
  // First step with the saturation specific heat as the slope: the line's
  // own routine at ts where it is the same. Each specific heat at the point
  // reached is held for the integral that starts there and for the slope of
  // the Newton step taken from there.
  const PropCpLine cp(p, x, ifluid, node);
  const bool same = saturated_cp_is_cp(ifluid, x, cp.routine());
  const PropQuiet first;
  const double cps = same ? cp(ts) : saturated_cp(p, ts, x, ifluid, node);
  HeldCp c{cps, first.quiet() && same};
  double delta = dh / cps;
  if (work != nullptr) ++work->steps, ++work->evaluations;
  if (!std::isfinite(delta)) [[unlikely]]
    return inversion_failed(p, h, ifluid, node);
  double t = ts + delta;
  if (std::fabs(delta) < kTemperatureStep) return t;

  // Newton steps on the residual dh - (enthalpy gained from ts), the gain
  // growing by the integral over each step only.
  double f = integral(cp, ts, t, work, &c);
  double r = dh - f;
  int changes = dh * r < 0.0 ? 1 : 0;
  double t1, r1;
  LoopGuard newton("XGTPH1");
  for (;;) {
    newton.pass();
    t1 = t;
    if (!c.held) {
      const PropQuiet slope;
      c.value = cp(t1);
      c.held = slope.quiet();
      if (work != nullptr) ++work->evaluations;
    }
    delta = r / c.value;
    if (work != nullptr) ++work->steps;
    if (!std::isfinite(delta)) [[unlikely]]
      return inversion_failed(p, h, ifluid, node);
    t = t1 + delta;
    if (std::fabs(delta) < kTemperatureStep) return t;
    f += integral(cp, t1, t, work, &c);
    r1 = dh - f;
    if (r * r1 < 0.0) ++changes;
    if (changes >= 3) break;
    r = r1;
  }

  // Bisection on the last step's bracket; b is the end with the positive
  // residual. The running gain holds the integral up to tf.
  double a = t1, b = t;
  if (r1 < 0.0) a = t, b = t1;
  double tf = t;
  LoopGuard bisection("XGTPH1");
  for (;;) {
    bisection.pass();
    const double m = (a + b) * 0.5;
    f += integral(cp, tf, m, work, &c);
    tf = m;
    r = dh - f;
    if (work != nullptr) ++work->steps;
    if (!std::isfinite(r)) [[unlikely]]
      return inversion_failed(p, h, ifluid, node);
    if (r > 0.0) b = m;
    else a = m;
    if (std::fabs(b - a) < kTemperatureBracket) return (a + b) * 0.5;
  }
}
