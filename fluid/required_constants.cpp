#include "fluid/required_constants.h"

#include <cmath>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "solution/frame.h"

bool fl_require_finite_controls(std::string_view routine, int code, int nt, int nf, bool dtpmax, bool rlcour,
                                bool lower) {
  struct Control {
    const char* name;
    const double* value;  // nullptr: not read by this routine
    bool required;        // a constant the routine cannot run without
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
    const double v = *c.value;
    // An undefined constant is taken as it stands, whatever its other word
    // holds: the kernels compute with the bits the model gave (with the
    // marker in both words a DTPMAX or MINFLO that is a non-number limits
    // nothing, as it always did).
    if (SDUNDF(v) || std::isfinite(v)) continue;
    return sol_refuse_not_finite(routine, code, c.name, v, c.required, lower);
  }
  return true;
}
