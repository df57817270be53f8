// The temperature change of a throttling process worked out from a fluid's
// own density and specific heat, as thermodynamics demands of them:
// along constant enthalpy
//
//   dT/dP = -v (1 - T beta) / cp,   beta = (1/v) (dv/dT)_P,
//
// with v = 1 / XRHO(P, T, X), beta from a central difference of XRHO at
// constant pressure and cp = XCP(P, T, X), integrated in pressure by
// fourth-order Runge-Kutta steps. Setting it against XTEMP(P2, XENTH(P1, T))
// checks that a fluid's enthalpy agrees with its equation of state.
//
// P and T are relative, as the property functions take them (absolute =
// P + PABS, T + TABS); only the factor T of T beta is taken absolute. X
// selects the phase (0 liquid, 1 vapour); node 0 gives messages no context.
#pragma once

#include "core/control_constants.h"
#include "properties/properties.h"

namespace prop_test {

struct JouleThomson {
  int ifluid = 0;
  double x = 0.0;    // quality: 0 liquid, 1 vapour
  double dt = 0.05;  // K, half the span of the difference for beta
  int steps = 40;    // Runge-Kutta steps from P1 to P2

  // dT/dP (K/Pa) at constant enthalpy at (p, t).
  double slope(double p, double t) const {
    const double rho = XRHO(p, t, x, ifluid, 0);
    const double v_up = 1.0 / XRHO(p, t + dt, x, ifluid, 0);
    const double v_down = 1.0 / XRHO(p, t - dt, x, ifluid, 0);
    const double beta = rho * (v_up - v_down) / (2.0 * dt);
    const double cp = XCP(p, t, x, ifluid, 0);
    return -(1.0 - (t + GLOR.TABS) * beta) / (rho * cp);
  }

  // The temperature change (K) from (p1, t1) down or up to p2 at constant
  // enthalpy.
  double change(double p1, double t1, double p2) const {
    const double h = (p2 - p1) / steps;
    double p = p1, t = t1;
    for (int i = 0; i < steps; ++i) {
      const double k1 = slope(p, t);
      const double k2 = slope(p + 0.5 * h, t + 0.5 * h * k1);
      const double k3 = slope(p + 0.5 * h, t + 0.5 * h * k2);
      const double k4 = slope(p + h, t + h * k3);
      t += h * (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0;
      p = p1 + (i + 1) * h;
    }
    return t - t1;
  }
};

}  // namespace prop_test
