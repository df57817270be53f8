#include "thermal/gear_switch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "casedata/status_flag.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/node_copies.h"
#include "modeldata/status_letters.h"
#include "platform/text.h"
#include "solution/clock.h"
#include "thermal/gear.h"
#include "thermal/gear_jacobian.h"
#include "thermal/scratch.h"
#include "thermal/thermal_constants.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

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

// Whether t has no decimal digit below the unit `scale` rounds down to (a
// power of ten): a time a statement names, beside the times of a
// halving.
bool named_time(double t, double scale) {
  if (!(scale > 0.0) || !std::isfinite(t)) return false;
  const double q = std::pow(10.0, std::floor(std::log10(scale)));
  const double m = t / q;
  return std::fabs(m - std::nearbyint(m)) <= 1e-9 * std::fmax(1.0, std::fabs(m));
}

}  // namespace

double gear_one_after(double t, double res) {
  return t + res > t ? t + res : std::nextafter(t, std::numeric_limits<double>::infinity());
}

double gear_switch_resolution() { return std::fmax(GLOR.DTMIN, kThGearSwitchShare * (GLOR.TIMEN - GLOR.TIMEO)); }

GearFound gear_search(const GearSpan& span, GearProbe shows) {
  const double t0 = span.t0, t1 = span.t1, res = span.res;
  GearFound f;
  f.lo = t0;
  if (!(gear_one_after(t0, res) < t1)) return f;
  auto ask = [&f, &shows](double t) {
    ++f.probes;
    return shows(t);
  };
  double lo = span.from, hi = t1;
  if (span.start_first && lo == t0) {
    const double at = gear_one_after(t0, res);
    if (ask(at)) {
      f.seen = true;
      return f;
    }
    lo = at;
  }
  int confirms = kThGearSwitchConfirms;
  const double named = kThGearSwitchNamed * (t1 - t0);
  LoopGuard guard("S5SRCH");
  while (hi - lo > res) {
    guard.pass();
    // While the tries of a round time last, the roundest time of the whole
    // span, its start included (its try is the instant one resolution
    // later: a switch at an event time that ended the last step); then
    // that of the span's middle half.
    double t = confirms > 0 ? roundest_within(lo, hi) : roundest_between(lo, hi);
    if (t == lo) {
      const double next = gear_one_after(lo, res);
      if (!(next < hi)) break;
      --confirms;
      if (ask(next)) {
        hi = next;
        f.seen = true;
        break;
      }
      lo = next;
      continue;
    }
    if (!(lo < t && t < hi)) t = 0.5 * (lo + hi);
    if (!(lo < t && t < hi)) break;
    if (ask(t)) {
      hi = t;
      f.seen = true;
      continue;
    }
    lo = t;
    const bool by_name = named_time(t, named);
    if (confirms == 0 && !by_name) continue;
    const double next = gear_one_after(t, res);
    if (!(next < hi)) continue;
    if (ask(next)) {
      hi = next;
      f.seen = true;
      break;
    }
    lo = next;
    if (!by_name) --confirms;
  }
  // No instant within the step showed the switch: the step's end itself
  // (a rule whose memory lies outside the letters shows nothing from the
  // step's letters: the switch comes in at the start).
  if (!f.seen && !ask(t1)) return f;
  f.lo = lo;
  return f;
}

namespace {

// ---------------------------------------------------------------------------
// The state of the pass that showed a switch, and the probes.

std::size_t conductor_count(const ThNetwork& net) {
  return static_cast<std::size_t>(net.ngl) + static_cast<std::size_t>(net.ngr) + static_cast<std::size_t>(net.ngf);
}

GearHeaterState state_of(const htr_HeaterRecord& h) {
  return {h.onTemperature, h.offTemperature, h.measuredTemperature, h.heaterPower, h.demandPower, h.thermostatState,
          h.isOn,          h.wasOn};
}

void put_state(htr_HeaterRecord& h, const GearHeaterState& s) {
  h.onTemperature = s.onTemperature;
  h.offTemperature = s.offTemperature;
  h.measuredTemperature = s.measuredTemperature;
  h.heaterPower = s.heaterPower;
  h.demandPower = s.demandPower;
  h.thermostatState = s.thermostatState;
  h.isOn = s.isOn;
  h.wasOn = s.wasOn;
}

// The state of the corrector pass whose VARIABLES1 showed the switch: its
// temperatures and slab 9, every letter, the heaters, the user constants,
// the predictor's coefficients and the step's end.
struct PassTimes {
  double timen;
  double c[9];
};

// n values from `from` to `to` (nothing when n is not positive: an empty
// array may have no storage).
template <class T>
void copy_values(T* to, const T* from, std::int64_t n) {
  if (n > 0) std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(T));
}

