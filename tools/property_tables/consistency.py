"""The last stage of the generator: the tables of one substance must agree
with each other as the library reads them, and the generator stops where
they do not.

Below the near-critical temperature (Tc - 25 K):
- the specific heat against the saturated enthalpies: the integral of the
  table's cp between the saturation temperatures of neighbouring pressures
  of PRESSURES against hs(Pb) - hs(Pa) - the integral of v (1 - T beta) dP
  (implied_heat), for every table built from the enthalpies;
- a liquid throttled from 20 to 10 bar and from 5 to 1 bar, every kelvin of
  its specific-heat table up to 2 K below the lower pressure's saturation
  temperature: the library's temperature change (the enthalpy at the first
  pressure read back at the second) against the thermodynamic integral of
  -v (1 - T beta)/cp dP.

To each table's last point:
- Clausius-Clapeyron: the latent heat of the two saturation-enthalpy tables
  against T (v_vapour - v_liquid) dPs/dT, with the library's saturated
  densities and vapour-pressure equation, at CLAPEYRON_POINTS pressures from
  0.1 bar to the last point (or the end of a density table, or 1 K below
  the vapour-pressure equation's critical temperature, where that comes
  first); within its limit below the near-critical band where given values
  are met (saturation_enthalpy.band_start), listed in it;
- water and ammonia against iapws: each specific-heat table at its grid
  points, and each saturation-enthalpy table on the substance's scale,
  within the limits the tables met before their specific heats were built
  from the enthalpies, outside the reach of the given values, and listed
  within it;
- every given value of a temperature table read back at its temperature,
  the double nearest the given decimal, within READ_BACK of itself.

The tables are read as the library reads them: the specific heat by
straight lines between its points, the enthalpies by the parabola through
three neighbouring points, the densities as their tables say, all in single
precision, and the grid ends of the temperature tables in single precision;
the saturation temperature is the library's equation (its tables are its
inverse).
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
# Largest relative difference of the latent heat below the near-critical
# band, and why a substance has more than the first.
CLAPEYRON_LIMIT = {
    "water": (0.015, "water's saturated enthalpies are iapws's with an anchor correction linear in pressure "
                     "within each range, as before the specific heats were built from the enthalpies; with the "
                     "library's saturated densities the latent heat departs most at 11 MPa, the end of the "
                     "vapour density table"),
}
CLAPEYRON_DEFAULT = 0.005

THROTTLES = ((20e5, 10e5), (5e5, 1e5))  # Pa
THROTTLE_LIMIT = 0.5  # K
THROTTLE_BELOW = 2.0  # K below Ts(P2)
THROTTLE_STEPS = 4


class _Reading:
    """A table's points as the library holds them (single precision)."""

    def __init__(self, table, values):
        self.t = table
        self.points = common.f32s(values)


class HeatReading(_Reading):
    """A temperature table as the library reads it (common.temperature_reading),
    with its exact integral."""

    def __call__(self, tk):
        return common.temperature_reading(self.t.f32_ends, self.t.f32_steps, self.points, tk)

    def integral(self, ta, tb):
        """The integral of the reading from ta to tb (exact: the straight
        lines are split at every point and at the ends)."""
        if tb < ta:
            return -self.integral(tb, ta)
        t = self.t
        knots = [t.f32_ends[0] + k * t.f32_steps[0] for k in range(t.n1 - 1)]
        knots += [t.f32_ends[1] + k * t.f32_steps[1] for k in range(t.n2 - 1)] + [t.f32_ends[2]]
        cuts = sorted({ta, tb} | {x for x in knots if ta < x < tb})
        return sum(0.5 * (self(a) + self(b)) * (b - a) for a, b in zip(cuts, cuts[1:]))


class _RangesReading(_Reading):
    """A table of consecutive ranges: below the first the first point, at or
    beyond the last's upper end the last point, else read(range, points, x)
    in the first range whose upper end exceeds x."""

    def __call__(self, x):
        if x < self.lower(self.t.ranges[0]):
            return self.points[0][0]
        for r, pts in zip(self.t.ranges, self.points):
            if x < self.upper(r):
                return self.read(r, pts, x)
        return self.points[-1][-1]


class EnthalpyReading(_RangesReading):
    """A saturation-enthalpy table as the library reads it."""

    lower, upper = staticmethod(lambda r: r["lower"]), staticmethod(lambda r: r["upper"])

    def read(self, r, pts, p):
        return common.quadratic_reading(r["lower"], r["upper"], r["origin"], r["step"], pts, p)


