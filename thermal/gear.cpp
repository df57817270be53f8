#include "thermal/gear.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "casedata/heaters.h"
#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/node_copies.h"
#include "modeldata/status_letters.h"
#include "platform/text.h"
#include "solution/clock.h"
#include "solution/solution_constants.h"
#include "thermal/gear_jacobian.h"
#include "thermal/scratch.h"
#include "thermal/thermal_constants.h"
#include "thermal/transient_frame.h"

namespace {

constexpr std::size_t kMessageLength = 170;

void report(std::string_view text, int severity, int code, std::string_view routine) {
  SETERX(trf_padded(text, kMessageLength), severity, code, routine);
}

std::string named(std::string_view name, std::string_view rest) {
  std::string s(name);
  s.append(rest);
  return s;
}

double smaller(double a, double b) { return b < a ? b : a; }

// Smallest time constant of the solved nodes into CSGMIN and NCSGMN.
void smallest_time_constant(GearState& g) { S5CSGM(g.net, g.net.t, GLOR.CSGMIN, GLOI.NCSGMN); }

// The next step end from TIMEO with the step s, placed towards `limit` by
// the clock's rule; TIMEM just below the step's end, where the
// backward-difference equations of the step hold, so that the user's
// time-dependent data (loads of the analysis case, heater laws, statements)
// stand for that time, and a switch at the step's end is not in force yet.
void next_step_end(GearState& g, double limit, double s) {
  sol_place_step(*g.clock, limit, s);
  sol_before_end_time();
}

// Length of the first step of a call: DTIMEI bounded by DTMIN and DTMAX, an
// undefined DTIMEI counting as DTMAX.
double first_step_length() {
  return sol_clamp_step((std::isnan(GLOR.DTIMEI) || SDUNDF(GLOR.DTIMEI)) ? GLOR.DTMAX : GLOR.DTIMEI, kSolStepAsked);
}

// Slab 9 from the temperatures the step has just given the solved nodes (a
// NaN for the others), so that a restart can tell them from temperatures the
// user's statements set afterwards.
void note_step_temperatures(GearState& g) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  for (int i = 1; i <= g.net.nt; ++i) g.slab(9, i) = g.solved(i) ? g.net.t(i) : none;
}

// Right after the VARIABLES2 of an accepted step: slab 9, which holds the
// temperatures the step gave the solved nodes, takes how far the user's
// statements moved each of them (a node held at a set value from the step's
// end on), for the outputs interpolated within the step.
void note_variables2_moves(GearState& g) {
  g.moved2 = false;
  for (int i = 1; i <= g.net.nt; ++i) {
    const double moved = g.solved(i) ? g.net.t(i) - g.slab(9, i) : 0.0;
    g.slab(9, i) = moved;
    if (moved != 0.0) g.moved2 = true;
  }
}

// Largest |x(i)| / w(i) over the solved nodes, x being slab s.
double weighted_norm(GearState& g, int s) {
  double e = 0.0;
  LoopGuard guard("S5ORDR");
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    if (!g.solved(i)) continue;
    const double v = std::fabs(g.slab(s, i)) / g.slab(11, i);
    if (v > e) e = v;
  }
  return e;
}

// Temperatures of every node back to the newest accepted solution.
void restore_temperatures(GearState& g, std::string_view routine) {
  const double tabs = GLOR.TABS;
  LoopGuard guard(routine);
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    g.net.t(i) = g.slab(g.r, i) - tabs;
  }
}

// Length of the last accepted step (after the history update: from the
// previous ring level to the newest); 0 before the first.
double last_step(GearState& g) { return g.hist == 0 ? 0.0 : g.TH(g.r) - g.TH(GearState::ring(g.r - 1)); }

// Whether the integration has reached TIMEND: TIMEO is there, or short of
// it by a negligible part of the last step. The test is relative to the
// step, not to the time itself, so that a run far from time zero (TIMEO =
// 1E5 and a span of 10) is not cut after its first step.
bool at_end(GearState& g) {
  return GLOR.TIMEO >= GLOR.TIMEND || GLOR.TIMEND - GLOR.TIMEO <= kThGearEndFraction * last_step(g);
}

}  // namespace

void S5PRED(GearState& g) {
  g.C(1) = 1.0;
  if (g.hist != 0) {
    const double tn = GLOR.TIMEN, to = GLOR.TIMEO;
    LoopGuard guard("S5PRED");
    for (int i = 1; i <= g.k; ++i) {
      g.C(i + 1) = g.C(i) * (tn - g.TH(GearState::ring(g.r - i + 1))) / (to - g.TH(GearState::ring(g.r - i)));
      const double ci = g.C(i + 1);
      const int s = GearState::ring(g.r - i);
      for (int j = 1; j <= g.net.nt; ++j) {
        guard.pass();
        if (g.solved(j)) g.net.t(j) = g.net.t(j) + ci * g.slab(s, j);
      }
    }
    if (g.evalcount > g.k && g.k <= 5) {
      const int i = g.k + 1;
      g.C(i + 1) = g.C(i) * (tn - g.TH(GearState::ring(g.r - i + 1))) / (to - g.TH(GearState::ring(g.r - i)));
    }
  }
  note_step_temperatures(g);
}

void S5CHCK(GearState& g) {
  if (g.converged == 0) {
    S5TSET(g, (GLOR.RELXCA / GLOR.RELXCC) * kThGearRetryFactor * GLOR.DTIMEU);
    return;
  }
  double emax = 0.0;
  int q = 0;
  LoopGuard guard("S5CHCK");
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    if (!g.solved(i)) continue;
    ++q;
    const double v = std::fabs(g.slab(10, g.bynode ? i : q)) / g.slab(11, i);
    if (v > emax) emax = v;
  }
  // No increment at all is no error, whatever the time span factor (which
  // is zero when the first step ends at time zero).
  const double e = emax == 0.0 ? 0.0 : emax / ((GLOR.TIMEN - g.TH(GearState::ring(g.r - g.k))) * g.alpha);
  if (e <= kThGearErrorFactor * GLOR.RELXCA) {
    V20001();
    note_variables2_moves(g);
    S5STUP(g);
    g.stop = 0;
    // A letter that VARIABLES2 or an output's VARIABLES1 switched is in
    // force from the end of the step just accepted.
    s5_between_steps(g);
  } else {
    S5TSET(g, (GLOR.RELXCA / e) * GLOR.DTIMEU * (1.0 / (g.k + 1)));
  }
}

