"""Saturation enthalpies (PETHnn): the specific enthalpy of the saturated
liquid (odd nn) and vapour (even nn) over absolute pressure, in two, four or
six ranges with a uniform step each, read by quadratic interpolation through
three neighbouring points (the reading of the saturation temperatures).

The tables' enthalpy scale has a zero of its own per substance, which the
values at the range ends (the anchors) fix. Sources, in order:
- water and ammonia: python3-iapws saturated enthalpies moved onto that
  scale by one constant per substance (the median of anchor - iapws over the
  anchors of both sides); water then takes the anchor correction, a term
  linear in pressure within each range that makes both ends of the range
  equal their anchors (added, not multiplied: an enthalpy's zero is
  arbitrary);
- the refrigerant vapours: the Martin-Hou equation of the vapour specific
  heat integrated to the enthalpy (sources.martin_hou_vapour_enthalpy); R21,
  which has no Martin-Hou constants, the library's vapour equation of state
  with an ideal-gas heat capacity fitted to its anchors (EosEnthalpy); moved
  onto the scale by the median over the vapour anchors;
- the refrigerant liquids: the vapour's closed form minus the latent heat
  of Clapeyron's equation, T (v_vapour - v_liquid) dPsat/dT, with the library's
  vapour-pressure equation and the sources of the saturated densities.
The refrigerants' closed forms and ammonia's iapws curves are bent onto
their anchors by a correction in ln P that is level over the loops'
pressures and bends near the critical point only (anchor_bend): the liquid
specific heats are built from these curves (implied_heat), and a vapour's
throttling follows their slope. build() is the generator's enthalpy stage;
generate() writes what it built. A bare curve through the few anchors would
depart from a real saturated enthalpy by tens of kJ/kg (see the README).
"""

import math

import common
import saturation_density
import sources