// The letters of a letter array as bytes (a letter is one character).
static_assert(sizeof(plat::Text<1>) == 1);
const char* bytes(const plat::Text<1>* p) { return reinterpret_cast<const char*>(p); }
char* bytes(plat::Text<1>* p) { return reinterpret_cast<char*>(p); }

void keep_pass(GearState& g, PassTimes& times) {
  GearSwitch& sw = g.sw;
  const int nt = g.net.nt;
  copy_values(sw.pass_t.data(), g.net.t.data(), nt);
  copy_values(sw.pass_given.data(), g.w.data() + 9LL * nt, nt);
  char* to = sw.pass_letters.data();
  copy_values(to, bytes(g.net.tstat.data()), nt);
  copy_values(to += nt, bytes(g.net.glacts.data()), g.net.ngl);
  copy_values(to += g.net.ngl, bytes(g.net.gracts.data()), g.net.ngr);
  copy_values(to + g.net.ngr, bytes(g.net.gfacts.data()), g.net.ngf);
  sw.pass_heaters.clear();
  try {
    for (const htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
      sw.pass_heaters.push_back(state_of(*h));
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  }
  sw.pass_last = mlastheater;
  copy_values(sw.pass_reals.data(), gar_userconstvaluesreal.data(), static_cast<std::int64_t>(sw.pass_reals.size()));
  copy_values(sw.pass_ints.data(), gar_userconstvaluesint.data(), static_cast<std::int64_t>(sw.pass_ints.size()));
  times.timen = GLOR.TIMEN;
  for (int k = 0; k < 9; ++k) times.c[k] = g.c[k];
}

// Everything back as the pass left it: what a probe changed (the letters,
// the temperatures, the heaters, a heater it defined, the user constants,
// the predictor's coefficients, the step's end; the status-changed flag
// the pass raised is cleared).
void back_to_pass(GearState& g, const PassTimes& times) {
  GearSwitch& sw = g.sw;
  const int nt = g.net.nt;
  copy_values(g.net.t.data(), sw.pass_t.data(), nt);
  copy_values(g.w.data() + 9LL * nt, sw.pass_given.data(), nt);
  const char* from = sw.pass_letters.data();
  copy_values(bytes(gar_thermalnodestatuses.data()), from, nt);
  copy_values(bytes(gar_linearcondacts.data()), from += nt, g.net.ngl);
  copy_values(bytes(gar_radiativecondacts.data()), from += g.net.ngl, g.net.ngr);
  copy_values(bytes(gar_fluidiccondacts.data()), from + g.net.ngr, g.net.ngf);
  htr_forget_after(sw.pass_last);
  std::size_t k = 0;
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr && k < sw.pass_heaters.size(); h = h->nextHeater)
    put_state(*h, sw.pass_heaters[k++]);
  copy_values(gar_userconstvaluesreal.data(), sw.pass_reals.data(), static_cast<std::int64_t>(sw.pass_reals.size()));
  copy_values(gar_userconstvaluesint.data(), sw.pass_ints.data(), static_cast<std::int64_t>(sw.pass_ints.size()));
  for (int q = 0; q < 9; ++q) g.c[q] = times.c[q];
  sol_step_to(times.timen);
  sol_before_end_time();
  stat_setstatst(0);
}

// The switch being placed, seen by a VARIABLES1 of the step from t0 to t1:
// the letters it left at the changed positions, the temperatures to
// restart from if it comes in at the step's start (those the step gave go
// back to the accepted solution; what the statements set stays) and, for
// the probes, the correction the step gave each solved node at its end
// over the prediction there. Leaves the temperatures at the prediction.
void note_change(GearState& g) {
  GearSwitch& sw = g.sw;
  const double tabs = GLOR.TABS;
  sw.changed_to.clear();
  for (const int pos : sw.changed) sw.changed_to.push_back(g.letters.letter_at(g.net, pos));
  for (int i = 1; i <= g.net.nt; ++i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    // Slab 9 holds the temperature the step last gave each solved node.
    sw.correction[u] = g.solved(i) ? g.slab(9, i) : 0.0;
    sw.with_change[u] = g.slab(9, i) == g.net.t(i) ? g.slab(g.r, i) - tabs : g.net.t(i);
  }
  s5_restore_temperatures(g, "S5PRED");
  S5PRED(g);
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i)) sw.correction[static_cast<std::size_t>(i - 1)] -= g.net.t(i);
}