void S5TSET(GearState& g, double h) {
  if (GLOR.DTIMEU <= kSolStepAtMinimum * GLOR.DTMIN) {
    g.stop = 1;
    report("SLGEAR: Required timestep is less than DTMIN", 4, 1, "S5TSET");
    return;
  }
  g.stop = 0;
  // A proposal that is not a number (a growing increment without bound)
  // falls to DTMIN like any proposal below it.
  if (!(h > GLOR.DTMIN)) h = GLOR.DTMIN;
  sol_step_to(smaller(GLOR.TIMEO + h, GLOR.TIMEND));
  sol_before_end_time();
  restore_temperatures(g, "S5TSET");
}

void S5STAK(GearState& g) {
  g.r = g.r % 8 + 1;
  g.TH(g.r) = GLOR.TIMEN;
  const double tabs = GLOR.TABS;
  LoopGuard guard("S5STAK");
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    g.slab(g.r, i) = g.net.t(i) + tabs;
  }
  g.hist = 1;
  ++g.history_steps;
  const int m = g.evalcount > g.k ? (g.k + 2 < 7 ? g.k + 2 : 7) : g.k + 1;
  for (int i = 1; i <= m; ++i) {
    const int lo = GearState::ring(g.r - i), hi = GearState::ring(g.r - i + 1);
    const double ci = g.C(i);
    for (int j = 1; j <= g.net.nt; ++j) {
      guard.pass();
      if (g.solved(j)) g.slab(lo, j) = g.slab(hi, j) - ci * g.slab(lo, j);
    }
  }
}

void S5OUTP(GearState& g) {
  SolClock& clock = *g.clock;
  const double tout = clock.next;
  double l = 1.0;
  // The weight of the newest solution in the polynomial at TOUT: each
  // difference holds it with the coefficient 1.
  double newest = 1.0;
  for (int m = 1; m <= g.k; ++m) {
    l = l * (tout - g.TH(GearState::ring(g.r - m + 1))) / (g.TH(g.r) - g.TH(GearState::ring(g.r - m)));
    newest += l;
    const int s = GearState::ring(g.r - m);
    for (int j = 1; j <= g.net.nt; ++j)
      if (g.solved(j)) g.net.t(j) = g.net.t(j) + l * g.slab(s, j);
  }
  // A temperature the step's VARIABLES2 set takes effect at the step's end
  // (an output there shows it, as it follows VARIABLES2): within the step
  // the node follows the polynomial through the value the step gave it.
  if (g.moved2 && tout < g.TH(g.r) - kThGearEndFraction * last_step(g))
    for (int j = 1; j <= g.net.nt; ++j)
      if (g.solved(j)) g.net.t(j) = g.net.t(j) - newest * g.slab(9, j);
  // The output shows the state of its own time: VARIABLES1 and OUTPUTS see
  // TIMEN at the output time and TIMEM just below it, as the step that
  // would end there (loads, boundary temperatures and the user's values of
  // that time; a switch at the output time itself not yet in force), and
  // tied targets take their sources' values at it, the interpolated ones
  // and those VARIABLES1 has just set (the copy made after the step stands
  // for its end). Both times are put back afterwards.
  const SolTimes kept = sol_times_before(tout);
  const auto copy_tied = [&g] {
    if (g.net.lencopy >= 2) SSNCNT(g.net.lenthermal, g.net.lencopy, g.net.nt, g.net.pcs, g.net.t);
  };
  copy_tied();
  V10001();
  if (stat_getstatst() != 0) require_known_letters(g.name);
  // The output shows the heaters as the step solved it: a thermostat that
  // its VARIABLES1 alone would switch, at an instant within an accepted
  // step whose end did not, keeps its state.
  g.letters.put_heaters();
  copy_tied();
  smallest_time_constant(g);
  OUTPUT();
  if (tout < GLOR.TIMEND) {
    sol_next_output_time(clock, tout, tout);
  } else {
    // The output at TIMEND was the last one.
    clock.next = std::numeric_limits<double>::infinity();
  }
  sol_times_back(kept);
  restore_temperatures(g, "S5OUTP");
}

void S5ORDR(GearState& g) {
  const int kmax = g.k + 1 < 6 ? g.k + 1 : 6;
  const double tn = GLOR.TIMEN, relxca = GLOR.RELXCA;
  double s = 0.0, best = 0.0;
  int chosen = g.k;
  for (int q = 1; q <= kmax; ++q) {
    const double e = weighted_norm(g, GearState::ring(g.r - q - 1));
    s = s + 1.0 / (tn - g.TH(GearState::ring(g.r - q)));
    const double eq = e / ((tn - g.TH(GearState::ring(g.r - q - 1))) * s);
    double ratio = kThGearGrowth[q];
    if (!(std::fabs(eq) < kThZero)) {
      const double grow = std::pow(relxca / eq, 1.0 / (q + 1));
      if (grow < ratio) ratio = grow;
    }
    if (ratio > best) {
      best = ratio;
      chosen = q;
    }
  }
  g.k = chosen;
  if (std::fabs(best - 1.0) > kThGearMinChange || std::fabs(best - kThGearGrowth[g.k]) < kThZero) {
    // The Gear routines' own step change: the step the next ones are placed with.
    GLOR.DTIMEU = sol_clamp_step(best * GLOR.DTIMEU, kSolStepGearChoice);
  }
  g.nominal = GLOR.DTIMEU;
}