# name, substance, side, ranges: (lower end, upper end, origin, step, points,
# value at the origin, value at the upper end), pressures in Pa, values in
# J/kg, as the data give them.
TABLES = [
    ("PETH01", "water", "liquid", [
        ("610", "20810", "610", "200", 102, "746.8", "255029.4"),
        ("20810", "110810", "20810", "900", 101, "255029.4", "429689.6"),
        ("110810", "2090810", "110810", "20000", 100, "429689.6", "919153.8"),
        ("2090810", "20090810", "2090810", "200000", 91, "919153.8", "1833800.4")]),
    ("PETH02", "water", "vapour", [
        ("610", "20810", "610", "200", 102, "2503786", "2609773"),
        ("20810", "110810", "20810", "900", 101, "2609773", "2681181"),
        ("110810", "2090810", "110810", "20000", 100, "2681181", "2798401"),
        ("2090810", "20090810", "2090810", "200000", 91, "2798401", "2402141.5")]),
    ("PETH03", "R11", "liquid", [
        ("610", "9710", "610", "100", 92, "-24833.2", "9176"),
        ("9710", "199710", "9710", "1900", 101, "9176", "72741.1"),
        ("199710", "983710", "199710", "8000", 99, "72741.1", "131326"),
        ("983710", "4183710", "983710", "32000", 101, "131326", "239503.7")]),
    ("PETH04", "R11", "vapour", [
        ("610", "150610", "610", "1500", 101, "188636.6", "240668"),
        ("150610", "4209610", "150610", "41000", 100, "240668", "279611.6")]),
    ("PETH05", "R12", "liquid", [
        ("610", "46588", "610", "474", 98, "-57576.7", "-5833.2"),
        ("46588", "69908", "46588", "220", 107, "-5833.2", "1584.5"),
        ("69908", "491308", "69908", "4300", 99, "1584.5", "49882"),
        ("491308", "4091308", "491308", "36000", 101, "49882", "168810")]),
    ("PETH06", "R12", "vapour", [
        ("610", "150610", "610", "1500", 101, "139086", "178705.9"),
        ("150610", "4045610", "150610", "41000", 96, "178705.9", "193913.5")]),
    ("PETH07", "R21", "liquid", [
        ("610", "20000", "610", "193.9", 101, "-36233.7", "12983.2"),
        ("20000", "200000", "20000", "1800", 101, "12983.2", "68585.6"),
        ("200000", "1000000", "200000", "8000", 101, "68585.6", "135879.6"),
        ("1000000", "5200000", "1000000", "42000", 101, "135879.6", "224353.2")]),
    ("PETH08", "R21", "vapour", [
        ("610", "100000", "610", "993.9", 101, "248732.8", "290824"),
        ("100000", "1000000", "100000", "9000", 101, "290824", "326018.7"),
        ("1000000", "2000000", "1000000", "10000", 101, "326018.7", "334356.9"),
        ("2000000", "5200000", "2000000", "32000", 101, "334356.9", "334554.5")]),
    ("PETH09", "R22", "liquid", [
        ("610", "147610", "610", "1500", 99, "-68476.4", "16343.9"),
        ("147610", "4899610", "147610", "48000", 100, "16343.9", "226854.4")]),
    ("PETH10", "R22", "vapour", [
        ("610", "150610", "610", "1500", 101, "200671.9", "245132.4"),
        ("150610", "4900610", "150610", "50000", 96, "245132.4", "259511.2")]),
    ("PETH11", "R114", "liquid", [
        ("610", "37240", "610", "370", 100, "-34665.5", "17621.4"),
        ("37240", "150240", "37240", "1130", 101, "17621.4", "50240.4"),
        ("150240", "1190645", "150240", "9545", 110, "50240.4", "132844"),
        ("1190645", "3190645", "1190645", "20000", 101, "132844", "206225")]),
    ("PETH12", "R114", "vapour", [
        ("610", "150610", "610", "1500", 101, "124599.4", "182671.3"),
        ("150610", "3188610", "150610", "31000", 99, "182671.3", "233736.1")]),
    ("PETH13", "R502", "liquid", [
        ("610", "9710", "610", "100", 92, "-59987.5", "-38451.8"),
        ("9710", "199710", "9710", "1900", 101, "-38451.8", "10384.8"),
        ("199710", "983710", "199710", "8000", 99, "10384.8", "63957.4"),
        ("983710", "3983710", "983710", "30000", 101, "63957.4", "159439.5")]),
    ("PETH14", "R502", "vapour", [
        ("610", "150610", "610", "1500", 101, "132011.5", "172103.9"),
        ("150610", "4070610", "150610", "40000", 99, "172103.9", "180154")]),
    ("PETH15", "ammonia", "liquid", [
        ("10000", "490000", "10000", "5000", 97, "-435268.9", "-101176.1"),
        ("490000", "900000", "490000", "5000", 83, "-101176.1", "-16877"),
        ("900000", "1300000", "900000", "4000", 101, "-16877", "41824.4"),
        ("1300000", "3300000", "1300000", "20000", 101, "41824.4", "227280.4"),
        ("3300000", "8400000", "3300000", "50000", 103, "227280.4", "485827.1"),
        ("8400000", "11000000", "8400000", "50000", 53, "485827.1", "449505.9")]),
    ("PETH16", "ammonia", "vapour", [
        ("10000", "598000", "10000", "6000", 99, "1036835.5", "1152691.5"),
        ("598000", "3328000", "598000", "30000", 92, "1152691.5", "1166813.2"),
        ("3328000", "8400000", "3300000", "50000", 103, "1167081.2", "1026618.5"),
        ("8400000", "11000000", "8400000", "50000", 53, "1026618.5", "655644.7")]),
]

REFERENCES = ("water", "ammonia")