// The temperatures of the step from t0 to t1 moved on to the instant t
// (TIMEN there): the prediction at t and the share (t - t0) / (t1 - t0) of
// the step's own correction at its end, so that at t1 they are those of
// the VARIABLES1 that showed the switch. A node without capacitance takes
// the whole correction: its temperature is the balance of the instant, and
// what the correction holds of a jump (a heater's power switched at the
// step's start) is there from the start on.
void move_to(GearState& g, double t, double t0, double t1) {
  s5_restore_temperatures(g, "S5PRED");
  sol_step_to(t);
  S5PRED(g);
  const double share = (t - t0) / (t1 - t0);
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i))
      g.net.t(i) +=
          (std::fabs(g.net.cap(i)) >= kThZero ? share : 1.0) * g.sw.correction[static_cast<std::size_t>(i - 1)];
  s5_note_step_temperatures(g);
}

void copy_tied(GearState& g) {
  if (g.net.lencopy >= 2) SSNCNT(g.net.lenthermal, g.net.lencopy, g.net.nt, g.net.pcs, g.net.t);
}

// One probe of the search within the step from t0 to t1: VARIABLES1 asked
// for the instant just before t (TIMEO, TIMEN and TIMEM all there, DTIMEU
// kept) from the step's own state there: the letters the step started
// with at the changed positions, every heater at the state it started
// with, the temperatures of the step moved on to t (move_to) and the tied
// nodes copied from them. Whether the letters it leaves at the changed
// positions, the heaters' decisions taken after the statements, differ
// from the record. Everything it changed goes back to the pass's state.
bool probe(GearState& g, double t, double t0, double t1, const PassTimes& times) {
  g.letters.put(g.net, g.sw.changed);
  g.letters.put_heaters();
  move_to(g, t, t0, t1);
  copy_tied(g);
  const SolInstant kept = sol_instant_before(t);
  V10001();
  htr_proportional_after_statements();
  sol_instant_back(kept);
  if (stat_getstatst() != 0) require_known_letters(g.name);
  g.sw.scratch.clear();
  g.letters.read_heaters(g.net, g.sw.scratch);
  // A heater defined by the statements shows as a letter does, when the
  // switch being placed is a definition.
  const bool shows =
      g.letters.differs_at(g.net, g.sw.changed) || (g.sw.defined != nullptr && mlastheater != g.sw.pass_last);
  // What the earliest probe that showed the switch saw: the letters its
  // first instant brings.
  if (shows && t < g.sw.early_at) {
    g.sw.early_at = t;
    g.sw.early_defined = g.sw.defined != nullptr && mlastheater != g.sw.pass_last;
    for (std::size_t k = 0; k < g.sw.changed.size(); ++k)
      g.sw.early_to[k] = g.letters.letter_at(g.net, g.sw.changed[k]);
  }
  back_to_pass(g, times);
  return shows;
}

// The report of a switch that chatters: the letter at `pos`, switched at
// `at` and held there one resolution against its switch back, is switched
// back and undone again within one resolution. Names the node, the heater,
// or the conductor and the nodes it joins, and the time of the switch.
void chatter(GearState& g, int pos, double at) {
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
    cause.append(" back and forth at TIMEM = ")
        .append(when)
        .append(" (a rule without a band that its own switch undoes)");
  }
  s5_failed(g, g.bynode ? "S6CONV" : "S5CONV", node, cause);
}

// The thermal nodes a conductor joins, by the conductor's position (two
// words each, 0 for a fluid end), from the linked list, made once per call
// when a conductor first switches.
void conductor_ends(GearState& g) {
  if (!g.sw.ends.empty()) return;
  const int nt = g.net.nt;
  const std::size_t nc = static_cast<std::size_t>(g.net.ngl) + static_cast<std::size_t>(g.net.ngr) +
                         static_cast<std::size_t>(g.net.ngf);
  try {
    g.sw.ends.assign(2 * nc + 2, 0);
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
      g.sw.ends[2 * c] = i;
      if (j <= nt) g.sw.ends[2 * c + 1] = j;
    }
  }
  // A conductor of a tied copy moves the node it copies: the copy has no
  // balance of its own, its source takes its conductors in.
  const ThNetwork& net = g.net;
  if (net.lencopy < 2) return;
  std::vector<int> source;
  try {
    source.resize(static_cast<std::size_t>(nt) + 1, 0);
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  }
  ssn_each_copy(net.lenthermal, net.lencopy, net.pcs, "SSNCNT", [&source, nt](int from, int to) {
    if (to >= 1 && to <= nt && from >= 1 && from <= nt) source[static_cast<std::size_t>(to)] = from;
  });
  for (int& e : g.sw.ends)
    if (e >= 1 && e <= nt && source[static_cast<std::size_t>(e)] != 0) e = source[static_cast<std::size_t>(e)];
}