class DensityReading(_RangesReading):
    """A saturated-density table as the library reads it."""

    lower, upper = staticmethod(lambda r: r["x0"]), staticmethod(lambda r: r["x1"])

    def read(self, r, pts, x):
        return common.density_reading(r["x0"], r["x1"], r["step"], pts, x, self.t.linear)


def _log_space(a, b, n):
    return [math.exp(math.log(a) + (math.log(b) - math.log(a)) * k / (n - 1)) for k in range(n)]


def _slope_integral(substance, side, t_first, pa, pb, n=16):
    """The integral of v (1 - T beta) dP from pa to pb at the representative
    temperatures (Simpson's rule in ln P)."""
    xs = _log_space(pa, pb, 2 * n + 1)
    f = [implied_heat.isothermal_slope(substance, side, p, implied_heat.representative_temperature(
        substance, side, t_first, sources.tsat_equation(substance, p))) * p for p in xs]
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


# The temperature (K) where each substance's vapour-pressure equation
# reaches its critical pressure: the Clapeyron check ends 1 K below it.
EQUATION_TC = dict({"water": 647.25, "ammonia": 405.4},
                   **{sub: row[0] for sub, row in sources.REFRIGERANT_PSAT.items()})


def _density_name(enthalpy_name):
    return "PRHO" + enthalpy_name[4:]


def near_critical_start(substance):
    """The lower of the pressures where the two saturation-enthalpy tables
    of the substance begin to bend to their near-critical given values."""
    starts = []
    for side in ("liquid", "vapour"):
        table = implied_heat.enthalpy_table(substance, side)
        pnc = sources.near_critical_pressure(substance)
        high = [p for p, _ in table.anchor_points if p >= pnc]
        starts.append(saturation_enthalpy.band_start(substance, high) if high else table.ranges[-1]["upper"])
    return min(starts)


def clapeyron_check(args):
    """[(p, latent heat of the tables, Clapeyron's, relative difference)]
    from CLAPEYRON_FROM to the last point, with the library's saturated
    densities (by temperature or by pressure, as their tables are) and
    vapour-pressure equation."""
    substance, liq_name, liq_values, vap_name, vap_values, densities = args
    by_name = {t.name: t for t in saturation_enthalpy.tables()}
    rho_tables = {t.name: t for t in saturation_density.tables()}
    hl = EnthalpyReading(by_name[liq_name], liq_values)
    hv = EnthalpyReading(by_name[vap_name], vap_values)
    rho = {side: (rho_tables[_density_name(n)].arg, DensityReading(rho_tables[_density_name(n)],
                                                                      densities[_density_name(n)]))
           for side, n in (("liquid", liq_name), ("vapour", vap_name))}
    # To the last point of the enthalpy tables, inside the density tables'
    # ranges (beyond them the library reads their end values).
    ends = [by_name[liq_name].ranges[-1]["upper"], by_name[vap_name].ranges[-1]["upper"],
            sources.psat_equation(substance, EQUATION_TC[substance] - 1.0)]
    for arg, reading in rho.values():
        end = reading.t.ranges[-1]["x1"]
        ends.append(sources.psat_equation(substance, end) if arg == "T" else end)
    top = min(ends) * (1.0 - 1e-9)
    out = []
    for p in _log_space(CLAPEYRON_FROM, top, CLAPEYRON_POINTS):
        tk = sources.tsat_equation(substance, p)
        vl, vv = (1.0 / reading(tk if arg == "T" else p) for arg, reading in (rho["liquid"], rho["vapour"]))
        want = tk * (vv - vl) * sources.dpsat_dt(substance, tk)
        got = hv(p) - hl(p)
        out.append((p, got, want, got / want - 1.0))
    return out


# ------------------------------------------------ water and ammonia: iapws