void S5STUP(GearState& g) {
  // The change this step took from its start, and whether it had to keep
  // it against its statements, for the next step's start.
  if (GLOR.TIMEO == g.taken_at) {
    g.kept_before.swap(g.kept);
    g.overruled_before = g.overruled;
    g.kept_since = g.taken_at;
    g.kept_end = GLOR.TIMEN;
  } else {
    g.kept_before.clear();
    g.overruled_before = false;
    g.kept_end = std::numeric_limits<double>::quiet_NaN();
  }
  g.kept.clear();
  g.overruled = false;
  g.taken_at = std::numeric_limits<double>::quiet_NaN();
  S5STAK(g);
  {
    // Outputs fall due when TIMEN reaches them, or comes within a
    // negligible part of the step just accepted (the same margin as the
    // end of the integration, so that the output at TIMEND is taken).
    LoopGuard guard("S5STUP");
    const double margin = kThGearEndFraction * last_step(g);
    while (GLOR.TIMEN + margin >= g.clock->next) {
      guard.pass();
      S5OUTP(g);
    }
  }
  const double tabs = GLOR.TABS;
  for (int i = 1; i <= g.net.nt; ++i) {
    const double a = g.net.t(i) + tabs;
    if (a > g.slab(11, i)) g.slab(11, i) = a;
  }
  if (g.evalcount > g.k) {
    S5ORDR(g);
    g.evalcount = 0;
  } else {
    g.evalcount = g.evalcount + 1;
  }
  sol_accept_step();
  // A switch located ahead bounds the step as an event time would, so that
  // a step shortened on its way there does not cross it.
  const bool before_switch = GLOR.TIMEO < g.switch_lo && g.switch_lo < GLOR.TIMEND;
  next_step_end(g, before_switch ? g.switch_lo : GLOR.TIMEND, GLOR.DTIMEU);
}

namespace {

// The history from the accepted solution at TIMEO, one level deep: slab 1
// from the temperatures, weights 1.0, differences 0.0, order 1, an empty
// coefficient store. The letters are left as the record holds them.
void start_history(GearState& g) {
  g.TH(1) = GLOR.TIMEO;
  for (int i = 2; i <= 8; ++i) g.TH(i) = 0.0;
  const double tabs = GLOR.TABS;
  for (int i = 1; i <= g.net.nt; ++i) {
    g.slab(1, i) = g.net.t(i) + tabs;
    g.slab(11, i) = 1.0;
    for (int s = 2; s <= 8; ++s) g.slab(s, i) = 0.0;
  }
  g.switch_lo = std::numeric_limits<double>::quiet_NaN();
  g.k = 1;
  g.r = 1;
  g.hist = g.evalcount = g.converged = g.stop = 0;
  g.history_steps = 0;
  g.alpha = 0.0;
  for (double& c : g.c) c = 0.0;
}

}  // namespace

void s5_start(GearState& g) {
  // The letters as they stand now are the ones the history starts with.
  require_known_letters(g.name);
  g.letters.start(g.net);
  g.nd = g.letters.solved;
  // The on/off heaters switch as the letters do: where the step places it.
  g.letters.hold_heaters(true);
  if (stat_getstatst() != 0) stat_setstatst(0);
  start_history(g);
  g.taken_at = g.kept_end = std::numeric_limits<double>::quiet_NaN();
  g.kept.clear();
  g.kept_before.clear();
  g.overruled = g.overruled_before = false;
}

namespace {

bool holds(const std::vector<int>& list, int pos) {
  for (const int p : list)
    if (p == pos) return true;
  return false;
}

// The time in the middle half of (a, b) that a person would most likely
// have written: zero, else a multiple of the largest unit 5, 2 or 1 times
// a power of ten that has one there (the double nearest that decimal), so
// that a switch at a time such as 100 s, 100.3 s or 0.25 s is tried at
// that time itself. The midpoint when there is none (a or b not finite).
double roundest_between(double a, double b) {
  const double w = b - a, x = a + 0.25 * w, y = b - 0.25 * w;
  if (!(std::isfinite(x) && std::isfinite(y) && x <= y)) return 0.5 * (a + b);
  if (x <= 0.0 && 0.0 <= y) return 0.0;
  if (x == y) return x;
  const int top = static_cast<int>(std::floor(std::log10(std::fmax(std::fabs(x), std::fabs(y))))) + 1;
  const int last = static_cast<int>(std::floor(std::log10(y - x))) - 1;
  for (int e = top; e >= last; --e) {
    // A power of ten is exact as a double up to 1E22: a multiple of a unit
    // below one is the quotient of two exact integers, rounded once.
    const int k = e < 0 ? -e : e;
    if (k > 22) continue;
    const double p = std::pow(10.0, k);
    for (const double d : {5.0, 2.0, 1.0}) {
      const double m0 = e < 0 ? std::ceil(x * p / d) : std::ceil(x / (d * p));
      for (double m = m0 - 1.0; m <= m0 + 1.0; m += 1.0) {
        const double t = e < 0 ? (m * d) / p : m * (d * p);
        if (x <= t && t <= y) return t;
      }
    }
  }
  return 0.5 * (a + b);
}

// The roundest time of [a, b) in the sense of roundest_between: a itself
// when it is as round as any time of the span (the time of a switch that
// ended the last step, or zero), else that of (a, b), else the midpoint.
double roundest_within(double a, double b) {
  const double w = b - a;
  // The span widened on each side so that the middle half of the widened
  // span is [a, b].
  const double t = roundest_between(a - 0.5 * w, b + 0.5 * w);
  if (t == a || (a < t && t < b)) return t;
  return roundest_between(a, b);
}

// The instant one resolution after t (the next double when the resolution
// lies below t's last digit, far from time zero).
double one_after(double t, double res) {
  return t + res > t ? t + res : std::nextafter(t, std::numeric_limits<double>::infinity());
}

// How closely a switch is placed within the step from TIMEO to TIMEN:
// DTMIN, or kThGearSwitchShare of the step when DTMIN is smaller.
double switch_resolution() { return std::fmax(GLOR.DTMIN, kThGearSwitchShare * (GLOR.TIMEN - GLOR.TIMEO)); }

// The change being placed, seen by a VARIABLES1 of the step from t0 to t1:
// the letters it left at the changed positions, the temperatures to
// restart from if it comes in at the step's start (those the step gave go
// back to the accepted solution; what the statements set stays) and, for
// the probes, the correction the step gave each solved node at its end
// over the prediction there.
void note_change(GearState& g) {
  const double tabs = GLOR.TABS;
  g.changed_to.clear();
  for (const int pos : g.changed) g.changed_to.push_back(g.letters.letter_at(g.net, pos));
  for (int i = 1; i <= g.net.nt; ++i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    // Slab 9 holds the temperature the step last gave each solved node.
    g.correction[u] = g.solved(i) ? g.slab(9, i) : 0.0;
    g.with_change[u] = g.slab(9, i) == g.net.t(i) ? g.slab(g.r, i) - tabs : g.net.t(i);
  }
  restore_temperatures(g, "S5PRED");
  S5PRED(g);
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i)) g.correction[static_cast<std::size_t>(i - 1)] -= g.net.t(i);
}