// Marks node i (once) and lists it.
void mark(GearState& g, int i) {
  unsigned char& m = g.sw.marks[static_cast<std::size_t>(i - 1)];
  if (m != 0) return;
  m = 1;
  g.sw.near.push_back(i);
}

// Marks the solved neighbours of the listed nodes from `from` on that are
// solved or switched themselves (a boundary whose class stays has no rate
// of its own and passes none on).
void mark_neighbours(GearState& g, std::size_t from) {
  const std::size_t to = g.sw.near.size();
  for (std::size_t k = from; k < to; ++k) {
    const int i = g.sw.near[k];
    if (!g.solved(i) && !holds(g.sw.changed, i - 1)) continue;
    const ThNetwork& net = g.net;
    if (net.cptrs(1, i) == 0) {
      // A tied copy at load: its pairs are in the linked list only.
      int sublist = 0, p = 0, cond = 0, j = 0;
      for (;;) {
        sunpak_next(0, net.nt, i, net.tstat, net.pcs, net.ptrs, sublist, p, cond, j);
        if (p == 0) break;
        if (j <= net.nt && g.solved(j)) mark(g, j);
      }
      continue;
    }
    // The compact list, its GL, GR and GF pairs in the linked list's order;
    // a neighbour of status "X" or "C" is passed over as that walk does.
    for (int sub = 1; sub <= 5; sub += 2)
      for (int p = 0, s = net.cptrs(sub, i); p < net.cptrs(sub + 1, i); ++p) {
        const int j = net.cpcs(s + 2 * p);
        if (j > net.nt) continue;
        const char c = net.tstat(j).c[0];
        if (c != 'X' && c != 'C' && g.solved(j)) mark(g, j);
      }
  }
}

// The longest the first step of a restarted history can be: the step the
// order and step choice last made, or the time to TIMEND where that is
// shorter. A node whose capacitance is negligible only within a longer
// step than it can take has a rate of its own there.
double restart_span(const GearState& g) { return std::fmin(g.nominal, GLOR.TIMEND - GLOR.TIMEO); }

// The rate of change of solved node i under the heat balances as they
// stand (alpha 0: no history term), for a restart whose first step is
// about `step`; a node that follows its balance within it (no capacitance,
// or a negligible one) has none of its own.
double restart_rate(GearState& g, int i, double step) {
  if (!g.solved(i) || !(std::fabs(g.net.cap(i)) >= kThZero)) return 0.0;
  const S5RowSums s = s5_row_sums(g, i);
  if (s5_follows_balance(g, i, s, step)) return 0.0;
  return s5_residual(s) / g.net.cap(i);
}