# Largest relative difference of each specific-heat table of water and
# ammonia from iapws outside the given values' reach: for the tables of
# iapws times an anchor factor linear in T (every range of them is within
# the given values' reach), what they meet; for ammonia's liquid, built from
# the saturated enthalpies, 1 %.
REFERENCE_CP_LIMIT = {"PCP01": 0.005, "PCP02": 0.02, "PCP15": 0.01, "PCP16": 0.02}
# Where a table's figure is held to its limit only from a temperature (K)
# on, and why.
REFERENCE_CP_FROM = {
    "PCP15": (220.0, "below it the saturated liquid's enthalpy bends onto its given value at 10 kPa "
                     "(saturation at 201.9 K), and the specific heat built from its slope is up to 1.8 % "
                     "above iapws"),
}
# Largest difference (J/kg) of each saturation-enthalpy table from iapws on
# the substance's scale below the near-critical band.
REFERENCE_ENTHALPY_LIMIT = {"PETH01": 1500.0, "PETH02": 4500.0, "PETH15": 2000.0, "PETH16": 2500.0}
REFERENCE_POINTS = 61


def reference_cp_check(args):
    """[(T, the table's cp, iapws's, relative difference, inside the given
    values' reach)] at every grid point of a water or ammonia specific-heat
    table (from iapws's lowest temperature on)."""
    name, values, bands = args
    table = _temperature_table(name)
    cp = HeatReading(table, values)
    reach = [span for _, _, span in bands] if bands is not None else [(table.t0, table.t2)]
    out = []
    for xs in table.grid:
        for tk in xs:
            if tk < sources.IAPWS_TMIN[table.substance]:
                continue
            want = sources.saturated(table.substance, table.side, "cp", tk)
            got = cp(min(tk, table.f32_ends[2] - 1e-9))
            within = any(lo <= tk <= hi for lo, hi in reach) or tk < REFERENCE_CP_FROM.get(name, (0.0,))[0]
            out.append((tk, got, want, got / want - 1.0, within))
    return out


def reference_enthalpy_check(args):
    """[(p, the table's enthalpy, iapws's on the substance's scale,
    difference, inside the near-critical band)] of a water or ammonia
    saturation-enthalpy table, log-spaced to its last point."""
    name, values, offset = args
    table = next(t for t in saturation_enthalpy.tables() if t.name == name)
    hs = EnthalpyReading(table, values)
    start = near_critical_start(table.substance)
    out = []
    for p in _log_space(table.ranges[0]["lower"], table.ranges[-1]["upper"] * (1.0 - 1e-9), REFERENCE_POINTS):
        want = sources.at_pressure(table.substance, p)[table.side]["h"] + offset
        got = hs(p)
        out.append((p, got, want, got - want, p >= start))
    return out


# ------------------------------------------------------ given values

READ_BACK = 1e-6  # relative


def read_back_check(heats):
    """[(table, T, given value, reading at the double nearest T)] of every
    given value of every temperature table."""
    out = []
    for row in temperature_tables.TABLES:
        table = temperature_tables.Table(row)
        cp = HeatReading(table, heats[table.name])
        for tk, given in zip(table.ends, table.anchors):
            out.append((table.name, tk, given, cp(tk)))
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


SUBSTANCES = ("water", "ammonia", "R11", "R12", "R21", "R22", "R114", "R502")

# The readings of some tables as this module makes them, for the library's
# test that its own readings give the same (tests/properties/
# table_reading_test.cpp): the temperature tables built from the saturated
# enthalpies and water's liquid specific heat, the saturation enthalpies of
# R21 (steps in double precision) and of ammonia's vapour (a range whose
# points begin below its lower end), and three saturated densities (by
# temperature, by pressure, by straight lines).
READINGS = "tests/data/table_readings/generator_readings.txt"
READING_TABLES = {"T": temperature_tables.FROM_ENTHALPY + ("PCP01",), "P": ("PETH07", "PETH08", "PETH16"),
                  "D": ("PRHO08", "PRHO11", "PRHO16")}
READINGS_PER_TABLE = 40


def _spread(lo, hi):
    """Arguments across [lo, hi] and a little beyond: evenly, off any grid."""
    span = hi - lo
    return [lo - 0.01 * span + 1.02 * span * (k + 0.37) / READINGS_PER_TABLE for k in range(READINGS_PER_TABLE)]


