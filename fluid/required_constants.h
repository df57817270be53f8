// The control constants that a fluid-loop solution routine refuses before
// it takes work space when they are defined and not finite numbers: the
// times its clock steps by and the other constants it reads.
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
// of <routine> for a list of control constants". `lower` writes the names
// in lower case, as FGENFI's texts do. True when all pass.
bool fl_require_finite_controls(std::string_view routine, int code, int nt, int nf, bool dtpmax, bool rlcour,
                                bool lower = false);

// The times the clock of a fluid-loop routine steps by, TIMEO, TIMEND,
// DTMIN and DTMAX, when undefined (the marker in the first word), are
// written in the one form of the undefined value with 0 in its other word,
// a tiny number, whatever that word held: a non-number there would never
// let the clock advance or reach TIMEND, and the tiny number is what the
// routines always took for an undefined time. Called first, before the
// routine compares TIMEO with TIMEND.
void fl_settle_undefined_times();

// The times TIMEO, TIMEND, OUTINT, DTMIN, DTMAX and, when `dtimei`, DTIMEI,
// each when defined, are finite numbers. The first that is not is refused
// with `code`: DTIMEI, which FLTNTS and FLTMTS require, with the shared
// refusal of a required constant; the others, which no routine requires
// (FGENFI not DTIMEI either), with "<routine>: Control constant <name> is
// not a finite number@...", as fl_require_finite_controls. `lower` as
// there. True when all pass.
bool fl_require_finite_times(std::string_view routine, int code, bool dtimei, bool lower = false);
