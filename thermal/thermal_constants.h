// Numeric constants of the thermal network solution.
//
// A constant is the double the routines compare or multiply with. Where the
// value is exact in single precision (1.0E10, 1.0E9, 100, 50, 10, 0.75) the
// single-precision literal widened to double and the double are the same
// number. The modal routine works with single-precision literals widened to
// double: its constants are written as the widened float, and differ from
// the double of the same decimal value (0.95f widened is 0.949999988079071).
// (The magnitude below which a single-precision test takes a value for zero
// is the solvers' one, kSingleTiny of modeldata/entity_codes.h; SMINRL of
// the same header is the double test with kThZero's value.)
#pragma once

#include <limits>

// ---- Zero tests and overflow -------------------------------------------------
// Magnitude below which a capacitance, a conductance or radiative sum, a heat
// source, a rise between two iterates or any other difference counts as zero
// (double).
inline constexpr double kThZero = 1.0e-37;
// A node temperature above this (or not a number) ends the run. The modal
// routine compares with the single-precision 1.0E10 widened: the same number.
inline constexpr double kThMaxTemperature = 1.0e10;
static_assert(kThMaxTemperature == static_cast<double>(1.0e10f));
// Correction (or, in the first pass of the forward-backward routine, the
// temperature) given to a solved node without capacitance that has a heat
// source but no conductor: far above kThMaxTemperature, so the run ends
// (double; the modal routine's own is kThModalNoConductorJump).
inline constexpr double kThNoConductorJump = 1.0e20;
// Start of the running minimum CSGMIN of C / G (SRLMAX's value, double).
inline constexpr double kThCsgminStart = 1.0e38;
// Time constant C / G of a solved node without conductance: it is never an
// arithmetic node of the Crank-Nicolson step and never its smallest time
// constant (double).
inline constexpr double kThNoConductanceTau = 1.0e38;

// ---- Steady-state iteration ------------------------------------------------
// Largest change of a node's temperature in one pass.
inline constexpr double kThSteadyCap = 50.0;
// The change criterion is multiplied by this when a pass meets it but the
// energy balance does not.
inline constexpr double kThCriterionShrink = 0.75;
// Relative size of a Cholesky pivot against its assembled diagonal below
// which the row is singular (double).
inline constexpr double kThPivotRatio = 1e-8;
// Capped extrapolation (the steady-state passes and the Crank-Nicolson and
// forward-backward ones): a node moves by at most this multiple of its last
// change, and Aitken's value is taken only while it lies within that.
inline constexpr double kThExtrapolationFactor = 10.0;

// ---- Transient step control (double) ----------------------------------------
// (The margin of a step at DTMIN and the step cut from DTPMAX are the fluid
// routines' too: kSolStepAtMinimum and kSolStepCut of
// solution/solution_constants.h.)
// The step proposed from DTROCA is this factor x DTIMEU x the square root of
// DTROCA over DTROCC (Crank-Nicolson).
inline constexpr double kThRateStepCut = 0.9;
// A DTPMAX or DTROCA (Crank-Nicolson) or DTCONV (cyclic run) of this size or
// more switches its test off.
inline constexpr double kThInactiveLimit = 1.0e10;
// The step an inactive criterion proposes; a proposal this large or more
// gives DTIMEI (Crank-Nicolson).
inline constexpr double kThNoStepProposal = 1.0e10;
// The forward-backward routine follows DTPMAX only below this bound, and
// takes DTIMEI above it.
inline constexpr double kThFwbkDtpmaxBound = 1.0e9;
// Newton passes of a Crank-Nicolson step stop early when their correction is
// within this multiple of RELXCA while DTROCA is exceeded (the step is going
// to be shortened).
inline constexpr double kThRateExitFactor = 10.0;
// The balance of the nodes without capacitance within a pass of SLGRDJ's
// point corrector ends when a sweep moves none by more than this share of
// RELXCA.
inline constexpr double kThSteadyNodeShare = 0.01;
// A solved node whose capacitance is negligible within the step: its time
// constant (capacitance over the sum of its conductances, radiation
// linearised) is at most this share of the step (in SLGRDJ's corrector, its
// capacitance term alpha C at most this share of its conductances). The
// implicit routines hold it in its balance as a node without capacitance:
// integrated, it only repeats or swings about what its neighbours do.
inline constexpr double kThNegligibleTauShare = 1.0e-3;
// Share of the stability limit CSGMIN that the explicit step takes.
inline constexpr double kThStabilityShare = 0.95;
// RELXCA of an explicit run without NLOOP: no change below the temperature
// limit counts as unconverged.
inline constexpr double kThUnsetRelxca = 1.0e10;
// The inner Newton iteration of a node without capacitance (forward-backward)
// goes on while its correction exceeds this multiple of RELXCA.
inline constexpr double kThInnerNewtonFactor = 100.0;
// A condition counted in this share of the steps or more is frequent: the end
// warning says "in more than 10% of time steps" (double, so that 10 of 100
// steps count as frequent).
inline constexpr double kThFrequentShare = 0.1;