// The second derivative of the first `count` marked nodes as VARIABLES1
// gives it, weighted as restart_step weighs: the heat sources the
// statements, the analysis case and the heaters set change with the time
// and the temperatures (a load that follows the time, a proportional
// heater's power), and so do the temperatures they set (a boundary that
// follows the time), which the heat balances of restart_step hold as the
// VARIABLES1 that showed the switch left them. VARIABLES1 is asked, as a
// probe asks (the tied nodes copied; everything it changed put back), at
// an instant just after TIMEO with the temperatures as they stand, and,
// unless it gave those nodes the sources they had and every boundary the
// temperature it had, again a little later
// with the marked nodes moved on along the rates the first gave: the
// change of those rates over the time between (the heat balances without
// the history term, alpha 0).
double probed_part(GearState& g, std::size_t count) {
  if (count == 0) return 0.0;
  const double t0 = GLOR.TIMEO;
  const double ta = gear_one_after(t0, kThGearSwitchShare * g.nominal);
  const double tb = gear_one_after(ta, ta - t0);
  if (!(t0 < ta && ta < tb)) return 0.0;
  PassTimes times{};
  keep_pass(g, times);
  auto sources = [&g](int i) {
    return (((g.net.qa(i) + g.net.qe(i)) + g.net.qi(i)) + g.net.qr(i)) + g.net.qs(i);
  };
  const double step = restart_span(g);
  auto rate = [&g, step](int i) { return restart_rate(g, i, step); };
  auto variables1 = [&g](double t) {
    copy_tied(g);
    const SolInstant kept = sol_instant_before(t);
    V10001();
    htr_proportional_after_statements();
    sol_instant_back(kept);
  };
  std::vector<double>& first = g.sw.first;
  for (std::size_t k = 0; k < count; ++k) {
    const int i = g.sw.near[k];
    first[static_cast<std::size_t>(i - 1)] = sources(i);
  }
  variables1(ta);
  bool same = true;
  for (std::size_t k = 0; k < count; ++k) {
    const int i = g.sw.near[k];
    same = same && sources(i) == first[static_cast<std::size_t>(i - 1)];
  }
  // A boundary temperature the statements set (one that follows the time)
  // moves the rates of the nodes it joins as a load does; the tied copies
  // follow their sources.
  for (int j = 1; same && j <= g.net.nt; ++j)
    same = g.net.tstat(j).c[0] != 'B' || g.net.t(j) == g.sw.pass_t[static_cast<std::size_t>(j - 1)];
  double a = 0.0;
  if (!same) {
    for (const int i : g.sw.near) first[static_cast<std::size_t>(i - 1)] = rate(i);
    back_to_pass(g, times);
    for (const int i : g.sw.near) g.net.t(i) += (tb - ta) * first[static_cast<std::size_t>(i - 1)];
    variables1(tb);
    for (std::size_t k = 0; k < count; ++k) {
      const int i = g.sw.near[k];
      if (g.solved(i))
        a = std::fmax(a, std::fabs(rate(i) - first[static_cast<std::size_t>(i - 1)]) / (tb - ta) / g.slab(11, i));
    }
  }
  back_to_pass(g, times);
  return std::isfinite(a) ? a : 0.0;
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
  g.sw.near.clear();
  std::size_t switched = 0;  // the nodes the switch moves come first in `near`
  if (local) {
    for (const int pos : g.sw.changed) {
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
        const int i = g.sw.ends[2 * static_cast<std::size_t>(pos - nt) + static_cast<std::size_t>(e)];
        if (i != 0) mark(g, i);
      }
    }
    // So do the heaters defined there.
    for (const htr_HeaterRecord* h : g.sw.brought)
      for (int k = 1; k <= h->numPowerNodes; ++k) mark(g, h->powerNodes(k));
    switched = g.sw.near.size();
    mark_neighbours(g, 0);
    // Elsewhere: y'' = 2 D2 / ((t_n - t_n-1) (t_n - t_n-2)).
    const int r = g.r;
    const double span = (g.TH(r) - g.TH(GearState::ring(r - 1))) * (g.TH(r) - g.TH(GearState::ring(r - 2)));
    const int d2 = GearState::ring(r - 2);
    for (int i = 1; i <= nt; ++i)
      if (g.solved(i) && g.sw.marks[static_cast<std::size_t>(i - 1)] == 0)
        a = std::fmax(a, std::fabs(2.0 * g.slab(d2, i) / span) / g.slab(11, i));
  } else {
    for (int i = 1; i <= nt; ++i) mark(g, i);
  }
  const std::size_t inner = g.sw.near.size();
  if (local) mark_neighbours(g, switched);
  for (const int i : g.sw.near) g.slab(9, i) = 0.0;
  const double step = restart_span(g);
  auto rate = [&g, step](int i) { return restart_rate(g, i, step); };
  double vmax = 0.0;
  for (const int i : g.sw.near) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    g.sw.correction[u] = rate(i);
    vmax = std::fmax(vmax, std::fabs(g.sw.correction[u]));
  }
  double h = g.nominal;
  if (vmax > 0.0 && std::isfinite(vmax)) {
    // Along the rates by a tenth of a kelvin at the most.
    const double delta = std::fmin(1.0e-3 * g.nominal, 0.1 / vmax);
    for (const int i : g.sw.near) g.net.t(i) += delta * g.sw.correction[static_cast<std::size_t>(i - 1)];
    double b = 0.0;
    for (std::size_t k = 0; k < inner; ++k) {
      const int i = g.sw.near[k];
      if (g.solved(i))
        b = std::fmax(b, std::fabs(rate(i) - g.sw.correction[static_cast<std::size_t>(i - 1)]) / g.slab(11, i));
    }
    a = std::fmax(a, b / delta);
    for (const int i : g.sw.near) g.net.t(i) = g.sw.with_change[static_cast<std::size_t>(i - 1)];
  }
  a = std::fmax(a, probed_part(g, inner));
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
  for (int i = 1; i <= nt; ++i) g.sw.with_change[static_cast<std::size_t>(i - 1)] = g.net.t(i);
  // The heat sources hold the power of the heaters as the record has them
  // (the last VARIABLES1 heated by those states): the rates of the new
  // history take the power of the switched ones.
  g.letters.switch_heater_power(g.net, g.sw.changed);
  g.letters.take(g.net, g.sw.changed);
  g.nd = g.letters.solved;
  s5_next_step_end(g, GLOR.TIMEND, restart_step(g));
  const double h = GLOR.DTIMEU;
  // The prediction of the history that ends, for the nodes not marked.
  const bool predicted = g.hist != 0;
  if (predicted) {
    s5_restore_temperatures(g, "S5PRED");
    S5PRED(g);
    for (int i = 1; i <= nt; ++i) g.sw.first[static_cast<std::size_t>(i - 1)] = g.net.t(i);
  }
  for (int i = 1; i <= nt; ++i) g.net.t(i) = g.sw.with_change[static_cast<std::size_t>(i - 1)];
  s5_start_history(g);
  g.jump = GLOR.TIMEO;
  g.nominal = h;
  for (int i = 1; i <= nt; ++i) {
    if (!g.solved(i)) continue;
    const std::size_t u = static_cast<std::size_t>(i - 1);
    if (g.sw.marks[u] != 0) {
      g.net.t(i) += h * g.sw.correction[u];
    } else if (predicted && g.sw.with_change[u] == g.slab(1, i) - GLOR.TABS) {
      g.net.t(i) = g.sw.first[u];
    }
  }
  for (const int i : g.sw.near) g.sw.marks[static_cast<std::size_t>(i - 1)] = 0;
  g.sw.near.clear();
  // (A history one level deep predicts nothing: the coefficient store is
  // set up, the first iterate noted.)
  S5PRED(g);
}