class Table:
    def __init__(self, row):
        self.name, self.substance, self.side, rows = row
        self.reference_substance = self.substance in REFERENCES
        self.ranges = []
        for lower, upper, origin, step, n, first, last in rows:
            lo, up, org, h = float(lower), float(upper), float(origin), float(step)
            if abs(org + (n - 1) * h - up) > 1e-6 * up or org > lo:
                raise ValueError("%s: range %s to %s does not hold %d points" % (self.name, lower, upper, n))
            grid = [org + k * h for k in range(n - 1)] + [up]
            self.ranges.append({"text": (lower, upper, origin, step), "lower": lo, "upper": up, "origin": org,
                                "step": h, "n": n, "grid": grid,
                                "first": common.f32(first), "last": common.f32(last)})
        for a, b in zip(self.ranges, self.ranges[1:]):
            if a["text"][1] != b["text"][0]:
                raise ValueError("%s: neighbouring ranges do not meet" % self.name)
            if b["origin"] == b["lower"] and a["last"] != b["first"]:
                raise ValueError("%s: neighbouring ranges do not share their end" % self.name)
        self.grid = [r["grid"] for r in self.ranges]
        # The anchors as (pressure, value): the first and last point of each range.
        self.ends = [(r["origin"], r["first"], r["upper"], r["last"]) for r in self.ranges]
        self.anchor_points = sorted({(x, y) for xa, ya, xb, yb in self.ends for x, y in ((xa, ya), (xb, yb))})


def tables():
    return [Table(row) for row in TABLES]


# ---------------------------------------------------------------- sources

def _iapws(args):
    substance, p = args
    return sources.at_pressure(substance, p)


def _martin_hou(args):
    """The Martin-Hou vapour enthalpy, None where the equation has no vapour
    root (close below the critical point)."""
    try:
        return sources.martin_hou_vapour_enthalpy(*args)
    except sources.NoVapourRoot:
        return None


class EosEnthalpy:
    """The saturated-vapour enthalpy of the library's vapour equation of
    state with the ideal-gas heat capacity cp0 = a + b T, at the saturation
    temperature of the vapour-pressure equation (None where the equation has
    no vapour root): a T + b T^2/2 + the departure from the ideal gas."""

    def __init__(self, a, b):
        self.a, self.b = a, b

    def __call__(self, args):
        substance, p = args
        tk = sources.tsat_equation(substance, p)
        try:
            return self.a * tk + 0.5 * self.b * tk * tk + sources.eos_vapour_departure(substance, p, tk)
        except sources.NoVapourRoot:
            return None


def _eos_enthalpy_fitted(table):
    """EosEnthalpy for a vapour without Martin-Hou constants (R21), with its
    cp0 = a + b T fitted by least squares to the anchors below the
    near-critical pressure (a, b and a constant of the scale)."""
    pnc = sources.near_critical_pressure(table.substance)
    rows, rhs = [], []
    for p, y in table.anchor_points:
        if p < pnc:
            tk = sources.tsat_equation(table.substance, p)
            rows.append((1.0, tk, 0.5 * tk * tk))
            rhs.append(y - sources.eos_vapour_departure(table.substance, p, tk))
    normal = [[sum(r[i] * r[j] for r in rows) for j in range(3)] for i in range(3)]
    right = [sum(r[i] * y for r, y in zip(rows, rhs)) for i in range(3)]
    _, a, b = common._solve3(normal, right)
    return EosEnthalpy(a, b)


def _latent(args):
    """Clapeyron's latent heat (J/kg) of a refrigerant at absolute pressure p:
    T (v_vapour - v_liquid) dPsat/dT at the saturation temperature of the
    library's vapour-pressure equation, the vapour volume from the library's
    equation of state and the liquid volume from the saturated-liquid density
    curve. None where the equation of state has no vapour root, and beyond
    the end of the liquid density table (R21's enthalpy tables reach past it
    and past the critical temperature, where the curve falls steeply)."""
    substance, p = args
    tk = sources.tsat_equation(substance, p)
    if tk > saturation_density.liquid_density_end(substance):
        return None
    try:
        rho_v = sources.eos_vapour_density(substance, p, tk)
    except sources.NoVapourRoot:
        return None
    rho_l = saturation_density.liquid_density(substance)(tk)
    return tk * (1.0 / rho_v - 1.0 / rho_l) * sources.dpsat_dt(substance, tk)


def check_arguments(table):
    return [[r["origin"] + (k + 0.5) * r["step"] for k in common.check_points(r["n"])
             if r["origin"] + (k + 0.5) * r["step"] >= r["lower"]] for r in table.ranges]


