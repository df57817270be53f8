"""Specific heats that agree with the saturated enthalpies.

The library takes a subcooled liquid's enthalpy (and a vapour's whose
specific heat is a table of T alone) as the saturated enthalpy at the
pressure plus the integral of the specific heat from the saturation
temperature: h(P, T) = hs(P) - integral of cp from T to Ts(P). Its slope in
pressure at a fixed temperature is then dhs/dP - cp(Ts) dTs/dP at every
temperature, and thermodynamics wants v (1 - T beta) = v - T (dv/dT)_P
there. A liquid throttled from P1 to P2 comes out at the temperature
thermodynamics gives only where

    cp(Ts) = dhs/dTs - v (1 - T beta) dPs/dTs

along the saturation line. This module gives that specific heat from the
saturation-enthalpy table's curve, the library's vapour-pressure equation
and the library's density off saturation (the compressed-liquid forms of
the refrigerants and ammonia, the vapour equation of state), with
v (1 - T beta) taken at a representative temperature: a refrigerant
liquid's halfway between the table's first temperature and saturation (the
model's slope in pressure is one for every temperature, where
thermodynamics' falls as the liquid warms; halfway splits the difference),
a vapour's 5 K above saturation. Ammonia's liquid moves it from halfway to
saturation as its saturation temperature rises from 50 C (20 bar, the
loops' pressures) to 70 C along a smooth step (AT_SATURATION): where beta
grows towards the critical point, halfway leaves the saturated liquid's
specific heat 2 % below iapws at 70 C and 8 % at 100 C, and at saturation
it is iapws's within 0.7 %; ammonia's large specific heat keeps a liquid
throttled at those pressures within 0.2 K of thermodynamics all the same.
"""

import math

import saturation_density
import saturation_enthalpy
import sources

# The compressed-liquid correlation's constants of the library, per
# refrigerant: critical pressure (Pa), acentric factor, critical
# temperature (K). R502 has none: its liquid density is the saturated one.
COMPRESSED_LIQUID = {
    "R11": (4.415e6, 0.1871, 471.19),
    "R12": (4.125e6, 0.1699, 384.95),
    "R21": (5.178e6, 0.2102, 451.55),
    "R22": (4.98e6, 0.2215, 369.3),
    "R114": (3.257e6, 0.2582, 418.9),
}


def compressed_liquid(omega, pk, pc, psk, tk, tc, vs):
    """Density (kg/m3) of the library's compressed-liquid correlation."""
    if tk >= tc:
        return 1.0 / vs
    tau = (1.0 - tk / tc) ** 0.333333333333333
    e = math.exp(4.79594 + 0.250047 * omega + 1.14188 * omega * omega)
    beta = tau * (((e * tau - 135.1102) * tau + 62.45326) * tau - 9.070217) - 1.0
    ct = 0.0861488 + 0.0344483 * omega
    return 1.0 / (vs * (1.0 - ct * math.log((pk + beta * pc) / (psk + beta * pc))))


def liquid_density(substance, pk, tk):
    """The library's liquid density (kg/m3) at absolute pressure and
    temperature: the saturated liquid's at tk corrected for pk - Psat(tk)
    (ammonia through its compressibility, here iapws's)."""
    ps = sources.psat_equation(substance, tk)
    if substance == "ammonia":
        rho_s = sources.saturated("ammonia", "liquid", "rho", tk)
        return (1.0 + (pk - ps) * sources.ammonia_liquid_compressibility(tk) * 1e-5) * rho_s
    rho_s = saturation_density.liquid_density(substance)(tk)
    if substance not in COMPRESSED_LIQUID:
        return rho_s
    pc, omega, tc = COMPRESSED_LIQUID[substance]
    return compressed_liquid(omega, pk, pc, ps, tk, tc, 1.0 / rho_s)


def density(substance, side, pk, tk):
    if side == "liquid":
        return liquid_density(substance, pk, tk)
    return sources.eos_vapour_density(substance, pk, tk)


def isothermal_slope(substance, side, pk, tk, dt=0.05):
    """(dh/dP)_T = v (1 - T beta) = v - T (dv/dT)_P (m3/kg, J/(kg Pa)) of
    the library's density, by a central difference in temperature."""
    v = lambda t: 1.0 / density(substance, side, pk, t)
    return v(tk) - tk * (v(tk + dt) - v(tk - dt)) / (2.0 * dt)


VAPOUR_SUPERHEAT = 5.0  # K


# The liquids whose v (1 - T beta) moves from halfway to saturation, and the
# saturation temperatures (K) between which it does (see the module's text).
AT_SATURATION = {"ammonia": (323.15, 343.15)}


def representative_temperature(substance, side, t_first, ts):
    if side == "vapour":
        return ts + VAPOUR_SUPERHEAT
    halfway = 0.5 * (t_first + ts)
    if substance not in AT_SATURATION:
        return halfway
    lo, hi = AT_SATURATION[substance]
    u = min(max((ts - lo) / (hi - lo), 0.0), 1.0)
    return halfway + (ts - halfway) * u * u * (3.0 - 2.0 * u)


def enthalpy_table(substance, side):
    return next(t for t in saturation_enthalpy.tables() if t.substance == substance and t.side == side)


class ImpliedHeat:
    """cp(T) on the saturation line that the saturated enthalpies imply
    (see the module's text), for T from the saturation temperature of the
    enthalpy table's first pressure up; t_first is the specific-heat
    table's first temperature, curves the enthalpy stage's curves by table
    name."""

    def __init__(self, substance, side, t_first, curves):
        self.substance, self.side, self.t_first = substance, side, t_first
        table = enthalpy_table(substance, side)
        self.curve = curves[table.name]
        self.p_first = table.ranges[0]["lower"]
        self.t_lowest = sources.tsat_equation(substance, self.p_first)

    def __call__(self, tk, dt=0.01):
        psat = lambda t: sources.psat_equation(self.substance, t)
        dhs = (self.curve(psat(tk + dt)) - self.curve(psat(tk - dt))) / (2.0 * dt)
        ps = psat(tk)
        w = isothermal_slope(self.substance, self.side, ps,
                             representative_temperature(self.substance, self.side, self.t_first, tk))
        return dhs - w * sources.dpsat_dt(self.substance, tk)