def readings(heats, eth_built, densities):
    """The text of READINGS: lines "kind table argument value", the argument
    and the value as Python's shortest round-trip decimals."""
    lines = ["# " + common.GENERATED_NOTE,
             "# Table readings of tools/property_tables/consistency.py: kind (T temperature table, P",
             "# saturation enthalpy, D saturated density), table, argument (K or Pa), value."]
    for name in READING_TABLES["T"]:
        t = _temperature_table(name)
        cp = HeatReading(t, heats[name])
        xs = _spread(t.t0, t.t2) + list(t.ends) + [t.t1 - 1e-6, t.t0 - 0.5]
        lines += ["T %s %r %r" % (name, x, cp(x)) for x in xs]
    by_name = {t.name: t for t in saturation_enthalpy.tables()}
    for name in READING_TABLES["P"]:
        t = by_name[name]
        hs = EnthalpyReading(t, eth_built[name])
        xs = _spread(t.ranges[0]["lower"], t.ranges[-1]["upper"])
        xs += [r["upper"] for r in t.ranges] + [r["upper"] - 0.5 * r["step"] for r in t.ranges]
        xs += [r["lower"] + 0.25 * r["step"] for r in t.ranges]
        lines += ["P %s %r %r" % (name, x, hs(x)) for x in xs]
    rho_tables = {t.name: t for t in saturation_density.tables()}
    for name in READING_TABLES["D"]:
        t = rho_tables[name]
        rho = DensityReading(t, densities[name])
        xs = _spread(t.ranges[0]["x0"], t.ranges[-1]["x1"]) + [r["x1"] - 0.3 * r["step"] for r in t.ranges]
        lines += ["D %s %r %r" % (name, x, rho(x)) for x in xs]
    return "\n".join(lines) + "\n"



def check(heats, enthalpies, densities):
    """Runs the checks on the temperature tables (heats: {name: (values,
    info)}), the saturation-enthalpy tables (enthalpies: {name: (values,
    curve, info)}) and the saturated densities ({name: values}); raises on a
    figure beyond its limit; returns the README's sections and {file: text}
    of the readings (READINGS)."""
    cp_built = {name: values for name, (values, _) in heats.items()}
    eth_built = {name: values for name, (values, _, _) in enthalpies.items()}
    cp_tables = [_temperature_table(n) for n in temperature_tables.FROM_ENTHALPY]
    eth_of = lambda t: implied_heat.enthalpy_table(t.substance, t.side).name
    integrals = dict(zip(temperature_tables.FROM_ENTHALPY, common.parallel_map(
        integral_check, [(t.name, cp_built[t.name], eth_built[eth_of(t)]) for t in cp_tables])))
    liquids = [t for t in cp_tables if t.side == "liquid"]
    throttles = dict(zip((t.name for t in liquids), common.parallel_map(
        throttle_check, [(t.name, cp_built[t.name], eth_built[eth_of(t)]) for t in liquids])))
    pairs = []
    for sub in SUBSTANCES:
        liq = implied_heat.enthalpy_table(sub, "liquid").name
        vap = implied_heat.enthalpy_table(sub, "vapour").name
        pairs.append((sub, liq, eth_built[liq], vap, eth_built[vap], densities))
    clapeyron = dict(zip((p[0] for p in pairs), common.parallel_map(clapeyron_check, pairs)))
    starts = {sub: near_critical_start(sub) for sub in SUBSTANCES}
    ref_cp_names = sorted(REFERENCE_CP_LIMIT)
    ref_cp = dict(zip(ref_cp_names, common.parallel_map(reference_cp_check, [
        (n, cp_built[n], heats[n][1].get("bands")) for n in ref_cp_names])))
    ref_h_names = sorted(REFERENCE_ENTHALPY_LIMIT)
    ref_h = dict(zip(ref_h_names, common.parallel_map(reference_enthalpy_check, [
        (n, eth_built[n], enthalpies[n][2]["offset"]) for n in ref_h_names])))
    read_back = read_back_check(cp_built)

    failures = []
    for t in cp_tables:
        worst = max(abs(r[4]) for r in integrals[t.name])
        if worst > INTEGRAL_LIMIT[t.side]:
            failures.append("%s: the specific heat departs from the saturated enthalpies by %.2f %%"
                            % (t.name, 100.0 * worst))
    for sub, rows in clapeyron.items():
        worst = max(abs(r[3]) for r in rows if r[0] < starts[sub])
        if worst > CLAPEYRON_LIMIT.get(sub, (CLAPEYRON_DEFAULT,))[0]:
            failures.append("%s: the latent heat departs from Clapeyron's by %.2f %%" % (sub, 100.0 * worst))
    for name, pairs_ in throttles.items():
        for (p1, p2), rows in pairs_.items():
            worst = max(abs(a - b) for _, a, b in rows)
            if worst > THROTTLE_LIMIT:
                failures.append("%s: a liquid throttled from %g to %g bar departs from thermodynamics by %.2f K"
                                % (name, p1 / 1e5, p2 / 1e5, worst))
    for name, rows in ref_cp.items():
        outside = [abs(r[3]) for r in rows if not r[4]]
        if outside and max(outside) > REFERENCE_CP_LIMIT[name]:
            failures.append("%s: the specific heat departs from iapws by %.2f %%" % (name, 100.0 * max(outside)))
    for name, rows in ref_h.items():
        worst = max(abs(r[3]) for r in rows if not r[4])
        if worst > REFERENCE_ENTHALPY_LIMIT[name]:
            failures.append("%s: the saturated enthalpy departs from iapws by %.0f J/kg" % (name, worst))
    for name, tk, given, got in read_back:
        if abs(got / given - 1.0) > READ_BACK:
            failures.append("%s: the given value %r at %g K reads back as %r" % (name, given, tk, got))
    if failures:
        raise ValueError("the tables disagree with each other:\n  " + "\n  ".join(failures))
    return ({"consistency": report(cp_tables, integrals, throttles, clapeyron, starts),
             "consistency-references": reference_report(ref_cp, ref_h, read_back)},
            {READINGS: readings(cp_built, eth_built, densities)})


