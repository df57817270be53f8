// The control constants besides the times that a fluid-loop solution
// routine refuses before it takes work space when they are defined and not
// finite numbers. (The times, TIMEO, TIMEND, DTIMEI, OUTINT, DTMIN and
// DTMAX, every transient routine settles and refuses alike:
// sol_settle_undefined_times and sol_require_finite_times of
// solution/frame.h.)
#pragma once

#include <string_view>

// The tolerances, relaxation, flow and gravity constants and the absolute
// scales a fluid-loop routine reads: RELXCA (with thermal nodes, nt >= 1),
// FRLXCA and RELXMA (with fluid nodes), DAMPT, MINFLO, MINDP, GRAVX, GRAVY,
// GRAVZ, TABS, PABS, STEFAN, then DTPMAX when `dtpmax` and RLCOUR when
// `rlcour`. An undefined one (the marker in its first word, whatever the
// other holds) is not tested and is taken as it stands: the routine
// computes with the bits the model gave. A defined one that is not a
// finite number is refused: the three the routine requires (RELXCA, FRLXCA,
// RELXMA) with the shared refusal of a required constant
// (require_finite_constants), the others with "<routine>: Control constant
// <name> is not a finite number@<name> = NaN; see User Manual description
// of <routine> for a list of control constants" (sol_refuse_not_finite).
// `lower` writes the names in lower case, as FGENFI's texts do. True when
// all pass.
bool fl_require_finite_controls(std::string_view routine, int code, int nt, int nf, bool dtpmax, bool rlcour,
                                bool lower = false);
