#include "fluid/required_constants.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/input_checks.h"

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
