"""The last stage of the generator: the tables of one substance must agree
with each other as the library reads them, and the generator stops where
they do not. Below the near-critical temperature (Tc - 25 K):

- the specific heat against the saturated enthalpies: the integral of the
  table's cp between the saturation temperatures of neighbouring pressures
  of PRESSURES against hs(Pb) - hs(Pa) - the integral of v (1 - T beta) dP
  (implied_heat), for every table built from the enthalpies;
- Clausius-Clapeyron: the latent heat of the two saturation-enthalpy tables
  against T (v_vapour - v_liquid) dPs/dT at CLAPEYRON_POINTS pressures;
- a liquid throttled from 20 to 10 bar and from 5 to 1 bar, every kelvin of
  its specific-heat table up to 2 K below the lower pressure's saturation
  temperature: the library's temperature change (the enthalpy at the first
  pressure read back at the second) against the thermodynamic integral of
  -v (1 - T beta)/cp dP.

The tables are read as the library reads them: the specific heat by
straight lines between its points, the enthalpies by the parabola through
three neighbouring points, all in single precision; the saturation
temperature is the library's equation (its tables are its inverse).
"""

import math

import common
import implied_heat
import saturation_density
import saturation_enthalpy
import sources
import temperature_tables

PRESSURES = (1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6, 2e6, 4e6, 6e6)  # Pa
VAPOUR_FROM = 1e5  # Pa: a vapour's specific heat is checked from here

# Largest relative difference of the cp integral, per side.
INTEGRAL_LIMIT = {"liquid": 0.005, "vapour": 0.01}

CLAPEYRON_POINTS = 41
CLAPEYRON_FROM = 1e4  # Pa
# Largest relative difference of the latent heat, and why a substance has
# more than the first.
CLAPEYRON_LIMIT = {
    "R21": (0.02, "the given vapour enthalpy at 5.2 MPa lies above the falling equation of state: from the "
                  "vapour's maximum near 2.4 MPa the table falls to it along a smooth step"),
    "R22": (0.02, "the given vapour enthalpy at 4.9 MPa lies above the falling Martin-Hou form: from the "
                  "vapour's maximum near 2.3 MPa the table falls to it along a smooth step"),
}
CLAPEYRON_DEFAULT = 0.005

THROTTLES = ((20e5, 10e5), (5e5, 1e5))  # Pa
THROTTLE_LIMIT = 0.5  # K
THROTTLE_BELOW = 2.0  # K below Ts(P2)
THROTTLE_STEPS = 4


def _f32s(values):
    return [[common.f32(v) for v in vs] for vs in values]


class HeatReading:
    """A temperature table as the library reads it, with its exact integral."""

    def __init__(self, table, values):
        self.t = table
        self.points = _f32s(values)

    def _piece(self, tk):
        t = self.t
        if tk <= t.t1:
            k = min(max(int((tk - t.t0) / t.step1), 0), t.n1 - 2)
            return t.t0 + k * t.step1, t.step1, self.points[0][k], self.points[0][k + 1]
        k = min(max(int((tk - t.t1) / t.step2), 0), t.n2 - 2)
        return t.t1 + k * t.step2, t.step2, self.points[1][k], self.points[1][k + 1]

    def __call__(self, tk):
        if tk < self.t.t0:
            return self.points[0][0]
        if tk >= self.t.t2:
            return self.points[1][-1]
        x0, h, a, b = self._piece(tk)
        return a + (b - a) * (tk - x0) / h

    def integral(self, ta, tb):
        """The integral of the reading from ta to tb (exact: the straight
        lines are split at every point and at the ends)."""
        if tb < ta:
            return -self.integral(tb, ta)
        t = self.t
        cuts = sorted({ta, tb} | {x for xs in t.grid for x in xs if ta < x < tb})
        return sum(0.5 * (self(a) + self(b)) * (b - a) for a, b in zip(cuts, cuts[1:]))


class EnthalpyReading:
    """A saturation-enthalpy table as the library reads it."""

    def __init__(self, table, values):
        self.t = table
        self.points = _f32s(values)

    def __call__(self, p):
        for r, pts in zip(self.t.ranges, self.points):
            if p <= r["upper"] or r is self.t.ranges[-1]:
                return common.quadratic_reading(r["lower"], r["upper"], r["origin"], r["step"], pts, p)


def _log_space(a, b, n):
    return [math.exp(math.log(a) + (math.log(b) - math.log(a)) * k / (n - 1)) for k in range(n)]