def _pct(x):
    return "%+.2f %%" % (100.0 * x)


def _worst(rows, key):
    return max(rows, key=lambda r: abs(key(r))) if rows else None


def report(cp_tables, integrals, throttles, clapeyron, starts):
    rows = ["| substance | specific heat against the saturated enthalpies, liquid; vapour (limit 0.5 %; 1 %) "
            "| liquid throttled 20 → 10 bar; 5 → 1 bar, largest difference (limit 0.5 K) "
            "| latent heat against Clapeyron, largest difference (limit) "
            "| the same near the critical point, to the last point |",
            "|---|---|---|---|---|"]
    for sub in SUBSTANCES:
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
        below = _worst([r for r in clapeyron[sub] if r[0] < starts[sub]], lambda r: r[3])
        band = _worst([r for r in clapeyron[sub] if r[0] >= starts[sub]], lambda r: r[3])
        cl_text = "%s at %.0f Pa (%.1f %%%s)" % (_pct(below[3]), below[0], 100.0 * limit[0],
                                                ": " + limit[1] if limit[1] else "")
        band_text = ("%s at %.0f Pa, from %.0f Pa" % (_pct(band[3]), band[0], starts[sub])) if band else "-"
        rows.append("| %s | %s | %s | %s | %s |" % (sub, "; ".join(heat) if heat else "-", thr, cl_text, band_text))
    return "\n".join(rows)


def reference_report(ref_cp, ref_h, read_back):
    rows = ["| table | against iapws, largest difference outside the given values' reach (limit) "
            "| within it |",
            "|---|---|---|"]
    for name, rows_ in sorted(ref_cp.items()):
        outside = _worst([r for r in rows_ if not r[4]], lambda r: r[3])
        inside = _worst([r for r in rows_ if r[4]], lambda r: r[3])
        rows.append("| %s | %s | %s |" % (
            name, ("%s at %.2f K (%.1f %%)" % (_pct(outside[3]), outside[0], 100.0 * REFERENCE_CP_LIMIT[name]))
            if outside else "-", ("%s at %.2f K" % (_pct(inside[3]), inside[0])) if inside else "-"))
    for name, rows_ in sorted(ref_h.items()):
        outside = _worst([r for r in rows_ if not r[4]], lambda r: r[3])
        inside = _worst([r for r in rows_ if r[4]], lambda r: r[3])
        rows.append("| %s | %+.0f J/kg at %.0f Pa (%.0f J/kg) | %s |" % (
            name, outside[3], outside[0], REFERENCE_ENTHALPY_LIMIT[name],
            ("%+.0f J/kg at %.0f Pa" % (inside[3], inside[0])) if inside else "-"))
    worst = max(read_back, key=lambda r: abs(r[3] / r[2] - 1.0))
    rows += ["", "Every given value of the temperature tables reads back at its temperature within %.1e of "
             "itself (limit %.0e; %s at %g K)." % (abs(worst[3] / worst[2] - 1.0), READ_BACK, worst[0], worst[1])]
    return "\n".join(rows)
