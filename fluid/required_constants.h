// The control constants besides the times that a fluid-loop solution
// routine refuses before it takes work space when they are not finite
// numbers. (The times, TIMEO, TIMEND, DTIMEI, OUTINT, DTMIN and DTMAX, every
// transient routine refuses alike: sol_require_finite_times of
// solution/frame.h.)
#pragma once

#include <string_view>

// The tolerances, relaxation, flow and gravity constants and the absolute
// scales a fluid-loop routine reads: RELXCA (with thermal nodes, nt >= 1),
// FRLXCA and RELXMA (with fluid nodes), DAMPT, MINFLO, MINDP, GRAVX, GRAVY,
// GRAVZ, TABS, PABS, STEFAN, then DTPMAX when `dtpmax` and RLCOUR when
// `rlcour`. An undefined one is taken as it stands (written in the form
// with 0 in its second word, which reads as a tiny number, whatever that
// word held). A defined one that is not a finite number is refused: the
// three the routine requires (RELXCA, FRLXCA, RELXMA) with the shared
// refusal of a required constant (require_finite_constants), the others with "<routine>: Control constant <name> is not a finite
// number@<name> = NaN; see User Manual description of <routine> for a list
// of control constants". `lower` writes the names in lower case, as
// FGENFI's texts do. True when all pass.
bool fl_require_finite_controls(std::string_view routine, int code, int nt, int nf, bool dtpmax, bool rlcour,
                                bool lower = false);
