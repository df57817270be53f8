// Simpson's rule with successive halving, the quadrature of INTCP for a
// specific heat that is not a table (properties/off_saturation.cpp): the
// estimates of the levels from the trapezoid d (c1 + c2) / 2 over one
// interval on, each level halving the intervals and evaluating the
// integrand at their midpoints.
#pragma once

#include <cmath>

#include "properties/library_constants.h"

// The integral over d = t2 - t1 of the integrand whose values at the ends
// are c1 and c2. f.sum(t, step, n) gives the sum of its n values at t,
// t + step, ... (t advanced by step after each, added in this order from
// zero); evaluations grows by the values it takes.
//
// kFirstAgreement: the first level whose estimate agrees with the level
// before within the relative tolerance ends the integral (the first
// level's estimate is compared with zero, so that it ends only where it is
// exactly zero). For a smooth integrand (a closed form) two levels that
// agree are close to the integral.
//
// kConfirmed: two levels whose estimates agree end the integral only when
// the agreement is one of two in a row: with the level before (the first
// level's estimate against the trapezoid) or, failing that, with the next
// one. Two coarse levels of an integrand with kinks can agree by chance
// while both are far off the integral; three in a row that agree are no
// chance. Where a first agreement is confirmed by the next level, its
// estimate is the result, the one a single agreement gives.
//
// Either way a straight-line integrand gives its integral at the second
// level after five evaluations, and the tenth level's estimate is the
// result when none has settled.
enum class SimpsonStop { kFirstAgreement, kConfirmed };

template <class Integrand>
double prop_simpson_halving(const Integrand& f, double t1, double d, double c1, double c2, int& evaluations,
                            SimpsonStop stop = SimpsonStop::kConfirmed) {
  using prop_const::kIntegralLevels;
  using prop_const::kIntegralTolerance;
  const bool confirmed = stop == SimpsonStop::kConfirmed;
  double s = d * 0.5 * (c1 + c2);  // trapezoid
  double q = confirmed ? s : 0.0;  // the estimate of the level before
  bool agreed = false;             // q agreed with the estimate before it
  bool unconfirmed = false;        // q agreed, the estimate before it did not
  // n is a power of two: 1 / n is exact, and d / n is d (1 / n) bit for bit
  // (the same number, rounded once), taken without a division.
  int n = 1;
  double inv_n = 1.0;
  for (int level = 1;; ++level) {
    // The n midpoints of the present intervals, each one interval on.
    const double step = d * inv_n;
    const double sum = f.sum(t1 + step / 2, step, n);
    evaluations += n;
    const double s1 = (sum * d * inv_n + s) * 0.5;
    const double q1 = (4.0 * s1 - s) * (1.0 / 3.0);
    const bool agrees = std::fabs(q) * kIntegralTolerance >= std::fabs(q1 - q);
    if (!confirmed && (agrees || level == kIntegralLevels)) return q1;
    if (unconfirmed && agrees) return q;
    if ((level > 1 && agrees && agreed) || level == kIntegralLevels) return q1;
    unconfirmed = level > 1 && agrees;
    agreed = agrees;
    n *= 2;
    inv_n *= 0.5;
    s = s1;
    q = q1;
  }
}