def all_pressures(ts):
    out = set()
    for t in ts:
        out |= {x for g in t.grid for x in g} | {x for c in check_arguments(t) for x in c}
    return sorted(out)


def interpolation_error(table, values, curve):
    """Largest |table reading - curve| (J/kg) per range, at the checked
    midpoints, with the points in single precision."""
    out = []
    for r, vs, xs in zip(table.ranges, values, check_arguments(table)):
        pts = [common.f32(v) for v in vs]
        out.append(max(abs(common.quadratic_reading(r["lower"], r["upper"], r["origin"], r["step"], pts, x)
                           - curve(x)) for x in xs))
    return out


def curve_in_log_pressure(points):
    """The smooth curve in ln P through (pressure, value) points: the
    monotone piecewise-cubic Hermite curve (common.pchip)."""
    s = common.pchip([math.log(p) for p, _ in points], [v for _, v in points])
    return lambda p: s(math.log(p))


def continued(table, form):
    """The closed form `form` (None where undefined) at every pressure of the
    table: close below the critical point the vapour equations can lose
    their vapour root at the saturation temperature of the vapour-pressure
    equation, and the form has no value there. Above the last grid point
    where it is defined the form is continued by the parabola in ln P
    through its values at the last three such grid points. Returns the
    function and that last pressure (None when the form is defined
    everywhere)."""
    grid = sorted({p for g in table.grid for p in g})
    undefined = [p for p in all_pressures([table]) if form(p) is None]
    if not undefined:
        return form, None
    defined = [p for p in grid if form(p) is not None]
    last = defined[-1]
    if len(defined) < 3 or any(p < last for p in undefined):
        raise ValueError("%s: the closed form is undefined inside the table" % table.name)
    xs = [math.log(p) for p in defined[-3:]]
    ys = [form(p) for p in defined[-3:]]

    def parabola(p):
        x = math.log(p)
        return sum(y * math.prod((x - xk) / (xj - xk) for k, xk in enumerate(xs) if k != j)
                   for j, (xj, y) in enumerate(zip(xs, ys)))
    return (lambda p: form(p) if p <= last else parabola(p)), last


# ------------------------------------------------------------------ build

def corrected_curve(table, shape, offsets):
    """shape plus the linear anchor correction of the range that holds p (the
    last range's beyond the table, where a liquid table reaches further than
    its vapour table)."""
    def curve(p):
        for r, (da, db) in zip(table.ranges, offsets):
            if p <= r["upper"] or r is table.ranges[-1]:
                return shape(p) + da + (db - da) * (p - r["origin"]) / (r["upper"] - r["origin"])
    return curve


def build_reference(table, states, offset):
    """Water or ammonia: iapws moved by the substance's offset, with the
    linear anchor correction."""
    shape = lambda p: states[p][table.side]["h"] + offset
    values, offsets = common.range_offset_correction(table.grid, shape, table.ends)
    curve = corrected_curve(table, shape, offsets)
    info = {"source": "iapws", "offset": offset, "corrections": offsets, "curve_kind": "linear correction",
            "departure": max(abs(v - shape(p)) for g, vs in zip(table.grid, values) for p, v in zip(g, vs))}
    return values, curve, info


# A near-critical anchor's miss is met within this many kelvins below its
# saturation temperature (or from the near-critical temperature on, where
# that lies closer): the table keeps its form's shape up to there.
NEAR_CRITICAL_BAND = 10.0  # K


def band_start(substance, high):
    """The pressure where the bend towards the near-critical anchors
    (pressures high, ascending) begins: NEAR_CRITICAL_BAND below the first
    one's saturation temperature, not below the near-critical pressure."""
    pnc = sources.near_critical_pressure(substance)
    t_first = sources.tsat_equation(substance, high[0])
    return max(pnc, sources.psat_equation(substance, t_first - NEAR_CRITICAL_BAND))