// The temperatures of the step from t0 to t1 moved on to the instant t
// (TIMEN there): the prediction at t and the share (t - t0) / (t1 - t0) of
// the step's own correction at its end, so that at t1 they are those of
// the VARIABLES1 that showed the change. A node without capacitance takes
// the whole correction: its temperature is the balance of the instant, and
// what the correction holds of a jump (a heater's power switched at the
// step's start) is there from the start on.
void move_to(GearState& g, double t, double t0, double t1) {
  restore_temperatures(g, "S5PRED");
  sol_step_to(t);
  S5PRED(g);
  const double share = (t - t0) / (t1 - t0);
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i))
      g.net.t(i) += (std::fabs(g.net.cap(i)) >= kThZero ? share : 1.0) * g.correction[static_cast<std::size_t>(i - 1)];
  note_step_temperatures(g);
}

// One probe of the search within the step from t0 to t1: VARIABLES1 asked
// for the instant just before t (TIMEO, TIMEN and TIMEM all there, DTIMEU
// kept) from the letters the step started with at the changed positions
// and the temperatures of the step moved on to t (move_to). Whether the
// letters it leaves there differ from the record. The status-changed flag
// is cleared.
bool probe(GearState& g, double t, double t0, double t1) {
  g.letters.put(g.net, g.changed);
  move_to(g, t, t0, t1);
  const SolInstant kept = sol_instant_before(t);
  V10001();
  sol_instant_back(kept);
  if (stat_getstatst() != 0) require_known_letters(g.name);
  stat_setstatst(0);
  return g.letters.differs_at(g.net, g.changed);
}

// Whether the change is one of heaters' thermostats alone.
bool heaters_only(GearState& g) {
  for (const int pos : g.changed)
    if (pos < g.net.nt || g.letters.heater_at(g.net, pos) == nullptr) return false;
  return true;
}

// Whether the rule of every heater of the change gives it at the instant t
// of the step from t0 to t1, from the state the step started with and the
// temperatures a probe there would see (no VARIABLES1 asked).
bool heaters_switch_at(GearState& g, double t, double t0, double t1) {
  move_to(g, t, t0, t1);
  for (const int pos : g.changed) {
    const htr_HeaterRecord& h = *g.letters.heater_at(g.net, pos);
    const int from = g.letters.letters[static_cast<std::size_t>(pos)];
    if (htr_thermostat_decision(h, from) == from) return false;
  }
  return true;
}

// The letters a probe moved outside the change go back to the record: only
// the changed positions are placed.
void put_back_extra(GearState& g) {
  g.extra.clear();
  g.letters.differing_nodes(g.net, g.extra);
  g.letters.differing_conductors(g.net, g.extra);
  g.letters.differing_heaters(g.net, g.extra);
  std::size_t kept = 0;
  for (const int pos : g.extra)
    if (!holds(g.changed, pos)) g.extra[kept++] = pos;
  g.extra.resize(kept);
  g.letters.put(g.net, g.extra);
}

// Where within the step from TIMEO to TIMEN the change lies.
//
// Reads: the record (the letters the step started with), the changed
// positions, the correction of note_change, the history, DTMIN. Writes
// back: the letters at the changed positions, the temperatures, TIMEN and
// DTIMEU (each probe's), and clears the status-changed flag; the caller
// sets all of them again for the step it goes on with. Asks VARIABLES1 by
// `probe`, at the instant just before each time tried:
//   - while kThGearSwitchConfirms tries last, the roundest time of the span
//     between the last instant without the change and the first with it
//     (TIMEO itself included, tried one resolution after it: a switch at a
//     time that ended the last step, an event's or a switch's); after a
//     time without the change, the instant one resolution later, so that a
//     switch at a time the statement names is found in two or three
//     probes;
//   - then the roundest time of the middle half of that span (the span at
//     most three quarters as long each time), down to the resolution:
//     DTMIN, or kThGearSwitchShare of the step when DTMIN is smaller;
//   - when no instant showed the change, TIMEN itself: a statement whose
//     memory lies outside the letters (a user constant) does not give the
//     change again from the step's letters, and it comes in at the step's
//     start with the letters it was seen with.
// The search starts from `from`, TIMEO or an instant a probe has shown to
// be without the change.
// Returns the last instant without the change (the step ends there); TIMEO
// when the change comes in at the step's start, `from_probe` then telling
// whether a probe within one resolution of TIMEO left the letters and what
// the statements set with them (otherwise the VARIABLES1 that showed the
// change did).
double search_switch(GearState& g, bool& from_probe, double from) {
  const double t0 = GLOR.TIMEO, t1 = GLOR.TIMEN;
  const double res = switch_resolution();
  from_probe = false;
  double lo = from, hi = t1;
  bool seen = false;
  if (!(one_after(t0, res) < t1)) return t0;
  int confirms = kThGearSwitchConfirms;
  LoopGuard guard("S5SRCH");
  while (hi - lo > res) {
    guard.pass();
    // While the tries of a round time last, the roundest time of the whole
    // span, TIMEO itself included (its try is the instant one resolution
    // later: a switch at an event time that ended the last step); then
    // that of the span's middle half.
    double t = confirms > 0 ? roundest_within(lo, hi) : roundest_between(lo, hi);
    if (t == lo) {
      const double next = one_after(lo, res);
      if (!(next < hi)) break;
      --confirms;
      if (probe(g, next, t0, t1)) {
        hi = next;
        seen = true;
        break;
      }
      lo = next;
      continue;
    }
    if (!(lo < t && t < hi)) t = 0.5 * (lo + hi);
    if (!(lo < t && t < hi)) break;
    if (probe(g, t, t0, t1)) {
      hi = t;
      seen = true;
      continue;
    }
    lo = t;
    if (confirms == 0) continue;
    const double next = one_after(t, res);
    if (!(next < hi)) continue;
    if (probe(g, next, t0, t1)) {
      hi = next;
      seen = true;
      break;
    }
    lo = next;
    --confirms;
  }
  if (!seen && !probe(g, t1, t0, t1)) return t0;
  // A change one resolution after TIMEO comes in at TIMEO, with what the
  // statements set there.
  from_probe = lo == t0;
  return lo;
}

