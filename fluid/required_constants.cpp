#include "fluid/required_constants.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/input_checks.h"

void fl_not_specified(std::string_view routine, std::string_view name, int code) {
  // The shared refusal of a control constant, given a value it refuses.
  const RequiredValue value{name, std::numeric_limits<double>::quiet_NaN()};
  require_finite_constants(routine, std::span<const RequiredValue>(&value, 1), code);
}

bool fl_require_finite(std::string_view routine, int code, bool dtimei) {
  const RequiredValue all[] = {{"TIMEO", GLOR.TIMEO},   {"TIMEND", GLOR.TIMEND}, {"DTIMEI", GLOR.DTIMEI},
                               {"OUTINT", GLOR.OUTINT}, {"DTMIN", GLOR.DTMIN},   {"DTMAX", GLOR.DTMAX}};
  if (dtimei) return require_finite_constants(routine, all, code);
  const RequiredValue without[] = {all[0], all[1], all[3], all[4], all[5]};
  return require_finite_constants(routine, without, code);
}

bool fl_require_finite_controls(std::string_view routine, int code, int nt, int nf, bool dtpmax, bool rlcour,
                                bool lower) {
  struct Control {
    const char* name;
    double* value;  // nullptr: not read by this routine
    bool required;  // a constant the routine cannot run without
  };
  const Control all[] = {{"RELXCA", nt >= 1 ? &GLOR.RELXCA : nullptr, true},
                         {"FRLXCA", nf >= 1 ? &GLOR.FRLXCA : nullptr, true},
                         {"RELXMA", nf >= 1 ? &GLOR.RELXMA : nullptr, true},
                         {"DAMPT", &GLOR.DAMPT, false},
                         {"MINFLO", &GLOR.MINFLO, false},
                         {"MINDP", &GLOR.MINDP, false},
                         {"GRAVX", &GLOR.GRAVX, false},
                         {"GRAVY", &GLOR.GRAVY, false},
                         {"GRAVZ", &GLOR.GRAVZ, false},
                         {"TABS", &GLOR.TABS, false},
                         {"PABS", &GLOR.PABS, false},
                         {"STEFAN", &GLOR.STEFAN, false},
                         {"DTPMAX", dtpmax ? &GLOR.DTPMAX : nullptr, false},
                         {"RLCOUR", rlcour ? &GLOR.RLCOUR : nullptr, false}};
  for (const Control& c : all) {
    if (c.value == nullptr) continue;
    double& v = *c.value;
    // An undefined constant is taken as it stands, in the one form of the
    // undefined value (the marker in its first word, 0 in the other) that
    // reads as a tiny number, whatever its other word held.
    if (SDUNDF(v)) {
      v = fl_undefined();
      continue;
    }
    if (std::isfinite(v)) continue;
    std::string name(c.name);
    if (lower)
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (c.required) {
      const RequiredValue named{name, v};
      return require_finite_constants(routine, std::span<const RequiredValue>(&named, 1), code);
    }
    // A constant the routine reads but does not require: its own text.
    const std::string r(routine);
    std::string text = r + ": Control constant " + name + " is not a finite number@" + name + " = " +
                       (std::isnan(v) ? "NaN" : (v > 0.0 ? "Infinity" : "-Infinity")) +
                       "; see User Manual description of " + r + " for a list of control constants";
    text.resize(170, ' ');
    SETERX(text, 4, code, r);
    return false;
  }
  return true;
}

bool fl_require_positive_outint(std::string_view routine, int code) {
  if (GLOR.OUTINT > 0.0) return true;
  const std::string r(routine);
  std::string text = r +
                     ": Control constant OUTINT is not greater than zero@Output times would never advance, see "
                     "User Manual description of " +
                     r + " for a list of control constants";
  text.resize(170, ' ');
  SETERX(text, 4, code, r);
  return false;
}