def anchor_bend(substance, misses, near_critical=True):
    """The correction that takes a closed form onto its anchors, from its
    misses [(pressure, anchor - form)]. Below the substance's near-critical
    pressure (sources.near_critical_pressure): a monotone curve in ln P
    through the misses there, level at the last of them and held from it on,
    so that over the loops' range of pressures the table keeps the form's
    slope, which the specific heat built from the liquid's table and the
    vapour's throttling follow. Near the critical point: a monotone curve in
    ln P from that level (level at its start, band_start) through the misses
    of the near-critical anchors, so that such a miss, often of tens of
    kJ/kg a kelvin or two below the critical point, is met near its anchor
    only (near_critical False leaves them out: the level is held on)."""
    pnc = sources.near_critical_pressure(substance)
    low = sorted((p, m) for p, m in misses if p < pnc)
    high = sorted((p, m) for p, m in misses if p >= pnc) if near_critical else []
    if not low:
        raise ValueError("%s: no anchor below the near-critical pressure" % substance)
    x_last, m_last = math.log(low[-1][0]), low[-1][1]
    below = (common.pchip([math.log(p) for p, _ in low], [m for _, m in low], last_slope=0.0)
             if len(low) > 1 else (lambda x: m_last))
    start = band_start(substance, [p for p, _ in high]) if high else None
    above = (common.pchip([math.log(start)] + [math.log(p) for p, _ in high], [m_last] + [m for _, m in high],
                          first_slope=0.0) if high else None)

    def bend(p):
        x = math.log(p)
        if above is not None and p >= start:
            return above(x)
        return below(x) if x < x_last else m_last
    return bend