def _slope_integral(substance, side, t_first, pa, pb, n=16):
    """The integral of v (1 - T beta) dP from pa to pb at the representative
    temperatures (Simpson's rule in ln P)."""
    xs = _log_space(pa, pb, 2 * n + 1)
    f = [implied_heat.isothermal_slope(substance, side, p, implied_heat.representative_temperature(
        side, t_first, sources.tsat_equation(substance, p))) * p for p in xs]
    d = (math.log(pb) - math.log(pa)) / (2 * n)
    return d / 3.0 * sum(f[k] * (1 if k in (0, 2 * n) else (4 if k % 2 else 2)) for k in range(2 * n + 1))


def integral_check(args):
    """[(pa, pb, table's integral, implied, relative difference)]."""
    name, cp_values, eth_values = args
    table = _temperature_table(name)
    eth = implied_heat.enthalpy_table(table.substance, table.side)
    cp = HeatReading(table, cp_values)
    hs = EnthalpyReading(eth, eth_values)
    t_nc = min(sources.near_critical_temperature(table.substance), table.t2)
    lowest = max(eth.ranges[0]["lower"], VAPOUR_FROM if table.side == "vapour" else 0.0)
    ps = [p for p in PRESSURES
          if p >= lowest and table.t0 <= sources.tsat_equation(table.substance, p) <= t_nc]
    out = []
    for pa, pb in zip(ps, ps[1:]):
        ta, tb = (sources.tsat_equation(table.substance, p) for p in (pa, pb))
        got = cp.integral(ta, tb)
        want = hs(pb) - hs(pa) - _slope_integral(table.substance, table.side, table.t0, pa, pb)
        out.append((pa, pb, got, want, got / want - 1.0))
    return out


def _saturated_volumes(substance, p, tk):
    if substance in ("water", "ammonia"):
        return (1.0 / sources.saturated(substance, "vapour", "rho", tk),
                1.0 / sources.saturated(substance, "liquid", "rho", tk))
    return (1.0 / sources.eos_vapour_density(substance, p, tk),
            1.0 / saturation_density.liquid_density(substance)(tk))


def clapeyron_check(args):
    """[(p, latent heat of the tables, Clapeyron's, relative difference)]."""
    substance, liq_name, liq_values, vap_name, vap_values = args
    by_name = {t.name: t for t in saturation_enthalpy.tables()}
    hl = EnthalpyReading(by_name[liq_name], liq_values)
    hv = EnthalpyReading(by_name[vap_name], vap_values)
    top = sources.near_critical_pressure(substance)
    out = []
    for p in _log_space(CLAPEYRON_FROM, top, CLAPEYRON_POINTS):
        tk = sources.tsat_equation(substance, p)
        vv, vl = _saturated_volumes(substance, p, tk)
        want = tk * (vv - vl) * sources.dpsat_dt(substance, tk)
        got = hv(p) - hl(p)
        out.append((p, got, want, got / want - 1.0))
    return out


def _library_throttle(cp, hs, substance, tk, p1, p2):
    """XTEMP(p2, XENTH(p1, tk)) - tk of the liquid, with the exact integral."""
    ts1, ts2 = (sources.tsat_equation(substance, p) for p in (p1, p2))
    h1 = hs(p1) - cp.integral(tk, ts1)
    need = hs(p2) - h1  # the integral of cp from T2 to Ts2
    lo, hi = tk - 50.0, ts2
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        if cp.integral(mid, ts2) > need:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi) - tk


def _thermodynamic_throttle(cp, substance, tk, p1, p2):
    """The integral of dT/dP = -v (1 - T beta)/cp from p1 to p2 (midpoint
    steps; the temperature moves by a kelvin or less)."""
    slope = lambda p, t: -implied_heat.isothermal_slope(substance, "liquid", p, t) / cp(t)
    t, dp = tk, (p2 - p1) / THROTTLE_STEPS
    for k in range(THROTTLE_STEPS):
        p = p1 + k * dp
        t_mid = t + 0.5 * dp * slope(p, t)
        t += dp * slope(p + 0.5 * dp, t_mid)
    return t - tk


def throttle_check(args):
    """{(p1, p2): [(T, library, thermodynamics)]} of a liquid."""
    name, cp_values, eth_values = args
    table = _temperature_table(name)
    eth = implied_heat.enthalpy_table(table.substance, "liquid")
    cp = HeatReading(table, cp_values)
    hs = EnthalpyReading(eth, eth_values)
    out = {}
    for p1, p2 in THROTTLES:
        top = sources.tsat_equation(table.substance, p2) - THROTTLE_BELOW
        ts = [math.ceil(table.t0) + k for k in range(int(top - math.ceil(table.t0)) + 1)]
        out[(p1, p2)] = [(tk, _library_throttle(cp, hs, table.substance, tk, p1, p2),
                          _thermodynamic_throttle(cp, table.substance, tk, p1, p2)) for tk in ts]
    return out