// The report of a switch that chatters: the statements switch the letter at
// `pos` back at the start of the step after the one that took the switch
// from its start and had to keep it against them. Names the node, or the
// conductor and the nodes it joins, and the time of the switch.
void chatter(GearState& g, int pos) {
  const double at = g.kept_since;
  char when[64];
  std::snprintf(when, sizeof when, "%.9g", at);
  int node = pos + 1;
  std::string cause;
  if (pos < g.net.nt) {
    cause = "The statements switch the node's status back and forth at TIMEM = ";
    cause.append(when).append(" (a rule without a band that its own switch undoes)");
  } else if (const htr_HeaterRecord* h = g.letters.heater_at(g.net, pos)) {
    // Named by the heater, in the context of its first measured node.
    node = h->measuredNodes(1);
    cause = "The thermostat of heater ";
    cause.append(plat::trimmed(h->heaterName.view()))
        .append(" switches back and forth at TIMEM = ")
        .append(when)
        .append(" (its own power carries the measured temperature across its band at once)");
  } else {
    int m = pos - g.net.nt + 1;
    int sub = 1;
    const char* kind = "GL";
    if (m > g.net.ngl) {
      m -= g.net.ngl;
      sub = 2;
      kind = "GR";
      if (m > g.net.ngr) {
        m -= g.net.ngr;
        sub = 3;
        kind = "GF";
      }
    }
    // The nodes the conductor joins, from the connection list.
    int other = 0;
    node = 0;
    for (int i = 1; i <= g.net.nt && other == 0; ++i) {
      int sublist = 0, p = 0, cond = 0, j = 0;
      for (;;) {
        sunpak_next(1, g.net.nt, i, g.net.tstat, g.net.pcs, g.net.ptrs, sublist, p, cond, j);
        if (p == 0) break;
        if (sublist == sub && (cond < 0 ? -cond : cond) == m) {
          node = i;
          other = j;
          break;
        }
      }
    }
    cause = std::string("The statements switch the activity of the ") + kind + " conductor";
    if (node != 0 && other <= g.net.nt) {
      cause.append(" between nodes ")
          .append(std::to_string(g.net.nums(node)))
          .append(" and ")
          .append(std::to_string(g.net.nums(other)));
    }
    cause.append(" back and forth at TIMEM = ").append(when).append(" (a rule without a band that its own switch undoes)");
  }
  s5_failed(g, g.bynode ? "S6CONV" : "S5CONV", node, cause);
}

// The thermal nodes a conductor joins, by the conductor's position (two
// words each, 0 for a fluid end), from the linked list, made once per call
// when a conductor first switches.
void conductor_ends(GearState& g) {
  if (!g.ends.empty()) return;
  const int nt = g.net.nt;
  const std::size_t nc = static_cast<std::size_t>(g.net.ngl) + static_cast<std::size_t>(g.net.ngr) +
                         static_cast<std::size_t>(g.net.ngf);
  try {
    g.ends.assign(2 * nc + 2, 0);
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  } catch (const std::length_error&) {
    th_allocation_failed();
  }
  for (int i = 1; i <= nt; ++i) {
    int sublist = 0, p = 0, cond = 0, j = 0;
    for (;;) {
      sunpak_next(1, nt, i, g.net.tstat, g.net.pcs, g.net.ptrs, sublist, p, cond, j);
      if (p == 0) break;
      std::size_t c = static_cast<std::size_t>(cond < 0 ? -cond : cond) - 1;
      if (sublist >= 2) c += static_cast<std::size_t>(g.net.ngl);
      if (sublist == 3) c += static_cast<std::size_t>(g.net.ngr);
      g.ends[2 * c] = i;
      if (j <= nt) g.ends[2 * c + 1] = j;
    }
  }
}

// Marks node i (once) and lists it.
void mark(GearState& g, int i) {
  unsigned char& m = g.marks[static_cast<std::size_t>(i - 1)];
  if (m != 0) return;
  m = 1;
  g.near.push_back(i);
}

// Marks the solved neighbours of the listed nodes from `from` on that are
// solved or switched themselves (a boundary whose class stays has no rate
// of its own and passes none on).
void mark_neighbours(GearState& g, std::size_t from) {
  const std::size_t to = g.near.size();
  for (std::size_t k = from; k < to; ++k) {
    const int i = g.near[k];
    if (!g.solved(i) && !holds(g.changed, i - 1)) continue;
    int sublist = 0, p = 0, cond = 0, j = 0;
    for (;;) {
      sunpak_next(0, g.net.nt, i, g.net.tstat, g.net.pcs, g.net.ptrs, sublist, p, cond, j);
      if (p == 0) break;
      if (j <= g.net.nt && g.solved(j)) mark(g, j);
    }
  }
}