def smooth_step(t):
    """0 at t <= 0, 1 at t >= 1, level at both ends."""
    t = min(max(t, 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


# The vapour tables that keep a second turn of their form near the critical
# point, and why.
FORM_TURNS = {
    "PETH08": "the library's equation of state of R21 turns up again from a minimum near 4.0 MPa, and the "
              "given value at 5.2 MPa lies 80 J/kg below it; a table levelled at that value from the "
              "maximum would lie up to 2.3 kJ/kg above the equation of state and its latent heat up to 2 % "
              "above Clapeyron's",
}

# Where a vapour table levels off at a near-critical anchor above its form
# (fall_to_last_anchor), the form's fall turns level over this much
# enthalpy.
LEVEL_OFF = 2000.0  # J/kg


def fall_to_last_anchor(table, curve, form_curve):
    """A saturated vapour's enthalpy rises to one maximum and falls from it.
    Where a near-critical anchor lies above the falling form (R21's given
    value at 5.2 MPa, R22's at 4.9 MPa), the bent curve would turn twice;
    then from the curve's maximum on the table follows its form bent onto
    the anchors below the near-critical band (form_curve) until that falls
    to the last anchor's value and levels off there, over LEVEL_OFF of
    enthalpy: the anchor is met where the form would fall below it, and the
    table keeps the form's fall above that. Returns (the curve, the pressure
    where it levels off), or None where the bent curve turns once."""
    lo, hi = math.log(table.anchor_points[0][0]), math.log(table.anchor_points[-1][0])
    ps = [math.exp(lo + (hi - lo) * k / 2000.0) for k in range(2001)]
    ys = [curve(p) for p in ps]
    turns = common.turning_points(ys)
    if len(turns) < 2 or table.name in FORM_TURNS:
        return None
    p_max, h_max = ps[turns[0]], ys[turns[0]]
    p_last, h_last = table.anchor_points[-1]
    if any(p_max < p < p_last for p, _ in table.anchor_points) or not h_last < h_max:
        raise ValueError("%s: the saturated-vapour enthalpy cannot fall from its maximum to its last anchor"
                         % table.name)
    if abs(form_curve(p_max) - h_max) > 1e-6 * abs(h_max) or form_curve(p_last) > h_last - LEVEL_OFF:
        raise ValueError("%s: the form does not fall below the last anchor" % table.name)

    def level_off(x):
        """x above the last anchor's value: x itself far above it, 0 from
        LEVEL_OFF below, the quartic between (continuous to the curvature
        where it meets x)."""
        u = x / LEVEL_OFF
        if u >= 1.0:
            return x
        if u <= -1.0:
            return 0.0
        return LEVEL_OFF * (u + 1.0) ** 3 * (3.0 - u) / 16.0

    def levelled(p):
        if p <= p_max:
            return curve(p)
        return h_last + level_off(form_curve(p) - h_last)
    p_level = next(p for p in ps if p > p_max and form_curve(p) < h_last + LEVEL_OFF)
    return levelled, p_level


def on_demand(known, compute):
    """The function p -> known[p], computing (and keeping) a value not known
    yet: the closed forms are worked out in parallel at the tables' own
    pressures, and on demand wherever the specific heats and the checks
    read them."""
    def f(p):
        if p not in known:
            known[p] = compute(p)
        return known[p]
    return f


def build_closed(table, closed, offset):
    """A refrigerant or ammonia table from its closed form (the form itself
    None where undefined, see continued): the form bent onto the anchors
    (anchor_bend), a vapour falling from its maximum to a near-critical
    anchor above the form (fall_to_last_anchor). Returns the values, the
    table's curve and the report."""
    form, last = continued(table, closed)
    shape = lambda p: form(p) + offset
    misses = [(p, y - shape(p)) for p, y in table.anchor_points]
    plain = [[shape(p) for p in g] for g in table.grid]
    own = interpolation_error(table, plain, shape)
    bend = anchor_bend(table.substance, misses)
    curve = lambda p: shape(p) + bend(p)
    kind = "form bent onto the anchors"
    if table.side == "vapour":
        low_bend = anchor_bend(table.substance, misses, near_critical=False)
        levelled = fall_to_last_anchor(table, curve, lambda p: shape(p) + low_bend(p))
        if levelled is not None:
            curve, p_level = levelled
            kind += ", levelling off at the last anchor from %.0f Pa" % p_level
    info = {"offset": offset, "misses": misses, "form_interpolation": own, "continued_above": last,
            "curve_kind": kind, "departure": max(abs(curve(p) - shape(p)) for g in table.grid for p in g)}
    values = [[curve(p) for p in g] for g in table.grid]
    values = [[r["first"]] + vs[1:-1] + [r["last"]] for r, vs in zip(table.ranges, values)]
    return values, curve, info


def check(table, values):
    for vs in values:
        if not all(math.isfinite(v) for v in vs):
            raise ValueError("%s: a value is not finite" % table.name)
    for r, vs in zip(table.ranges, values):
        if common.f32(vs[0]) != r["first"] or common.f32(vs[-1]) != r["last"]:
            raise ValueError("%s: an anchor is not kept" % table.name)


def shape_ranges(table, values):
    """The table's ranges as the shape checks see them (common.Range)."""
    return [common.Range(r["lower"], r["upper"], r["origin"], r["step"], [common.f32(v) for v in vs],
                         lambda pts, x, r=r: common.quadratic_reading(r["lower"], r["upper"], r["origin"], r["step"],
                                                                      pts, x))
            for r, vs in zip(table.ranges, values)]


def check_shape(table, values, info):
    """The shape a saturated enthalpy has: the liquid's rises with pressure
    (but in a range whose anchors fall), the vapour's rises to one maximum
    and falls from it; and no kink at a range switch beyond the one the
    linear anchor correction puts there. Raises otherwise; returns the switch
    measures (common.check_switches)."""
    ranges = shape_ranges(table, values)
    if table.side == "liquid":
        info["exempt"] = common.check_monotone(table.name, ranges, +1, "the saturated-liquid enthalpy")
        info["shape"] = "rises with P"
    elif table.name in FORM_TURNS:
        info.update(exempt=[], shape="a maximum and a minimum: " + FORM_TURNS[table.name])
    else:
        common.check_single_turn(table.name, ranges, "the saturated-vapour enthalpy")
        info.update(exempt=[], shape="one maximum")
    if "corrections" in info:
        forced = common.offset_jumps([(r["origin"], r["upper"]) for r in table.ranges], info["corrections"])
    else:
        forced = [0.0] * (len(table.ranges) - 1)
    return common.check_switches(table.name, ranges, forced)


# The reference tables bent onto their anchors like the refrigerants (their
# liquid specific heat is built from them); the others keep the linear
# anchor correction.
BENT_REFERENCES = ("PETH15", "PETH16")


def _built_all(ts):
    built = {}
    refs = {}
    for sub in REFERENCES:
        ps = sorted({p for t in ts if t.substance == sub for p in all_pressures([t])})
        refs[sub] = dict(zip(ps, common.parallel_map(_iapws, [(sub, p) for p in ps])))
    for sub in REFERENCES:
        sts = refs[sub]
        diffs = [y - sts[p][t.side]["h"] for t in ts if t.substance == sub for p, y in t.anchor_points]
        offset = common.median(diffs)
        for t in ts:
            if t.substance != sub:
                continue
            if t.name in BENT_REFERENCES:
                known = {p: s[t.side]["h"] for p, s in sts.items()}
                form = on_demand(known, lambda p, sub=sub, side=t.side: sources.at_pressure(sub, p)[side]["h"])
                values, curve, info = build_closed(t, form, offset)
                info["source"] = "iapws"
            else:
                values, curve, info = build_reference(t, sts, offset)
            built[t.name] = (values, curve, info)
    others = [t for t in ts if not t.reference_substance]
    for sub in sorted({t.substance for t in others}):
        vap = next(t for t in others if t.substance == sub and t.side == "vapour")
        liq = next(t for t in others if t.substance == sub and t.side == "liquid")
        # The vapour's closed form on the table's scale: Martin-Hou (the
        # library's vapour equation of state with an ideal-gas heat capacity
        # fitted to the anchors for R21, which has no Martin-Hou constants)
        # moved by the median miss at the vapour anchors.
        ps = all_pressures([vap, liq])
        if sub in sources.MARTIN_HOU:
            vform, source = _martin_hou, "Martin-Hou"
        else:
            vform, source = _eos_enthalpy_fitted(vap), "equation of state, fitted cp0"
        mh = on_demand(dict(zip(ps, common.parallel_map(vform, [(sub, p) for p in ps]))),
                       lambda p, sub=sub, vform=vform: vform((sub, p)))
        offset = common.median([y - continued(vap, mh)[0](p) for p, y in vap.anchor_points])
        vap_values, vap_curve, vap_info = build_closed(vap, mh, offset)
        vap_info["source"] = source
        vapour = lambda p, mh=mh, offset=offset: None if mh(p) is None else mh(p) + offset
        built[vap.name] = (vap_values, vap_curve, vap_info)
        ps = all_pressures([liq])
        latent = on_demand(dict(zip(ps, common.parallel_map(_latent, [(sub, p) for p in ps]))),
                           lambda p, sub=sub: _latent((sub, p)))
        liq_values, liq_curve, liq_info = build_closed(
            liq, lambda p, vapour=vapour, latent=latent: None if vapour(p) is None or latent(p) is None
            else vapour(p) - latent(p), 0.0)
        liq_info["source"] = "vapour - Clapeyron"
        built[liq.name] = (liq_values, liq_curve, liq_info)
    for t in ts:
        values, curve, info = built[t.name]
        check(t, values)
        info["interpolation"] = interpolation_error(t, values, curve)
        info["switches"] = check_shape(t, values, info)
    return built


def build():
    """The enthalpy stage of the generator: {table name: (values, curve,
    info)} of every saturation-enthalpy table. The specific heats built from
    the saturated enthalpies read the curves, the consistency checks and
    the output the values."""
    return _built_all(tables())


# ------------------------------------------------------------------ output

def _literal(text):
    return common.decimal_double_literal(text)


def cpp(ts, built):
    body = ["namespace prop_data {", "", "namespace {", ""]
    for t in ts:
        body.append("// %s: %s %s, J/kg" % (t.name, t.substance, t.side))
        for k, vs in enumerate(built[t.name][0]):
            body.append(common.float_array("k%s_%d" % (t.name, k + 1), vs))
        body.append("")
    body += ["}  // namespace", ""]
    for t in ts:
        rs = ["{%s, %s, %s, %s, %d, k%s_%d}" % (tuple(_literal(x) for x in r["text"]) + (r["n"], t.name, k + 1))
              for k, r in enumerate(t.ranges)]
        body.append("const PressureTable k%s = {%d, {%s}};" % (t.name, len(rs), ",\n    ".join(rs)))
    body += ["", "}  // namespace prop_data"]
    comment = ("Saturation enthalpy tables: J/kg over absolute pressure;\n"
               "properties/data/README.md says where they come from.")
    return common.cpp_file(comment, "\n".join(body))


def declarations(ts):
    return ["extern const PressureTable k%s;" % t.name for t in ts]


def _j(x):
    return "%+.0f" % x


def report(ts, built):
    ref = ["| table | substance, side | offset of the scale (J/kg) | anchor corrections at the range ends (J/kg) "
           "| interpolation error per range (J/kg) |",
           "|---|---|---|---|---|"]
    ref_rows = []
    rows = ["| table | substance, side | source | misses at the anchors (J/kg) | interpolation error of the "
            "closed form (J/kg) | table | departure from the closed form (J/kg) | interpolation error per range "
            "(J/kg) |",
            "|---|---|---|---|---|---|---|---|"]
    for t in ts:
        _, info = built[t.name]
        interp = " / ".join("%.1f" % e for e in info["interpolation"])
        if "corrections" in info:
            ref_rows.append("| %s | %s %s | %s | %s | %s |" % (
                t.name, t.substance, t.side, _j(info["offset"]),
                " / ".join("%s, %s" % (_j(a), _j(b)) for a, b in info["corrections"]), interp))
        else:
            kind = info["curve_kind"]
            if info["continued_above"] is not None:
                kind += ", the form continued above %.0f Pa" % info["continued_above"]
            rows.append("| %s | %s %s | %s | %s | %.1f | %s | %.0f | %s |" % (
                t.name, t.substance, t.side, info["source"], " / ".join(_j(m) for _, m in info["misses"]),
                max(info["form_interpolation"]), kind, info["departure"], interp))
    shapes = common.SHAPE_HEADER + [
        common.shape_row(t.name, "%s %s" % (t.substance, t.side), built[t.name][1]["shape"],
                         built[t.name][1]["exempt"], built[t.name][1]["switches"]) for t in ts]
    return {"enthalpy-references": "\n".join(ref + ref_rows), "enthalpy-refrigerants": "\n".join(rows),
            "enthalpy-curve-check": curve_check(), "enthalpy-shapes": "\n".join(shapes)}


# The bare curve in ln P through a table's few anchors, tried on water and
# ammonia over the pressures of the tables' anchors.
CURVE_CHECKS = [
    ("water", "vapour", (610, 20810, 110810, 2090810, 20090810)),
    ("water", "liquid", (610, 20810, 110810, 2090810, 20090810)),
    ("water", "vapour", (610, 150610, 4209610)),
    ("water", "liquid", (610, 150610, 4209610)),
    ("ammonia", "vapour", (10000, 598000, 3328000, 8400000, 11000000)),
    ("ammonia", "liquid", (10000, 490000, 900000, 1300000, 3300000, 8400000, 11000000)),
]


def _check_row(args):
    sub, side, ends = args
    f = lambda p: sources.at_pressure(sub, p)[side]["h"]
    s = curve_in_log_pressure([(p, f(p)) for p in ends])
    lo, hi = math.log(ends[0]), math.log(ends[-1])
    worst = max(abs(s(p) - f(p)) for p in (math.exp(lo + (hi - lo) * k / 60.0) for k in range(61)))
    return "| %s %s | %s | %.0f |" % (sub, side, ", ".join("%d" % p for p in ends), worst)


def curve_check():
    rows = ["| substance, side | anchor pressures (Pa) | largest departure from iapws (J/kg) |", "|---|---|---|"]
    return "\n".join(rows + common.parallel_map(_check_row, CURVE_CHECKS))


def generate(enthalpies):
    """The family's files, declarations and README sections from the
    enthalpy stage's tables (build)."""
    ts = tables()
    built = {t.name: (enthalpies[t.name][0], enthalpies[t.name][2]) for t in ts}
    files = {"properties/data/saturation_enthalpy_data.cpp": cpp(ts, built)}
    return files, declarations(ts), report(ts, built)