def _temperature_table(name):
    return next(temperature_tables.Table(r) for r in temperature_tables.TABLES if r[0] == name)


def check(cp_built, eth_built):
    """Runs the three checks, raises on a figure beyond its limit, returns
    the README's section."""
    cp_tables = [_temperature_table(n) for n in temperature_tables.FROM_ENTHALPY]
    eth_of = lambda t: implied_heat.enthalpy_table(t.substance, t.side).name
    integrals = dict(zip(temperature_tables.FROM_ENTHALPY, common.parallel_map(
        integral_check, [(t.name, cp_built[t.name], eth_built[eth_of(t)]) for t in cp_tables])))
    liquids = [t for t in cp_tables if t.side == "liquid"]
    throttles = dict(zip((t.name for t in liquids), common.parallel_map(
        throttle_check, [(t.name, cp_built[t.name], eth_built[eth_of(t)]) for t in liquids])))
    pairs = []
    for sub in ("water", "ammonia", "R11", "R12", "R21", "R22", "R114", "R502"):
        liq = implied_heat.enthalpy_table(sub, "liquid").name
        vap = implied_heat.enthalpy_table(sub, "vapour").name
        pairs.append((sub, liq, eth_built[liq], vap, eth_built[vap]))
    clapeyron = dict(zip((p[0] for p in pairs), common.parallel_map(clapeyron_check, pairs)))

    failures = []
    for t in cp_tables:
        worst = max(abs(r[4]) for r in integrals[t.name])
        if worst > INTEGRAL_LIMIT[t.side]:
            failures.append("%s: the specific heat departs from the saturated enthalpies by %.2f %%"
                            % (t.name, 100.0 * worst))
    for sub, rows in clapeyron.items():
        worst = max(abs(r[3]) for r in rows)
        if worst > CLAPEYRON_LIMIT.get(sub, (CLAPEYRON_DEFAULT,))[0]:
            failures.append("%s: the latent heat departs from Clapeyron's by %.2f %%" % (sub, 100.0 * worst))
    for name, pairs_ in throttles.items():
        for (p1, p2), rows in pairs_.items():
            worst = max(abs(a - b) for _, a, b in rows)
            if worst > THROTTLE_LIMIT:
                failures.append("%s: a liquid throttled from %g to %g bar departs from thermodynamics by %.2f K"
                                % (name, p1 / 1e5, p2 / 1e5, worst))
    if failures:
        raise ValueError("the tables disagree with each other:\n  " + "\n  ".join(failures))
    return report(cp_tables, integrals, throttles, clapeyron)


def _pct(x):
    return "%+.2f %%" % (100.0 * x)


def report(cp_tables, integrals, throttles, clapeyron):
    rows = ["| substance | specific heat against the saturated enthalpies, liquid; vapour (limit 0.5 %; 1 %) "
            "| liquid throttled 20 → 10 bar; 5 → 1 bar, largest difference (limit 0.5 K) "
            "| latent heat against Clapeyron, largest difference (limit) |",
            "|---|---|---|---|"]
    for sub in ("water", "ammonia", "R11", "R12", "R21", "R22", "R114", "R502"):
        heat = []
        for t in cp_tables:
            if t.substance == sub:
                worst = max(integrals[t.name], key=lambda r: abs(r[4]))
                heat.append("%s %s %s" % (t.name, t.side, _pct(worst[4])))
        thr = "-"
        for t in cp_tables:
            if t.substance == sub and t.name in throttles:
                thr = " ; ".join("%+.2f K" % max((a - b for _, a, b in rows), key=abs)
                                 for rows in throttles[t.name].values())
        limit = CLAPEYRON_LIMIT.get(sub, (CLAPEYRON_DEFAULT, None))
        cl = max(clapeyron[sub], key=lambda r: abs(r[3]))
        cl_text = "%s at %.0f Pa (%.1f %%%s)" % (_pct(cl[3]), cl[0], 100.0 * limit[0],
                                                ": " + limit[1] if limit[1] else "")
        rows.append("| %s | %s | %s | %s |" % (sub, "; ".join(heat) if heat else "-", thr, cl_text))
    return "\n".join(rows)