// The first step of a history that restarts with a change, as stiff
// integrators start again after a root: the order-1 step whose error,
// half the step squared times the second derivative of the temperatures,
// meets RELXCA in the norm of the order and step choice (the weights of
// the history that ends), never longer than the step that choice last
// made, within [DTMIN, DTMAX]. A switch changes the second derivative only
// near it: at the nodes it moves and their neighbours, it is taken from
// the rates of change under the new letters at the temperatures to restart
// from and a little way along them (the heat balances of those nodes and
// of the neighbours' neighbours, no VARIABLES1); elsewhere from the second
// difference of the history that ends. A history of fewer than two steps
// takes every node's from the rates. The nodes so taken are marked, their
// rates left in `correction`; a network whose rates do not change gives
// the last chosen step.
double restart_step(GearState& g) {
  const int nt = g.net.nt;
  const bool local = g.hist != 0 && g.history_steps >= 2;
  // The heat balances without the history term (alpha 0; slab 9, which a
  // node not solved before holds as a NaN, cleared).
  g.alpha = 0.0;
  double a = 0.0;  // the largest weighted second derivative
  g.near.clear();
  std::size_t switched = 0;  // the nodes the switch moves come first in `near`
  if (local) {
    for (const int pos : g.changed) {
      if (pos < nt) {
        mark(g, pos + 1);
        continue;
      }
      if (const htr_HeaterRecord* h = g.letters.heater_at(g.net, pos)) {
        // A heater's switch moves the nodes it heats.
        for (int k = 1; k <= h->numPowerNodes; ++k) mark(g, h->powerNodes(k));
        continue;
      }
      conductor_ends(g);
      for (int e = 0; e < 2; ++e) {
        const int i = g.ends[2 * static_cast<std::size_t>(pos - nt) + static_cast<std::size_t>(e)];
        if (i != 0) mark(g, i);
      }
    }
    switched = g.near.size();
    mark_neighbours(g, 0);
    // Elsewhere: y'' = 2 D2 / ((t_n - t_n-1) (t_n - t_n-2)).
    const int r = g.r;
    const double span = (g.TH(r) - g.TH(GearState::ring(r - 1))) * (g.TH(r) - g.TH(GearState::ring(r - 2)));
    const int d2 = GearState::ring(r - 2);
    for (int i = 1; i <= nt; ++i)
      if (g.solved(i) && g.marks[static_cast<std::size_t>(i - 1)] == 0)
        a = std::fmax(a, std::fabs(2.0 * g.slab(d2, i) / span) / g.slab(11, i));
  } else {
    for (int i = 1; i <= nt; ++i) mark(g, i);
  }
  const std::size_t inner = g.near.size();
  if (local) mark_neighbours(g, switched);
  for (const int i : g.near) g.slab(9, i) = 0.0;
  auto rate = [&g](int i) {
    const double c = g.net.cap(i);
    if (!g.solved(i) || !(std::fabs(c) >= kThZero)) return 0.0;
    return s5_residual(s5_row(g, i, [](int, int, double) {})) / c;
  };
  double vmax = 0.0;
  for (const int i : g.near) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    g.correction[u] = rate(i);
    vmax = std::fmax(vmax, std::fabs(g.correction[u]));
  }
  double h = g.nominal;
  if (vmax > 0.0 && std::isfinite(vmax)) {
    // Along the rates by a tenth of a kelvin at the most.
    const double delta = std::fmin(1.0e-3 * g.nominal, 0.1 / vmax);
    for (const int i : g.near) g.net.t(i) += delta * g.correction[static_cast<std::size_t>(i - 1)];
    double b = 0.0;
    for (std::size_t k = 0; k < inner; ++k) {
      const int i = g.near[k];
      if (g.solved(i)) b = std::fmax(b, std::fabs(rate(i) - g.correction[static_cast<std::size_t>(i - 1)]) / g.slab(11, i));
    }
    a = std::fmax(a, b / delta);
    for (const int i : g.near) g.net.t(i) = g.with_change[static_cast<std::size_t>(i - 1)];
  }
  if (a > 0.0 && std::isfinite(a)) {
    const double est = std::sqrt(2.0 * GLOR.RELXCA / a);
    if (est < h) h = est;
  }
  return sol_clamp_step(h, kSolStepGearChoice);
}

// The history restarted at TIMEO with the change (the network holds its
// letters at the changed positions, and the temperatures to restart from):
// the record takes the change, the first step is restart_step's, and the
// first iterate of each solved node is the step's end along its rate of
// change under the new letters (near the switch) or as the history that
// ends predicts it (elsewhere, where the switch leaves the rates as they
// were), so that the step's first VARIABLES1 sees the change under way,
// not the start it came from, and the corrector starts within the step's
// own error.
void restart_history(GearState& g) {
  const int nt = g.net.nt;
  for (int i = 1; i <= nt; ++i) g.with_change[static_cast<std::size_t>(i - 1)] = g.net.t(i);
  // The heat sources hold the power of the heaters as the record has them
  // (the last VARIABLES1 heated by those states): the rates of the new
  // history take the power of the switched ones.
  g.letters.switch_heater_power(g.net, g.changed);
  g.letters.take(g.net, g.changed);
  g.nd = g.letters.solved;
  next_step_end(g, GLOR.TIMEND, restart_step(g));
  const double h = GLOR.DTIMEU;
  // The prediction of the history that ends, for the nodes not marked.
  const bool predicted = g.hist != 0;
  if (predicted) {
    restore_temperatures(g, "S5PRED");
    S5PRED(g);
    for (int i = 1; i <= nt; ++i) g.first[static_cast<std::size_t>(i - 1)] = g.net.t(i);
  }
  for (int i = 1; i <= nt; ++i) g.net.t(i) = g.with_change[static_cast<std::size_t>(i - 1)];
  start_history(g);
  g.nominal = h;
  for (int i = 1; i <= nt; ++i) {
    if (!g.solved(i)) continue;
    const std::size_t u = static_cast<std::size_t>(i - 1);
    if (g.marks[u] != 0) {
      g.net.t(i) += h * g.correction[u];
    } else if (predicted && g.with_change[u] == g.slab(1, i) - GLOR.TABS) {
      g.net.t(i) = g.first[u];
    }
  }
  for (const int i : g.near) g.marks[static_cast<std::size_t>(i - 1)] = 0;
  g.near.clear();
  // (A history one level deep predicts nothing: the coefficient store is
  // set up, the first iterate noted.)
  S5PRED(g);
}

