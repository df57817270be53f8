#!/usr/bin/python3
"""Exact reference figures of the switched models of tests/thermal/gear_probe_test.cpp.

Each model is a small linear thermal network whose heaters and conductors
switch by rules of the time, the temperatures and their own state (a
thermostat's band, a one-way rule). The solution is integrated with scipy's
solve_ivp (Radau, rtol and atol 1e-12) between switches; each switch is
located by solve_ivp's event location (a root of the rule's crossing,
refined to 1e-13 s), and the integration starts again from there with the
new state. Printed: the header tests/thermal/gear_probe_reference.h, for
each model the temperatures of its solved nodes at the output times (every
100 s) and its switches.

usage: tools/gear_switch_reference.py > tests/thermal/gear_probe_reference.h
"""
import math
import sys

import numpy as np
from scipy.integrate import solve_ivp

RTOL = ATOL = 1e-12


def integrate(rhs, events, x0, state, outputs, t_end):
    """Piecewise solution from t = 0: rhs(t, x, state); events(state) gives
    a list of (g(t, x), direction, new_state(x)) whose first root switches.
    Returns the states at the outputs, the switch times and the final state."""
    t, x = 0.0, np.array(x0, dtype=float)
    out, switches = [], []
    pending = [o for o in outputs]
    guard = 0
    while t < t_end:
        guard += 1
        if guard > 100000:
            raise RuntimeError("too many switches")
        evs = events(state)
        fns = []
        for g, direction, _ in evs:
            f = (lambda g: (lambda tt, xx: g(tt, xx)))(g)
            f.terminal = True
            f.direction = direction
            fns.append(f)
        sol = solve_ivp(lambda tt, xx: rhs(tt, xx, state), (t, t_end), x, method="Radau", rtol=RTOL, atol=ATOL,
                        events=fns, dense_output=True)
        t_stop = sol.t[-1]
        hit = None
        for k, te in enumerate(sol.t_events):
            if len(te) and te[0] > t and (hit is None or te[0] < hit[0]):
                hit = (te[0], k)
        t_next = hit[0] if hit else t_stop
        while pending and pending[0] <= t_next:
            out.append((pending[0], sol.sol(pending[0]).copy()))
            pending.pop(0)
        x = sol.sol(t_next).copy()
        t = t_next
        if hit:
            state = evs[hit[1]][2](x)
            switches.append((t, state))
    return out, switches, state


def on_off(temp, state, on, off):
    if temp <= on:
        return 1
    if temp >= off:
        return 0
    return state


def heater_events(measured, on, off, key="h"):
    """The band's edge the heater's state waits for."""
    def make(state):
        if state[key] == 1:
            return [(lambda t, x: measured(t, x) - off, 1, lambda x, s=dict(state): {**s, key: 0})]
        return [(lambda t, x: measured(t, x) - on, -1, lambda x, s=dict(state): {**s, key: 1})]
    return make


def show(name, comment, out):
    print(f"// {comment}")
    print(f"inline constexpr ReferenceOutput {name}[] = {{")
    for t, x in out:
        print("    {%.1f, %s}," % (t, ", ".join("%.9f" % v for v in x)))
    print("};")


def light_heater(variant, t_end):
    """Node 1 (200 J/K) with a 5 W heater on at -36 C, off at -35.9 C;
    node 3 (3000 J/K); both to -40 C by 0.5 W/K, both from -30 C; GL of
    node 3 inactive once TIMEM >= 1000 (variant 0) or once T3 <= -33 C,
    active again once T3 >= -31 C (variant 1)."""
    def rhs(t, x, s):
        q1 = 5.0 * s["h"]
        g3 = 0.5 if s["g"] else 0.0
        return [(q1 - 0.5 * (x[0] + 40.0)) / 200.0, -g3 * (x[1] + 40.0) / 3000.0]

    heat = heater_events(lambda t, x: x[0], -36.0, -35.9)

    def events(s):
        evs = heat(s)
        if variant == 0:
            if s["g"]:
                evs.append((lambda t, x: t - 1000.0, 1, lambda x, s=dict(s): {**s, "g": 0}))
        else:
            if s["g"]:
                evs.append((lambda t, x: x[1] + 33.0, -1, lambda x, s=dict(s): {**s, "g": 0}))
            else:
                evs.append((lambda t, x: x[1] + 31.0, 1, lambda x, s=dict(s): {**s, "g": 1}))
        return evs

    outputs = [100.0 * k for k in range(int(t_end / 100.0) + 1)]
    out, sw, _ = integrate(rhs, events, [-30.0, -30.0], {"h": 0, "g": 1}, outputs, t_end)
    ons = sum(1 for _, s in sw if s.get("h") == 1 and True)
    return out, sw


def status_model_rhs(q1, g12):
    """Nodes 1 and 2 of 100 J/K, GL 1-2 (g12), node 2 to 0 C by 1 W/K."""
    return lambda t, x: [(q1 - g12 * (x[0] - x[1])) / 100.0, (g12 * (x[0] - x[1]) - 1.0 * x[1]) / 100.0]


def two_heaters(t_end):
    """Two heaters of 20 W on node 1 (on 25 C, off 30 C, measured on node
    1), the second defined at 100 s with the state off."""
    def rhs(t, x, s):
        q = 20.0 * s["a"] + 20.0 * s.get("b", 0)
        return status_model_rhs(q, 1.0)(t, x)

    def events(s):
        evs = heater_events(lambda t, x: x[0], 25.0, 30.0, "a")(s)
        if "b" in s and s["a"] == s["b"]:
            # One rule on one node: both switch together.
            return [(g, d, lambda x, f=f: {**f(x), "b": f(x)["a"]}) for g, d, f in evs]
        if "b" in s:
            evs += heater_events(lambda t, x: x[0], 25.0, 30.0, "b")(s)
        else:
            # Defined at 100 s: its first update decides from off.
            evs.append((lambda t, x: t - 100.0, 1,
                        lambda x, s=dict(s): {**s, "b": on_off(x[0], 0, 25.0, 30.0)}))
        return evs

    outputs = [100.0 * k for k in range(int(t_end / 100.0) + 1)]
    # Node 1 starts at 0 C: the first heater's first update turns it on.
    return integrate(rhs, events, [0.0, 0.0], {"a": 1}, outputs, t_end)