// ---- Modal routine: single-precision values widened -------------------------
// The modal routine's kSolStepAtMinimum, kSolStepCut, kThStabilityShare and
// kThNoConductorJump.
inline constexpr double kThModalMinStepMargin = static_cast<double>(1.0001f);
inline constexpr double kThModalStepCut = static_cast<double>(0.95f);
inline constexpr double kThModalStabilityShare = static_cast<double>(0.95f);
inline constexpr double kThModalNoConductorJump = static_cast<double>(1.0e20f);
// Frequent share of its RELXCA warning (its DTPMAX warning takes the double
// kThFrequentShare).
inline constexpr double kThModalRelxcaShare = static_cast<double>(0.1f);

// ---- Gear and SLGRDJ (double) ---------------------------------------------
// Largest factor by which one order and step choice may enlarge the step when
// it chooses order 1..6 (index 0 unused).
inline constexpr double kThGearGrowth[7] = {0.0, 10.0, 2.6, 1.9, 1.5, 1.2, 1.05};
// A step whose error is within this multiple of RELXCA is accepted.
inline constexpr double kThGearErrorFactor = 10.0;
// A step whose corrector stopped unconverged is retried with its length times
// this factor x RELXCA / RELXCC.
inline constexpr double kThGearRetryFactor = 0.9;
// The order and step choice keeps the step unless it changes by more than this
// fraction (or the factor stopped at its growth limit).
inline constexpr double kThGearMinChange = 0.1;
// A time within this fraction of the last accepted step from TIMEND or from
// an output time counts as reaching it.
inline constexpr double kThGearEndFraction = 1.0e-4;
// A change of the status or activity letters seen within a step is located
// to DTMIN, or to this share of the step when DTMIN is smaller.
inline constexpr double kThGearSwitchShare = 1.0e-9;
// The search for a switch tries the instant one resolution after a probe
// that did not show the change (a switch at a round time found at once) at
// most this many times in vain before it only halves, and beyond them
// after a probe at a time with no digit below this share of the step (a
// time a statement names).
inline constexpr int kThGearSwitchConfirms = 2;
inline constexpr double kThGearSwitchNamed = 1.0e-3;
// Largest increment of the "previous pass" before the first pass of the
// SLGRDJ corrector: only a larger increment stops the first pass for growth.
inline constexpr double kThGrdjFirstIncrement = 1.0e11;

// ---- Cyclic solution -------------------------------------------------------
// Start of the per-cycle largest temperature and rate changes (a maximum still
// there passes its test).
inline constexpr double kThCycleMaxStart = -1.0e10;
// Rate of change of a fluid node without heat capacity (double).
inline constexpr double kThNoCapacityRate = 1.0e20;
// Passes of the cycle loop before its guard stops it.
inline constexpr long long kThCyclePassLimit = 2000000000LL;

// ---- Eigen-decomposition of the modal routine -------------------------------
// Relative tolerance of the negligible-subdiagonal test, and the number of QR
// steps allowed per order of the matrix.
inline constexpr double kEigenTau = std::numeric_limits<double>::epsilon();
inline constexpr int kEigenSweepsPerOrder = 30;
