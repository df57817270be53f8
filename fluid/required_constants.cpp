#include "fluid/required_constants.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/input_checks.h"

namespace {

// The refusal of a defined control constant that is not a finite number:
// the shared refusal of a required constant, or for one the routine reads
// but does not require its own text. False.
bool refuse(std::string_view routine, int code, std::string_view constant, double v, bool required, bool lower) {
  std::string name(constant);
  if (lower)
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (required) {
    const RequiredValue named{name, v};
    return require_finite_constants(routine, std::span<const RequiredValue>(&named, 1), code);
  }
  const std::string r(routine);
  std::string text = r + ": Control constant " + name + " is not a finite number@" + name + " = " +
                     (std::isnan(v) ? "NaN" : (v > 0.0 ? "Infinity" : "-Infinity")) +
                     "; see User Manual description of " + r + " for a list of control constants";
  text.resize(170, ' ');
  SETERX(text, 4, code, r);
  return false;
}

}  // namespace

bool fl_require_finite_controls(std::string_view routine, int code, int nt, int nf, bool dtpmax, bool rlcour,
                                bool lower) {
  struct Control {
    const char* name;
    const double* value;  // nullptr: not read by this routine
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
    const double v = *c.value;
    // An undefined constant is taken as it stands, whatever its other word
    // holds: the kernels compute with the bits the model gave (with the
    // marker in both words a DTPMAX or MINFLO that is a non-number limits
    // nothing, as it always did).
    if (SDUNDF(v) || std::isfinite(v)) continue;
    return refuse(routine, code, c.name, v, c.required, lower);
  }
  return true;
}

void fl_settle_undefined_times() {
  for (double* t : {&GLOR.TIMEO, &GLOR.TIMEND, &GLOR.DTMIN, &GLOR.DTMAX})
    if (SDUNDF(*t)) *t = fl_undefined();
}

bool fl_require_finite_times(std::string_view routine, int code, bool dtimei, bool lower) {
  struct Time {
    const char* name;
    double value;
    bool read;
  };
  const Time all[] = {{"TIMEO", GLOR.TIMEO, true},   {"TIMEND", GLOR.TIMEND, true}, {"DTIMEI", GLOR.DTIMEI, dtimei},
                      {"OUTINT", GLOR.OUTINT, true}, {"DTMIN", GLOR.DTMIN, true},   {"DTMAX", GLOR.DTMAX, true}};
  for (const Time& t : all) {
    if (!t.read || SDUNDF(t.value) || std::isfinite(t.value)) continue;
    // DTIMEI is required where the routine reads it, but by FGENFI, which
    // takes an undefined one as its own step.
    const bool required = std::string_view(t.name) == "DTIMEI" && routine != "FGENFI";
    return refuse(routine, code, t.name, t.value, required, lower);
  }
  return true;
}
