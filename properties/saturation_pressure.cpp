// Saturation pressure (PSATnn): closed-form vapour-pressure equations of
// water, ammonia and the refrigerants, returned as relative pressure.
#include <cmath>
#include <string>
#include <string_view>

#include "core/diagnostics.h"
#include "platform/format.h"
#include "platform/text.h"
#include "properties/library.h"
#include "properties/library_constants.h"
#include "properties/table_lookup.h"

namespace {

using namespace prop_const;

// The diagnostic of a temperature outside the equation's range, above the
// critical temperature tc or not above absolute zero: head, the relative
// temperature as F10.2, tail, in a 255-character field; severity 1, no node
// context. Its repeats are summed up with the absolute temperatures given.
[[gnu::cold]] void report(std::string_view head, double t, double tabs, double tc, std::string_view tail, int code,
                          std::string_view routine) {
  // The summary range runs from zero to the critical temperature tc, with the absolute temperature
  // t + tabs.
  const OutOfRange range = prop_temperature_range(t + tabs, 0.0, tc);
  // A repeat that seterx_without_box counts is summed up without a message, so the text is not
  // even built.
  if (seterx_without_box(1, code, routine, 0, &range)) return;
  plat::Text<10> number;
  // The relative temperature t is written as given, in a ten-character field.
  plat::write_internal(number, "(F10.2)", t);
  std::string text(head);
  text.append(number.view()).append(tail);
  plat::Text<kSatPressureMessageLength> msg(text);
  SETERX(msg.view(), 1, code, routine, 0, &range);
}

double refrigerant(const RefrigerantPsat& c, std::string_view name, std::string_view routine, double pabs,
                   double tabs, double t) {
  const double tk = t + tabs;
  // Above tc the refrigerants report code 2 and return the constant p_above_tc, made relative by
  // subtracting pabs.
  if (tk > c.tc) {
    report(std::string("Temperature greater than critical temperature@Temperature too high for calculation of "
                       "saturation pressure of ")
               .append(name)
               .append(". Temperature = "),
           t, tabs, c.tc, "; critical pressure assumed.", 2, routine);
    return c.p_above_tc - pabs;
  }
  // At or below absolute zero the absolute pressure is taken as zero, so the relative result is
  // -pabs; code 1.
  if (tk <= 0.0) {
    report(std::string("Temperature is less than absolute zero@Temperature too low for calculation of saturation "
                       "pressure of ")
               .append(name)
               .append(". Temperature = "),
           t, tabs, c.tc, "; zero pressure assumed.", 1, routine);
    return 0.0 - pabs;
  }
  // The equation runs on tr = kRankinePerKelvin times the absolute temperature. fr = f - tr enters
  // the last term only through its absolute value inside log10.
  const double tr = kRankinePerKelvin * tk;
  const double fr = c.f - tr;
  // l is a base-10 logarithm. 10^l is scaled by kPsiScale / kPsiDivisor before pabs makes it
  // relative.
  const double l = c.a + c.b / tr + c.c * std::log10(tr) + c.d * tr + c.e * fr / tr * std::log10(std::fabs(fr));
  return std::pow(10.0, l) * kPsiScale / kPsiDivisor - pabs;
}

}  // namespace

double PSAT02(double pabs, double tabs, double t) {
  const double tk = t + tabs;
  // For water and ammonia the codes are the other way round from the refrigerants: 1 above the
  // critical temperature, 2 at or below absolute zero.
  if (tk > kWaterTc) {
    report(
        "Temperature greater than critical temperature@Temperature too high for calculation of saturation "
        "pressure of water. Temperature = ",
        t, tabs, kWaterTc, "; critical pressure assumed.", 1, "PSAT02");
    return kWaterPc - pabs;
  }
  if (tk <= 0.0) {
    report(
        "Temperature less than absolute zero@Temperature too low for calculation of saturation pressure of "
        "water. Temperature = ",
        t, tabs, kWaterTc, "; zero pressure assumed.", 2, "PSAT02");
    return 0.0 - pabs;
  }
  const double* c = kWaterPsat;
  // With 0 < tk <= kWaterTc, tr lies in (0, 1] and x = 1 - tr in [0, 1), so sqrt(x) is real. At tk
  // = kWaterTc, x = 0 gives ln = 0 and exactly kWaterPc.
  const double tr = tk / kWaterTc;
  const double x = 1.0 - tr;
  const double x2 = x * x;
  // x^5 is made from two multiplications on x2.
  const double x5 = x2 * x2 * x;
  // ln is the logarithm of p / kWaterPc, in nested form, so exp(ln) times kWaterPc is the absolute
  // pressure.
  const double ln = (x / tr) * (c[0] + std::sqrt(x) * (c[1] - c[2] * x + x5 * (c[3] * x - c[4])));
  return kWaterPc * std::exp(ln) - pabs;
}

double PSAT16(double pabs, double tabs, double t) {
  const double tk = t + tabs;
  if (tk > kAmmoniaTc) {
    report(
        "Temperature greater than critical temperature@Temperature too high for calculation of saturated "
        "pressure of ammonia. Temperature = ",
        t, tabs, kAmmoniaTc, "; critical pressure assumed.", 1, "PSAT16");
    return kAmmoniaPc - pabs;
  }
  if (tk <= 0.0) {
    report(
        "Temperature is less than absolute zero@Temperature too low for calculation of saturated pressure of "
        "ammonia. Temperature =  ",
        t, tabs, kAmmoniaTc, "; Zero pressure assumed.", 2, "PSAT16");
    return 0.0 - pabs;
  }
  const double* c = kAmmoniaPsat;
  // As for water, tk = kAmmoniaTc gives x = 0, ln = 0 and exactly kAmmoniaPc.
  const double tr = tk / kAmmoniaTc;
  const double x = 1.0 - tr;
  const double x3 = x * x * x;
  // x^6 is x3 squared; only the term with kAmmoniaPsatExponent needs std::pow.
  const double ln = (c[0] * x + c[1] * std::pow(x, kAmmoniaPsatExponent) + c[2] * x3 + c[3] * (x3 * x3)) / tr;
  return kAmmoniaPc * std::exp(ln) - pabs;
}

// Each refrigerant passes its coefficients, its name for the message text and its routine name.
double PSAT04(double pabs, double tabs, double t) { return refrigerant(kPsatR11, "R11", "PSAT04", pabs, tabs, t); }
double PSAT06(double pabs, double tabs, double t) { return refrigerant(kPsatR12, "R12", "PSAT06", pabs, tabs, t); }
double PSAT08(double pabs, double tabs, double t) { return refrigerant(kPsatR21, "R21", "PSAT08", pabs, tabs, t); }
double PSAT10(double pabs, double tabs, double t) { return refrigerant(kPsatR22, "R22", "PSAT10", pabs, tabs, t); }
double PSAT12(double pabs, double tabs, double t) { return refrigerant(kPsatR114, "R114", "PSAT12", pabs, tabs, t); }
double PSAT14(double pabs, double tabs, double t) { return refrigerant(kPsatR502, "R502", "PSAT14", pabs, tabs, t); }