// The heaters defined since the watch last looked, for the history to
// restart with: listed in `brought` (the restart takes the rates of their
// power nodes afresh), each on/off one watched from now on, its position
// appended to the switch, its thermostat deciding at once from the state
// it was defined with at the temperatures as they stand; and the power
// each gives there added to the heat sources, which the last VARIABLES1
// gave without it.
void watch_defined(GearState& g) {
  GearSwitch& sw = g.sw;
  try {
    for (const htr_HeaterRecord* h = g.letters.last_seen != nullptr ? g.letters.last_seen->nextHeater : mfirstheater;
         h != nullptr; h = h->nextHeater)
      sw.brought.push_back(h);
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  }
  const std::size_t from = sw.changed.size();
  g.letters.watch_new_heaters(g.net, sw.changed);
  for (std::size_t k = from; k < sw.changed.size(); ++k) {
    const int pos = sw.changed[k];
    const htr_HeaterRecord& h = *g.letters.heater_at(g.net, pos);
    const char state = static_cast<char>(h.transientMode == 1 ? htr_thermostat_decision(h, h.thermostatState)
                                                              : htr_proportional_regime(h));
    g.letters.put_letter(g.net, pos, state);
    g.letters.letters[static_cast<std::size_t>(pos)] = state;
  }
  for (const htr_HeaterRecord* h : sw.brought) htr_add_power(*h);
}

// The heaters the showing VARIABLES1 defined, back in the list and
// watched, for the switch to come in at the step's start.
void bring_in_defined(GearState& g) {
  htr_attach(g.sw.defined);
  g.sw.defined = nullptr;
  watch_defined(g);
}

// The heaters the showing VARIABLES1 defined, dropped: the step placed
// before their definition runs without them (its VARIABLES1 defines them
// again at the step that follows).
void drop_defined(GearState& g) {
  htr_free(g.sw.defined);
  g.sw.defined = nullptr;
}

// The switch comes in at the step's start and the history restarts with
// it; a switch seen by the corrector (`taken`) is recorded as taken there,
// for the step to tell a switch back within one resolution.
void take_from_start(GearState& g, bool taken) {
  GearSwitch& sw = g.sw;
  const double t0 = GLOR.TIMEO;
  // A switch taken at the same start before this one stays taken (the
  // restart forgets it).
  const bool again = t0 == sw.taken_at;
  if (again) sw.scratch.assign(sw.taken.begin(), sw.taken.end());
  restart_history(g);
  sw.brought.clear();
  if (again) sw.taken.swap(sw.scratch);
  if (taken || again) sw.taken_at = t0;
  if (taken)
    for (const int pos : sw.changed)
      if (!holds(sw.taken, pos)) sw.taken.push_back(pos);
}

// The step placed to end at t with the letters and the history it
// started with, the switch at the changed positions left to the step from
// t on.
void locate(GearState& g, double t) {
  GearSwitch& sw = g.sw;
  g.letters.put(g.net, sw.changed);
  g.letters.put_heaters();
  sw.located_at = t;
  // The switch the search found there: what its earliest showing probe
  // saw (all the VARIABLES1 showed when none did).
  const bool early = std::isfinite(sw.early_at);
  sw.located.clear();
  for (std::size_t k = 0; k < sw.changed.size(); ++k)
    if (!early || g.letters.differs(g.net, sw.changed[k], sw.early_to[k])) sw.located.push_back(sw.changed[k]);
  sw.located_definition = early ? sw.early_defined : sw.defined != nullptr;
  drop_defined(g);
  s5_restore_temperatures(g, "S5PRED");
  sol_step_to(t);
  sol_before_end_time();
  S5PRED(g);
}