// The change comes in at the step's start and the history restarts with
// it. A change seen by the corrector (`keep`) is kept by the step; one that
// switches back a letter which the step before took from its start and had
// to keep against its statements is a chatter (the run ends).
void take_from_start(GearState& g, bool keep) {
  const double t0 = GLOR.TIMEO;
  if (keep && t0 == g.kept_end && g.overruled_before)
    for (const int pos : g.changed)
      if (holds(g.kept_before, pos)) {
        chatter(g, pos);
        return;
      }
  if (t0 != g.taken_at) {
    g.taken_at = t0;
    g.kept.clear();
    g.overruled = false;
  }
  if (keep)
    for (const int pos : g.changed)
      if (!holds(g.kept, pos)) g.kept.push_back(pos);
  restart_history(g);
}

// The state of the corrector pass whose VARIABLES1 showed a change (its
// temperatures, slab 9 and the step's end), kept while probes run and put
// back after them.
void keep_pass(GearState& g) {
  for (int i = 1; i <= g.net.nt; ++i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    g.pass_t[u] = g.net.t(i);
    g.pass_given[u] = g.slab(9, i);
  }
}

void back_to_pass(GearState& g, double t1) {
  for (int i = 1; i <= g.net.nt; ++i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    g.net.t(i) = g.pass_t[u];
    g.slab(9, i) = g.pass_given[u];
  }
  sol_step_to(t1);
  sol_before_end_time();
}

// A change seen by a VARIABLES1 of the corrector, placed: the step is
// placed to end at the last instant without it (with the letters and the
// history it started with; true), or the change comes in at the step's
// start (the history restarts; true), or the step keeps a change it took
// from its start against a VARIABLES1 that switches it back (false: the
// corrector goes on; true: the pass again, after a probe).
bool place_change(GearState& g) {
  const double t0 = GLOR.TIMEO, t1 = GLOR.TIMEN;
  // The step placed to end at a located switch: a VARIABLES1 of it that
  // shows that switch again (its corrected temperatures a little off those
  // the search predicted) leaves it to the next step.
  if (t1 == g.switch_lo) {
    bool same = true;
    for (const int pos : g.changed) same = same && holds(g.located, pos);
    if (same) {
      g.letters.put(g.net, g.changed);
      return false;
    }
  }
  // A letter the step took from its start switched back. The first time in
  // the step that this alone is the change, one probe tells a switch back
  // at the step's start (a rule without a band that its own switch undoes)
  // from a switch of its own later in the step (a band crossed again, a
  // step longer than the first after a switch should be), which is placed
  // as any other. The step keeps the first kind.
  bool searched = false, from_probe = false;
  double lo = t0;
  if (t0 == g.taken_at && !g.kept.empty()) {
    std::vector<int>& back = g.extra;
    back.clear();
    std::size_t others = 0;
    for (const int pos : g.changed) {
      if (holds(g.kept, pos)) {
        back.push_back(pos);
      } else {
        g.changed[others++] = pos;
      }
    }
    if (!back.empty() && others == 0 && !g.overruled) {
      g.changed.swap(back);
      const double at = one_after(t0, switch_resolution());
      if (at < t1) {
        keep_pass(g);
        note_change(g);
        searched = true;
        if (!probe(g, at, t0, t1)) {
          sol_step_to(t1);
          lo = search_switch(g, from_probe, at);
        }
        if (!(lo > t0)) {
          g.letters.put(g.net, g.changed);
          put_back_extra(g);
          back_to_pass(g, t1);
          g.overruled = true;
          return true;
        }
      }
    }
    if (!searched && !back.empty()) {
      g.letters.put(g.net, back);
      g.overruled = true;
      g.changed.resize(others);
      if (g.changed.empty()) return false;
    }
  }
  if (!searched) {
    note_change(g);
    searched = true;
    if (t0 != g.switch_lo) {
      lo = search_switch(g, from_probe, t0);
    } else {
      // The step from a located switch takes it from its start. A heater's
      // band may have been defined again between the steps (a set point
      // that moves): a change of heaters alone is taken there when their
      // rules give it one resolution after the start, and searched for as
      // any change from there on when they do not.
      const double at = one_after(t0, switch_resolution());
      if (at < t1 && heaters_only(g) && !heaters_switch_at(g, at, t0, t1)) {
        sol_step_to(t1);
        lo = search_switch(g, from_probe, at);
      } else {
        searched = false;
      }
    }
  }
  const double tabs = GLOR.TABS;
  if (lo > t0) {
    // Located: the step ends just before the change, as it started.
    g.letters.put(g.net, g.changed);
    put_back_extra(g);
    g.switch_lo = lo;
    g.located.assign(g.changed.begin(), g.changed.end());
    restore_temperatures(g, "S5PRED");
    sol_step_to(lo);
    sol_before_end_time();
    S5PRED(g);
    return true;
  }
  sol_step_to(t1);
  if (from_probe) {
    // The letters and what the statements set at the first instant of the
    // step; the temperatures the probe gave go back.
    for (int i = 1; i <= g.net.nt; ++i)
      if (g.slab(9, i) == g.net.t(i)) g.net.t(i) = g.slab(g.r, i) - tabs;
  } else {
    // The letters and the temperatures that the VARIABLES1 which showed
    // the change left.
    for (std::size_t k = 0; k < g.changed.size(); ++k) g.letters.put_letter(g.net, g.changed[k], g.changed_to[k]);
    for (int i = 1; i <= g.net.nt; ++i) g.net.t(i) = g.with_change[static_cast<std::size_t>(i - 1)];
  }
  if (searched) put_back_extra(g);
  take_from_start(g, true);
  return true;
}

}  // namespace