def band_on_tied(t_end):
    """20 W on node 1; GL 1-2 off while T5 < 50 C, on once T5 > 55 C, node 5
    tied to node 1 (its temperature is node 1's)."""
    def rhs(t, x, s):
        return status_model_rhs(20.0, 1.0 if s["g"] else 0.0)(t, x)

    def events(s):
        if s["g"]:
            return [(lambda t, x: x[0] - 50.0, -1, lambda x: {"g": 0})]
        return [(lambda t, x: x[0] - 55.0, 1, lambda x: {"g": 1})]

    outputs = [100.0 * k for k in range(int(t_end / 100.0) + 1)]
    # At the start node 1 is at 0 C: the first VARIABLES1 switches GL off.
    return integrate(rhs, events, [0.0, 0.0], {"g": 0}, outputs, t_end)


def heater_on_tied(t_end):
    """A 20 W heater on node 1 measured on node 5, tied to node 1 (on 25 C,
    off 30 C)."""
    def rhs(t, x, s):
        return status_model_rhs(20.0 * s["h"], 1.0)(t, x)

    outputs = [100.0 * k for k in range(int(t_end / 100.0) + 1)]
    return integrate(rhs, heater_events(lambda t, x: x[0], 25.0, 30.0), [0.0, 0.0], {"h": 1}, outputs, t_end)


def boundary(t):
    return 20.0 + 15.0 * math.sin(2.0 * math.pi * t / 200.0)


def heater_on_boundary(t_end):
    """A 40 W heater on node 1 measured on boundary node 4 (20 + 15 sin(2 pi
    t / 200) C, set by a statement; joined to nothing): on at 25 C, off at
    30 C. The state at the start and the heater's on-time."""
    def rhs(t, x, s):
        return status_model_rhs(40.0 * s["h"], 1.0)(t, x)

    outputs = [100.0 * k for k in range(int(t_end / 100.0) + 1)]
    out, sw, last = integrate(rhs, heater_events(lambda t, x: boundary(t), 25.0, 30.0), [0.0, 0.0], {"h": 1},
                              outputs, t_end)
    on_time, since, state = 0.0, 0.0, 1
    for t, s in sw:
        if state == 1:
            on_time += t - since
        state, since = s["h"], t
    if state == 1:
        on_time += t_end - since
    return out, sw, on_time


def periodic_on_boundary(period):
    """The periodic state of heater_on_boundary at the start of a period: the
    heater's schedule depends on the time alone, so x(P) = A x(0) + b."""
    def end_of(x0):
        def rhs(t, x, s):
            return status_model_rhs(40.0 * s["h"], 1.0)(t, x)
        out, _, _ = integrate(rhs, heater_events(lambda t, x: boundary(t), 25.0, 30.0), x0, {"h": 1}, [period],
                              period)
        return out[-1][1]
    b = end_of([0.0, 0.0])
    a = np.column_stack([end_of([1.0, 0.0]) - b, end_of([0.0, 1.0]) - b])
    return np.linalg.solve(np.eye(2) - a, b)


def main():
    print("// The exact solutions of the switched models of gear_probe_test.cpp, written by")
    print("// tools/gear_switch_reference.py (scipy's solve_ivp with event location); do not edit.")
    print("#pragma once")
    print("")
    print("namespace gear_probe_reference {")
    print("")
    print("// clang-format off")
    print("// Time (s) and the temperatures (C) of the model's two solved nodes.")
    print("struct ReferenceOutput {")
    print("  double time, t1, t2;")
    print("};")
    print("")
    for variant, name in ((0, "kLightHeaterTimem"), (1, "kLightHeaterBand")):
        out, sw = light_heater(variant, 3000.0)
        ons = sum(1 for _, s in sw if s["h"] == 1)
        show(name, f"Light heater, the GL of node 3 off {'at 1000 s' if variant == 0 else 'by its band'}: "
             f"{ons} heater switches on.", out)
    out, sw, _ = two_heaters(1000.0)
    show("kTwoHeaters", f"Two heaters, the second from 100 s: {len(sw)} switches.", out)
    out, sw, _ = band_on_tied(1000.0)
    show("kBandOnTiedNode", f"A band rule read from a tied node: {len(sw)} switches.", out)
    out, sw, _ = heater_on_tied(1000.0)
    show("kHeaterOnTiedNode", f"A heater measured on a tied node: {sum(1 for _, s in sw if s['h'] == 1)} "
         "switches on.", out)
    out, sw, on_time = heater_on_boundary(1000.0)
    show("kHeaterOnBoundary", f"A heater measured on a boundary a statement sets: {len(sw)} switches.", out)
    print(f"// Its on-time (s) to 1000 s.")
    print(f"inline constexpr double kHeaterOnBoundaryOnTime = {on_time:.6f};")
    x = periodic_on_boundary(200.0)
    print("// Its periodic state at the start of a period of 200 s.")
    print(f"inline constexpr double kHeaterOnBoundaryPeriodic[] = {{{x[0]:.9f}, {x[1]:.9f}}};")
    print("// clang-format on")
    print("")
    print("}  // namespace gear_probe_reference")
    return 0


if __name__ == "__main__":
    sys.exit(main())