// The letters and the temperatures that the VARIABLES1 which showed the
// switch left (noted by note_change), for the switch to come in at the
// step's start.
void as_shown(GearState& g) {
  GearSwitch& sw = g.sw;
  if (std::isfinite(sw.early_at)) {
    // The switch is what the earliest probe that showed it saw: the
    // positions it left alone drop out of it, with the letters the step
    // started with (they show again where they switch).
    std::size_t kept = 0;
    for (std::size_t k = 0; k < sw.changed.size(); ++k) {
      const int pos = sw.changed[k];
      if (!g.letters.differs(g.net, pos, sw.early_to[k])) {
        g.letters.put_letter(g.net, pos, g.letters.letters[static_cast<std::size_t>(pos)]);
        continue;
      }
      sw.changed[kept] = sw.changed[k];
      sw.changed_to[kept] = sw.early_to[k];
      ++kept;
    }
    sw.changed.resize(kept);
    sw.changed_to.resize(kept);
  }
  for (std::size_t k = 0; k < sw.changed.size(); ++k) g.letters.put_letter(g.net, sw.changed[k], sw.changed_to[k]);
  for (int i = 1; i <= g.net.nt; ++i) g.net.t(i) = sw.with_change[static_cast<std::size_t>(i - 1)];
}

bool subset_of(const std::vector<int>& a, const std::vector<int>& b) {
  for (const int pos : a)
    if (!holds(b, pos)) return false;
  return true;
}

// A switch seen by a VARIABLES1 of the corrector, placed (true: the
// corrector starts again), or left to the next step by the step placed to
// end at it (false).
bool place_change(GearState& g) {
  GearSwitch& sw = g.sw;
  const double t0 = GLOR.TIMEO, t1 = GLOR.TIMEN;
  // The switch located ahead: its letters, and a definition among them
  // when it held one.
  const bool as_located = subset_of(sw.changed, sw.located) && (sw.defined == nullptr || sw.located_definition);
  sw.early_at = std::numeric_limits<double>::infinity();
  // The step placed to end at a located switch: a VARIABLES1 of it that
  // shows that switch again (its corrected temperatures a little off those
  // the probes saw) leaves it to the next step.
  if (t1 == sw.located_at && as_located) {
    g.letters.put(g.net, sw.changed);
    drop_defined(g);
    return false;
  }
  PassTimes times{};
  keep_pass(g, times);
  note_change(g);
  // The step from a located switch takes it from its start: the search
  // found it within one resolution after that start. A heater's band may
  // have been defined again between the steps (a set point that moves):
  // a switch of a heater is asked first one resolution after the start.
  const bool from_located = t0 == sw.located_at && as_located;
  bool heaters = false;
  for (const int pos : sw.changed) heaters = heaters || g.letters.heater_at(g.net, pos) != nullptr;
  if (from_located && !heaters) {
    back_to_pass(g, times);
    as_shown(g);
    bring_in_defined(g);
    take_from_start(g, true);
    return true;
  }
  // A switch back of one the step took at its start is asked first one
  // resolution after the start too.
  bool back = false;
  if (t0 == sw.taken_at)
    for (const int pos : sw.changed) back = back || holds(sw.taken, pos);
  const double res = gear_switch_resolution();
  auto shows = [&g, t0, t1, &times](double t) { return probe(g, t, t0, t1, times); };
  GearSpan span;
  span.t0 = t0;
  span.t1 = t1;
  span.res = res;
  span.from = t0;
  span.start_first = back || from_located;
  sw.early_to.assign(sw.changed.size(), 0);
  const GearFound found = gear_search(span, GearProbe(shows));
  back_to_pass(g, times);
  if (found.lo > t0) {
    locate(g, found.lo);
    return true;
  }
  if (back && found.seen) {
    // Undone within one resolution of its start: a second time in a row
    // (the step before held the same letter), the letter chatters; else
    // the step keeps it for one resolution.
    for (const int pos : sw.changed)
      if (holds(sw.taken, pos) && t0 == sw.held_end && holds(sw.held, pos)) {
        chatter(g, pos, sw.held_end);
        return true;
      }
    for (const int pos : sw.changed)
      if (holds(sw.taken, pos) && !holds(sw.holding, pos)) sw.holding.push_back(pos);
    const double at = gear_one_after(t0, res);
    if (at < t1) {
      locate(g, at);
      return true;
    }
    g.letters.put(g.net, sw.changed);
    g.letters.put_heaters();
    drop_defined(g);
    return false;
  }
  as_shown(g);
  if (std::isfinite(sw.early_at) && !sw.early_defined) {
    drop_defined(g);
  } else {
    bring_in_defined(g);
  }
  take_from_start(g, true);
  return true;
}

}  // namespace