bool s5_statuses(GearState& g) {
  const bool flagged = stat_getstatst() != 0;
  g.changed.clear();
  g.letters.differing_nodes(g.net, g.changed);
  // A letter outside its set ends the run here, whether or not the
  // statement that set it raised the flag.
  if (flagged || !g.changed.empty()) require_known_letters(g.name);
  if (flagged) {
    stat_setstatst(0);
    g.letters.differing_conductors(g.net, g.changed);
  } else if (!g.changed.empty()) {
    // Node letters changed without the flag are taken as they are, without
    // a restart; a flag that changed no letter costs nothing.
    g.letters.take(g.net, g.changed);
    g.nd = g.letters.solved;
    g.changed.clear();
  }
  // A heater's thermostat switches its power without the flag.
  g.letters.differing_heaters(g.net, g.changed);
  if (g.changed.empty()) return false;
  return place_change(g);
}

void s5_between_steps(GearState& g) {
  g.changed.clear();
  if (stat_getstatst() != 0) {
    require_known_letters(g.name);
    stat_setstatst(0);
    g.letters.differing_nodes(g.net, g.changed);
    g.letters.differing_conductors(g.net, g.changed);
  }
  g.letters.differing_heaters(g.net, g.changed);
  if (!g.changed.empty()) take_from_start(g, false);
}

void s5_passes(GearState& g, void (*corrector)(GearState&), std::string_view loop) {
  for (long long pass = 1;; ++pass) {
    S5PRED(g);
    corrector(g);
    S5CHCK(g);
    if (g.stop != 0 || at_end(g)) return;
    if (pass >= 2000000001LL) {
      report(named(g.name, ": Maximum number of timesteps exceeded"), 4, 1, loop);
      return;
    }
  }
}

void S5SLVE(GearState& g) {
  g.TH(1) = GLOR.TIMEO;
  for (int i = 2; i <= 8; ++i) g.TH(i) = 0.0;
  s5_start(g);
  s5_passes(g, S5CORR, "S5SLVE");
}

void s5_drive(std::string_view name, void (*loop)(GearState&)) {
  const SolutionRoutineSummary summary(name);
  GearState g;
  // The heaters the step loop holds are let go on every return, a fatal
  // one included.
  struct Release {
    GearState& g;
    ~Release() { g.letters.hold_heaters(false); }
  } release{g};
  g.name = name;
  g.net = th_network();
  for (double& th : g.th) th = 0.0;

  TrfFrame f;
  const SolRequired required[] = {{"NLOOP", SLUNDF(GLOI.NLOOP), 3}, {"RELXCA", SDUNDF(GLOR.RELXCA), 4}};
  // The frame checks the constants and takes the event list; the work space
  // is checked here: 13 NT words must fit from the real top, of which the
  // first 12 NT + 1 are held for the whole call.
  const TrfFinite finite{6, false, SolMaxStep::kAfterVariables1};
  const bool solve = trf_open(f, name, false, required, finite, 5, gar_dystor_record, 0, 0);
  g.TH(1) = GLOR.TIMEO;  // as the frame took it (an undefined TIMEO settled)
  const int top = FLAGS(fw_nextdynamiccorereal);
  const std::int64_t dystor = FLAGS(fw_dystor);
  const std::int64_t need = static_cast<std::int64_t>(top) + 13LL * g.net.nt;
  if (need > dystor) {
    report(gar_worktext(name, need - dystor), 4, 5, name);
    f.solve = false;
    sol_finish(f);
    return;
  }
  f.core.take_real(12LL * g.net.nt + 1);
  if (!solve) {
    sol_finish(f);
    return;
  }
  th_take_scratch(g.with_change, g.net.nt);
  th_take_scratch(g.correction, g.net.nt);
  th_take_scratch(g.first, g.net.nt);
  th_take_scratch(g.pass_t, g.net.nt);
  th_take_scratch(g.pass_given, g.net.nt);
  th_take_scratch(g.marks, g.net.nt);
  {
    // The lists of letter positions never outgrow every letter, the heaters'
    // thermostats included.
    std::size_t heaters = 0;
    for (const htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater) ++heaters;
    const std::size_t letters = static_cast<std::size_t>(g.net.nt) + static_cast<std::size_t>(g.net.ngl) +
                                static_cast<std::size_t>(g.net.ngr) + static_cast<std::size_t>(g.net.ngf) + heaters;
    try {
      for (std::vector<int>* v : {&g.changed, &g.extra, &g.located, &g.kept, &g.kept_before}) v->reserve(letters);
      g.near.reserve(static_cast<std::size_t>(g.net.nt));
      g.changed_to.reserve(letters);
    } catch (const std::bad_alloc&) {
      th_allocation_failed();
    } catch (const std::length_error&) {
      th_allocation_failed();
    }
  }
  g.lenw = dystor - top + 1;
  g.w = gar_dynamiccorereal.from(top, g.lenw);
  g.clock = &f.clock;

  // The state at the start, shown with DTIMEU = CSGMIN. DTMAX is first read
  // by the first step, after VARIABLES1, which may set it.
  sol_clock_at_start();
  trf_start_services();
  if (!sol_require_max_step(f, finite.code)) {
    f.solve = false;
    sol_finish(f);
    return;
  }
  sol_show_step(GLOR.CSGMIN);
  OUTPUT();

  // First output time. An output interval that does not advance the output
  // time leaves the output at TIMEND (and at events) only.
  f.clock.nominal = GLOR.OUTINT > 0.0 ? GLOR.TIMEO + GLOR.OUTINT : std::numeric_limits<double>::quiet_NaN();
  sol_aim_output(f.clock, GLOR.TIMEO);

  // First step.
  g.nominal = first_step_length();
  next_step_end(g, f.clock.next, g.nominal);

  loop(g);
  sol_finish(f);
}

void SLGEAR() { s5_drive("SLGEAR", S5SLVE); }
