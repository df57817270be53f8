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
#include "modeldata/event_arrays.h"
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

// Length of the first step of a call: DTIMEI bounded by DTMIN and DTMAX, an
// undefined DTIMEI counting as DTMAX.
double first_step_length() {
  return sol_clamp_step((std::isnan(GLOR.DTIMEI) || SDUNDF(GLOR.DTIMEI)) ? GLOR.DTMAX : GLOR.DTIMEI, kSolStepAsked);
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

// Whether an output at TIMEN = tout, interpolated through the last k + 1
// solutions, would take a solved node that follows its balance across a
// jump of the heat flows: the oldest of those solutions lies at or before
// the jump, and the output after it.
bool across_jump(GearState& g, double tout) {
  return !std::isnan(g.jump) && tout > g.jump && g.TH(GearState::ring(g.r - g.k)) <= g.jump;
}

// The solved nodes that follow their balance within the last step (no
// capacitance, or a negligible one: s5_follows_balance) brought to the
// balance of their heat flows as the sources and the other temperatures
// stand (s5_balance). A balance that is not a finite number ends the
// sweeps, that node left as it was.
void balance_algebraic(GearState& g) {
  const double alpha = g.alpha;
  g.alpha = 0.0;
  const double step = last_step(g);
  g.steady.clear();
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i) && s5_follows_balance(g, i, s5_row_sums(g, i), step)) g.steady.push_back(i);
  s5_balance(
      g, g.steady, "S5OUTP",
      [&g](int i) {
        const S5RowSums s = s5_row_sums(g, i);
        return s5_residual(s) / s.d;
      },
      [](int) {});
  g.alpha = alpha;
}

// Whether an event time ends the step just accepted (an event array pulled
// its end there).
bool on_event(GearState& g) {
  if (g.clock->nev <= 0) return false;
  double e = std::nextafter(GLOR.TIMEN, std::numeric_limits<double>::infinity());
  LEVTIM(g.clock->events, "TIMESTEP", g.clock->nev, GLOR.TIMEO, e);
  return e <= GLOR.TIMEN;
}

}  // namespace

// The step end is placed by the clock's rule; TIMEM just below it, where
// the backward-difference equations of the step hold, so that the user's
// time-dependent data (loads of the analysis case, heater laws,
// statements) stand for that time, and a switch at the step's end is not
// in force yet.
void s5_next_step_end(GearState& g, double limit, double s) {
  sol_place_step(*g.clock, limit, s);
  sol_before_end_time();
}

void s5_note_step_temperatures(GearState& g) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  for (int i = 1; i <= g.net.nt; ++i) g.slab(9, i) = g.solved(i) ? g.net.t(i) : none;
}

void s5_restore_temperatures(GearState& g, std::string_view routine) {
  const double tabs = GLOR.TABS;
  LoopGuard guard(routine);
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    g.net.t(i) = g.slab(g.r, i) - tabs;
  }
}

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
  s5_note_step_temperatures(g);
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
    // A proportional heater counts the step by the regime it was solved in.
    g.letters.count_regimes();
    g.heater_before2 = mlastheater;
    V20001();
    g.defined2 = mlastheater != g.heater_before2;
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
  s5_restore_temperatures(g, "S5TSET");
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
  htr_proportional_after_statements();
  if (stat_getstatst() != 0) require_known_letters(g.name);
  // The output shows the heaters as the step solved it: a thermostat that
  // its VARIABLES1 alone would switch, at an instant within an accepted
  // step whose end did not, keeps its state.
  g.letters.put_heaters();
  const bool within = tout < g.TH(g.r) - kThGearEndFraction * last_step(g);
  // A heater the step's VARIABLES2 defined heats from the step's end: an
  // output within the step shows the loads without it.
  if (within && g.defined2)
    for (const htr_HeaterRecord* h = g.heater_before2 != nullptr ? g.heater_before2->nextHeater : mfirstheater;
         h != nullptr; h = h->nextHeater)
      htr_remove_power(*h);
  // A solved node without capacitance, or with a negligible one, follows
  // the heat flows at once: it has no rate of its own for the polynomial
  // to carry, and the error test holds the steps' ends, not what lies
  // between them (where only such nodes are solved nothing bounds the step
  // but DTMAX, and a load faster than the step passes between its ends).
  // An output within the step, or after a jump of the heat flows (a load
  // switched at an event time, a switch) whose polynomial reaches back
  // across it, shows the node's balance at the output's own time: the
  // loads of its VARIABLES1, the other nodes as interpolated.
  if (within || across_jump(g, tout)) balance_algebraic(g);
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
  s5_restore_temperatures(g, "S5OUTP");
}

void S5ORDR(GearState& g) {
  const int kmax = g.k + 1 < 6 ? g.k + 1 : 6;
  const double tn = GLOR.TIMEN, relxca = GLOR.RELXCA;
  double s = 0.0, best = 0.0;
  int chosen = g.k;
  // The order falls by at most one an evaluation. Each order's estimate
  // reads one sample of its difference, which passes near zero wherever
  // that derivative of the solution does (a wave load every half period);
  // taken from a high order at once, such an order would run the steps to
  // the next evaluation at the same length, and the error test, which
  // holds the corrector's last increment, never sees its error.
  const int kmin = g.k > 1 ? g.k - 1 : 1;
  for (int q = 1; q <= kmax; ++q) {
    s = s + 1.0 / (tn - g.TH(GearState::ring(g.r - q)));
    if (q < kmin) continue;
    const double e = weighted_norm(g, GearState::ring(g.r - q - 1));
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
  gear_switch_accepted(g);
  if (on_event(g)) g.jump = GLOR.TIMEN;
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
  s5_next_step_end(g, gear_switch_bound(g), GLOR.DTIMEU);
}

void s5_start_history(GearState& g) {
  g.TH(1) = GLOR.TIMEO;
  for (int i = 2; i <= 8; ++i) g.TH(i) = 0.0;
  const double tabs = GLOR.TABS;
  for (int i = 1; i <= g.net.nt; ++i) {
    g.slab(1, i) = g.net.t(i) + tabs;
    g.slab(11, i) = 1.0;
    for (int s = 2; s <= 8; ++s) g.slab(s, i) = 0.0;
  }
  gear_switch_forget(g);
  g.k = 1;
  g.r = 1;
  g.hist = g.evalcount = g.converged = g.stop = 0;
  g.history_steps = 0;
  g.alpha = 0.0;
  for (double& c : g.c) c = 0.0;
}

void s5_start(GearState& g) {
  // The letters as they stand now are the ones the history starts with.
  require_known_letters(g.name);
  g.letters.start(g.net);
  g.nd = g.letters.solved;
  // The on/off heaters switch as the letters do, where the steps place
  // their switches (the driver lets them go on every return).
  htr_hold_on_off(true);
  if (stat_getstatst() != 0) stat_setstatst(0);
  s5_start_history(g);
  g.jump = std::numeric_limits<double>::quiet_NaN();
  try {
    g.steady.reserve(static_cast<std::size_t>(g.net.nt));
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  } catch (const std::length_error&) {
    th_allocation_failed();
  }
  g.sw.held.clear();
  g.sw.held_end = std::numeric_limits<double>::quiet_NaN();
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
  // The on/off heaters, held by the step loop, are let go on every return,
  // a fatal one included.
  struct Release {
    ~Release() { htr_hold_on_off(false); }
  } release;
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
  gear_switch_size(g);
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
  s5_next_step_end(g, f.clock.next, g.nominal);

  loop(g);
  sol_finish(f);
}

void SLGEAR() { s5_drive("SLGEAR", S5SLVE); }