void gear_switch_size(GearState& g) {
  GearSwitch& sw = g.sw;
  const int nt = g.net.nt;
  th_take_scratch(sw.with_change, nt);
  th_take_scratch(sw.correction, nt);
  th_take_scratch(sw.first, nt);
  th_take_scratch(sw.pass_t, nt);
  th_take_scratch(sw.pass_given, nt);
  th_take_scratch(sw.marks, nt);
  th_take_scratch(sw.pass_letters,
                  static_cast<std::int64_t>(nt) + static_cast<std::int64_t>(conductor_count(g.net)));
  try {
    sw.pass_reals.assign(static_cast<std::size_t>(gar_userconstvaluesreal.size()), 0.0);
    sw.pass_ints.assign(static_cast<std::size_t>(gar_userconstvaluesint.size()), 0);
    // The lists of letter positions never outgrow every letter, the
    // heaters' thermostats included (a heater defined during the call may
    // make them grow).
    std::size_t heaters = 0;
    for (const htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater) ++heaters;
    const std::size_t letters = static_cast<std::size_t>(nt) + conductor_count(g.net) + heaters;
    for (std::vector<int>* v : {&sw.changed, &sw.scratch, &sw.located, &sw.taken, &sw.holding, &sw.held})
      v->reserve(letters);
    sw.changed_to.reserve(letters);
    sw.early_to.reserve(letters);
    sw.pass_heaters.reserve(heaters);
    sw.near.reserve(static_cast<std::size_t>(nt));
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  } catch (const std::length_error&) {
    th_allocation_failed();
  }
}

void gear_switch_forget(GearState& g) {
  GearSwitch& sw = g.sw;
  sw.located_at = sw.taken_at = kNone;
  sw.located.clear();
  sw.located_definition = false;
  sw.taken.clear();
  sw.holding.clear();
}

void s5_variables1(GearState& g) {
  copy_tied(g);
  V10001();
  htr_proportional_after_statements();
}

bool s5_statuses(GearState& g) {
  GearSwitch& sw = g.sw;
  const bool flagged = stat_getstatst() != 0;
  sw.changed.clear();
  g.letters.differing_nodes(g.net, sw.changed);
  // A letter outside its set ends the run here, whether or not the
  // statement that set it raised the flag.
  if (flagged || !sw.changed.empty()) require_known_letters(g.name);
  if (flagged) {
    stat_setstatst(0);
    g.letters.differing_conductors(g.net, sw.changed);
  } else if (!sw.changed.empty()) {
    // Node letters changed without the flag are taken as they are, without
    // a restart; a flag that changed no letter costs nothing.
    g.letters.take(g.net, sw.changed);
    g.nd = g.letters.solved;
    sw.changed.clear();
  }
  // Heaters the statements defined: a switch like a letter's, placed
  // within the step; they stay out of the heater list meanwhile (the pass
  // heated without them).
  sw.defined = htr_detach_after(g.letters.last_seen);
  // A heater's thermostat switches its power without the flag: its rule
  // decides after the statements.
  g.letters.read_heaters(g.net, sw.changed);
  if (sw.changed.empty() && sw.defined == nullptr) return false;
  return place_change(g);
}

void s5_between_steps(GearState& g) {
  GearSwitch& sw = g.sw;
  sw.changed.clear();
  if (stat_getstatst() != 0) {
    require_known_letters(g.name);
    stat_setstatst(0);
    g.letters.differing_nodes(g.net, sw.changed);
    g.letters.differing_conductors(g.net, sw.changed);
  }
  // A heater whose definition changed its state there, or one defined
  // there.
  g.letters.read_heater_states(g.net, sw.changed);
  watch_defined(g);
  if (!sw.changed.empty()) take_from_start(g, false);
}

void gear_switch_accepted(GearState& g) {
  GearSwitch& sw = g.sw;
  sw.held.swap(sw.holding);
  sw.holding.clear();
  sw.held_end = sw.held.empty() ? kNone : GLOR.TIMEN;
}

double gear_switch_bound(const GearState& g) {
  const double at = g.sw.located_at;
  return GLOR.TIMEO < at && at < GLOR.TIMEND ? at : GLOR.TIMEND;
}
