#include "random_models/check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <regex>

namespace rmodel {

namespace {

std::string fmt(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", x);
  return b;
}

bool locates(Routine r) { return r == Routine::slgear || r == Routine::slgrdj; }

// The routine's fatal box, numbers replaced by "#", as a class.
std::string end_class(Routine routine, const RunResult& r) {
  std::string what;
  switch (r.end) {
    case RunResult::normal: return {};
    case RunResult::timeout: what = "killed after its time (a hang or a crawl)"; break;
    case RunResult::killed: what = "crashed (signal " + std::to_string(r.signal) + ")"; break;
    case RunResult::lost: what = "result lost"; break;
    case RunResult::fatal: {
      std::string text = "ended with status 1";
      for (const BoxSeen& b : r.boxes)
        if (b.header == "FATAL ERROR") text = "fatal: " + b.problem + " (" + b.routine + ")";
      const std::size_t unrecoverable = r.stop.find("Unrecoverable error condition in module");
      if (text == "ended with status 1" && unrecoverable != std::string::npos)
        text = "fatal: " + r.stop.substr(unrecoverable, r.stop.find_first_of("\n@", unrecoverable) - unrecoverable);
      else if (text == "ended with status 1" && !r.stop.empty()) text += ": " + r.stop.substr(0, 80);
      what = text;
      break;
    }
  }
  return std::string(name(routine)) + ": " + std::regex_replace(what, std::regex("-?[0-9][0-9.E+-]*"), "#");
}

const char* kind_word(NodeKind k) {
  switch (k) {
    case NodeKind::diffusion: return "node with capacitance";
    case NodeKind::zero_cap: return "zero-capacitance node";
    case NodeKind::tied: return "tied node";
    default: return "boundary";
  }
}

bool compared(const Model& m, int num) {
  const NodeKind k = m.node(num).kind;
  return k == NodeKind::diffusion || k == NodeKind::zero_cap || k == NodeKind::tied;
}

bool in_time(const Switch& s) { return s.what == "load switched in time"; }

// The bound of a routine at time t for node i (see check.h).
struct StepBound {
  bool gear;
  double h, rate, drift;
  const Reference* ref;
  // Per switch of the reference, how far the run may place it beyond the
  // step for its reading's own error (prepare).
  std::vector<double> shift = {};
  double at(double t, int i, std::size_t upto = static_cast<std::size_t>(-1)) const {
    double b = 0.01 + (gear ? drift : h * rate);
    for (std::size_t k = 0; k < ref->switches.size() && k < upto; ++k) {
      const Switch& s = ref->switches[k];
      const double moved = k < shift.size() ? shift[k] : 0.0;
      if (!(s.t <= t + h && (!gear || in_time(s) || moved > 0.0))) continue;
      // The Gear routines place a switch where their own reading crosses:
      // no step late, but moved by the reading's error.
      const double late = gear && !in_time(s) ? moved : h + moved;
      // Across a band the power moves by the share of it the reading
      // crosses in that time.
      const double share = s.band > 0.0 ? std::min(1.0, late * s.slope / s.band) : 1.0;
      b += late * s.jump * share;
    }
    if (gear || i == 0) return b;
    const double cap = (ref->hi[static_cast<std::size_t>(i - 1)] - ref->lo[static_cast<std::size_t>(i - 1)]) +
                       2.0 * h * rate + 0.01;
    return std::min(b, cap);
  }
  // A switch its reading decides comes where the run's reading crosses the
  // limit; that reading stands off the reference's by up to the bound of
  // its nodes, so the switch comes up to that bound over the reading's
  // rate later or earlier, besides the step (never beyond the run's end).
  void prepare(const Model& m, double t_end) {
    shift.assign(ref->switches.size(), 0.0);
    for (std::size_t k = 0; k < ref->switches.size(); ++k) {
      const Switch& s = ref->switches[k];
      if (s.read.empty()) continue;
      double e = 0.0;
      // The Gear routines' reading is off by their drift and what earlier
      // switches moved, not by the allowance of 0.01 K.
      for (int i : s.read)
        if (compared(m, i)) e = std::max(e, at(s.t, i, k) - (gear ? 0.01 : 0.0));
      const double rest = std::max(0.0, t_end - s.t);
      shift[k] = s.slope > 0.0 ? std::min(e / s.slope, rest) : rest;
      if (e == 0.0) shift[k] = 0.0;
    }
  }
};

struct Worst {
  double excess = 0.0;  // |error| / bound, the largest beyond the bound
  double ratio = 0.0;   // |error| / bound, the largest of all
  double err = 0.0, bound = 0.0, t = 0.0;
  int node = 0;
  void see(double e, double b, double at, int num) {
    ratio = std::max(ratio, std::isnan(e) ? 1e300 : e / b);
    if (!(e <= b) && (!(e / b <= excess) || node == 0)) {
      excess = std::isnan(e) ? 1e300 : e / b;
      err = e;
      bound = b;
      t = at;
      node = num;
    }
  }
};

void heater_check(const Model& m, Routine routine, const RunResult& r, const Reference& ref, const StepBound& sb,
                  Verdict& v) {
  const bool gear = locates(routine);
  const double h = r.max_step;
  for (std::size_t k = 0; k < m.heaters.size() && v.pass; ++k) {
    const Heater& x = m.heaters[k];
    const HeaterCounters& got = r.heaters[k];
    const HeaterCounters& want = ref.heaters[k];
    if (got.exists != want.exists) {
      v = {false, false, std::string(name(routine)) + ": heater defined by a statement missing",
           "heater " + x.name + (got.exists ? " exists, the reference has none" : " never defined")};
      return;
    }
    if (!want.exists) continue;
    // A proportional heater that regulates (its reading within its band)
    // counts as on while it gives any power at all, however little: its
    // counters are left to the temperatures.
    if (x.mode == 2 && ref.in_band[k] > 0.01 * want.elapsed) continue;
    int n = 0;
    for (const Switch& s : ref.switches)
      if (s.what.find("heater " + x.name) != std::string::npos) ++n;
    const bool fast = ref.heater_gap[k] < 2.0 * h;
    double on_allow = 1.0 + 1e-3 * want.elapsed;
    int count_allow = 1;
    // How far the run's reading may stand off the reference's: the bound of
    // its nodes (under the Gear routines their drift, without the 0.01 K).
    double e = 0.0;
    for (int i : x.measured)
      if (compared(m, i)) e = std::max(e, sb.at(m.timend, i) - (gear ? 0.01 : 0.0));
    if (gear) {
      // The Gear routines place each switch where their temperatures cross
      // the band: a switch whose reading crosses at the rate r comes up to
      // (their temperature bound) / r early or late.
      for (const Crossing& c : ref.crossings)
        if (c.heater == k) on_allow += std::min(sb.at(c.t, 0) / c.rate, want.elapsed);
      // A thermostat cycling many times, its instants shifted by up to the
      // on-time's allowance, gains or loses a switch-on for each of its
      // cycles that the shift spans.
      count_allow = 1 + static_cast<int>(on_allow * std::max(1, want.switches) / std::max(want.elapsed, 1e-9));
      // While the reference's reading lingers within the run's drift of a
      // limit (a proportional heater's reading settling on its off
      // temperature), the run may switch it at any step: over more than 1 %
      // of its life, its count is left to the temperatures.
      if (e > 0.0 && near_time(ref, k, e) > 0.01 * want.elapsed) count_allow = std::numeric_limits<int>::max();
    } else {
      // Each of the reference's switches may come a step late or early; and
      // the run's reading may stand off the reference's by the bound of its
      // nodes, which moves the switches by the time the reference's reading
      // spends that close to a limit.
      const double near = near_time(ref, k, e);
      on_allow = 0.05 * want.on_time + h * (1.0 + n) + near;
      // A heater that switches on and off by itself lags a step at each
      // switch at most, and its lags add up: its cycles may fall behind or
      // run ahead of the reference's by that much. While its reading stands
      // that close to a limit, the run may switch it at any step.
      count_allow = 1 + static_cast<int>(std::min(1e9, n * h / ref.heater_gap[k] + near / h));
    }
    if (std::fabs(got.on_time - want.on_time) > on_allow) {
      v = {false, false, std::string(name(routine)) + ": heater on-time beyond the bound",
           "heater " + x.name + ": on-time " + fmt(got.on_time) + " s, reference " + fmt(want.on_time) +
               " s (allowed " + fmt(on_allow) + " s), switches " + std::to_string(got.switches) + " against " +
               std::to_string(want.switches)};
      return;
    }
    if ((gear || !fast) && std::abs(got.switches - want.switches) > count_allow) {
      v = {false, false, std::string(name(routine)) + ": heater switch count",
           "heater " + x.name + ": " + std::to_string(got.switches) + " switches, reference " +
               std::to_string(want.switches) + " (allowed " + std::to_string(count_allow) + "; on-time " +
               fmt(got.on_time) + " s against " + fmt(want.on_time) + " s)"};
      return;
    }
  }
}

// Where a run's temperatures left their bound (t < 0: they did not; the
// failure is of another kind): the time, the error and its bound there,
// and the bound of the nodes the rules and heaters read there.
struct Beyond {
  double t = -1.0, err = 0.0, bound = 0.0, e = 0.0;
  int node = 0;
};

// Whether the run took a node below absolute zero: a failure, never a
// limit of the method.
bool below_absolute_zero(const RunResult& r) {
  for (const auto& v : r.out_temp)
    for (double x : v)
      if (x < -273.15) return true;
  for (double x : r.final_temp)
    if (x < -273.15) return true;
  return false;
}

// A limit of the method explains a failure of the temperatures when their
// error stays within the bound plus what that limit lets them stray.
bool within(const Beyond& b, const RunResult& r, double allow) {
  return b.t < 0.0 || (b.err <= b.bound + allow && !below_absolute_zero(r));
}

// The largest change of heater x's reading that its own power makes in a
// step of h, the power held over the step (as SLCRNC, SLFWBK and SLFRWD
// hold it: decided at the step's start or in its first passes): its power
// on each capacitive power node that it measures (or whose tied copy it
// measures) over that node's capacitance, in the reading's measure.
double own_swing(const Model& m, const Heater& x, double h) {
  auto rise = [&](int measured) {
    const int e = m.effective(measured);
    double r = 0.0;
    for (int p : x.power)
      if (m.effective(p) == e && m.node(e).kind == NodeKind::diffusion && m.node(e).cap > 0.0)
        r += h * x.load / static_cast<double>(x.power.size()) / m.node(e).cap;
    return r;
  };
  double swing = 0.0;
  for (int i : x.measured)
    swing = x.method == 1 ? swing + rise(i) / static_cast<double>(x.measured.size()) : std::max(swing, rise(i));
  return swing;
}

// A failure under SLCRNC, SLFWBK or SLFRWD of a model with a heater whose
// own power carries its reading across its whole band within one step of
// the run: its thermostat, decided once a step, then swings the node from
// step to step instead of holding it (docs/HEATERS_AND_CYCLES.md, "How
// long a step a thermostat allows"), the limit of these routines' method.
void as_heater_limit(const Model& m, Routine routine, const RunResult& r, const Reference& ref, const Beyond& b,
                     Verdict& v) {
  if (v.pass || v.rejected || locates(routine)) return;
  const double h = r.max_step;
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    const Heater& x = m.heaters[k];
    // Only a heater that heats (in the run or in the reference) swings.
    const bool heats = (k < r.heaters.size() && r.heaters[k].on_time > 0.0) ||
                       (k < ref.heaters.size() && ref.heaters[k].on_time > 0.0);
    if (!heats) continue;
    const double swing = own_swing(m, x, h);
    // The node swings by up to a step's heating either way of the band.
    if (!(swing >= x.off - x.on) || !within(b, r, 2.0 * swing)) continue;
    v.limit = true;
    v.detail = v.cls + "; " + v.detail + "; heater " + x.name + " moves its reading by " + fmt(swing) +
               " K in a step of " + fmt(h) + " s, its band " + fmt(x.off - x.on) + " K";
    v.cls = std::string(name(routine)) + ": limit: a heater crosses its band by its own power within a step";
    return;
  }
}

// The shortest period of a load or boundary the statements set as a wave
// (0: none).
double shortest_wave(const Model& m) {
  double w = 0.0;
  auto see = [&w](const Wave& x) {
    if (x.b != 0.0 && x.period > 0.0) w = w > 0.0 ? std::min(w, x.period) : x.period;
  };
  for (const Node& x : m.nodes) {
    if (x.kind == NodeKind::timed_boundary) see(x.boundary);
    if (x.has_qs && !x.qs_window) see(x.qs);
  }
  return w;
}

// A failure of a model whose load or boundary swings within ten steps of
// the run: the steps sample it, not follow it, and on nodes that little
// joins to a boundary the sampling errors add up from step to step
// (docs/GENERATED_PROGRAM.md, "How large the error of a step is"). Not
// under the Gear routines, whose order and step choice follows a wave
// within their accuracy.
void as_wave_limit(const Model& m, Routine routine, const RunResult& r, const Beyond& b, Verdict& v) {
  if (v.pass || v.rejected || v.limit || b.t < 0.0) return;
  const double h = r.max_step;
  const double w = shortest_wave(m);
  if (!(w > 0.0 && w < 10.0 * h)) return;
  // What the sampled waves may misplace: a boundary's neighbours by its
  // swing either way; a load's node, where nothing damps it, by its swing
  // over the whole run (through the smallest capacitance it may reach).
  double smallest = 1e300;
  for (const Node& x : m.nodes)
    if (x.kind == NodeKind::diffusion && x.cap > 0.0) smallest = std::min(smallest, x.cap);
  double allow = 0.0;
  for (const Node& x : m.nodes) {
    if (x.kind == NodeKind::timed_boundary && x.boundary.b != 0.0 && x.boundary.period < 10.0 * h)
      allow = std::max(allow, 2.0 * std::fabs(x.boundary.b));
    if (x.has_qs && !x.qs_window && x.qs.b != 0.0 && x.qs.period < 10.0 * h)
      allow = std::max(
          allow, m.timend * std::fabs(x.qs.b) / (x.kind == NodeKind::diffusion && x.cap > 0.0 ? x.cap : smallest));
  }
  if (!within(b, r, allow)) return;
  v.limit = true;
  v.detail = v.cls + "; " + v.detail + "; a wave of " + fmt(w) + " s against steps of " + fmt(h) + " s";
  v.cls = std::string(name(routine)) + ": limit: a load or boundary swings within ten steps";
}

// Each node's conductance sum by node number (a tied copy's conductors
// counted at the node it copies, each conductor at both its ends), every
// conductor counted, radiation linearised at the hottest temperatures of
// the reference.
std::vector<double> conductance_sums(const Model& m, const Reference& ref) {
  std::vector<double> g(m.nodes.size() + 1, 0.0);
  for (const Conductor& c : m.conductors) {
    if (c.latch) continue;
    const std::size_t a = static_cast<std::size_t>(m.effective(c.a)), b = static_cast<std::size_t>(m.effective(c.b));
    double x = c.g;
    if (c.radiative) {
      const double ta = ref.hi[a - 1] + 273.15, tb = ref.hi[b - 1] + 273.15;
      x = 5.670374e-8 * c.g * (ta + tb) * (ta * ta + tb * tb);
    }
    g[a] += x;
    g[b] += x;
  }
  return g;
}

// A failure at a node without capacitance that a proportional heater
// heats while its reading stands within its band: the heater's gain, its
// power over its band, turns the run's error of the reading (within its
// bound) into an error of that power, which the node's conductors alone
// take up. Its error may be that power error over their sum (every
// conductor counted, radiation linearised at the hottest temperatures of
// the reference, so the gain is the smallest it can be) (check.h).
void as_gain_limit(const Model& m, Routine routine, const RunResult& r, const Reference& ref, const Beyond& b,
                   Verdict& v) {
  if (v.pass || v.rejected || v.limit || b.t < 0.0 || b.node == 0 || ref.hi.size() < m.nodes.size()) return;
  const int p = b.node;
  if (m.node(p).kind != NodeKind::zero_cap) return;
  std::size_t k = 0;
  while (k < r.out_time.size() && r.out_time[k] != b.t) ++k;
  if (k >= r.out_time.size() || k >= ref.out_temp.size()) return;
  const double g = conductance_sums(m, ref)[static_cast<std::size_t>(p)];
  if (!(g > 0.0)) return;
  // A heater's reading from the temperatures of one output (by index).
  auto reading = [&m](const Heater& x, const std::vector<double>& t) {
    return x.reading([&m, &t](int i) { return t[static_cast<std::size_t>(m.effective(i) - 1)]; });
  };
  double allow = 0.0;
  for (const Heater& x : m.heaters) {
    if (x.mode != 2 || !(x.off > x.on) || std::find(x.power.begin(), x.power.end(), p) == x.power.end()) continue;
    const double want = reading(x, ref.out_temp[k]), got = reading(x, r.out_temp[k]);
    const double e = std::fabs(got - want);
    if (!(want >= x.on - e && want <= x.off + e)) continue;
    const double gain = x.load / static_cast<double>(x.power.size()) / (x.off - x.on);
    allow += gain * e / g;
  }
  if (!(allow > 0.0) || !within(b, r, allow)) return;
  v.limit = true;
  v.detail = v.cls + "; " + v.detail + "; a proportional heater's gain over the node's " + fmt(g) +
             " W/K makes " + fmt(allow) + " K of its reading's error there";
  v.cls = std::string(name(routine)) +
          ": limit: a proportional heater's gain magnifies its reading's error at a node without capacitance";
}

// A failure under SLCRNC of a model in which a node with capacitance may
// be taken as arithmetic: its time constant, every conductor counted and
// radiation linearised at the hottest temperatures of the reference, within
// ARITH x the largest step. Such a node follows its balance, and the heat
// its capacitance would store goes to its neighbours (docs/
// GENERATED_PROGRAM.md, ARITH).
void as_arithmetic_limit(const Model& m, const RunResult& r, const Reference& ref, const Beyond& b, Verdict& v) {
  if (v.pass || v.rejected || v.limit || ref.hi.size() < m.nodes.size() || b.t < 0.0) return;
  const double limit = m.crnc.arith * r.max_step;
  const std::vector<double> g = conductance_sums(m, ref);
  for (const Node& n : m.nodes) {
    if (n.kind != NodeKind::diffusion || !(g[static_cast<std::size_t>(n.num)] > 0.0)) continue;
    const double tau = n.cap / g[static_cast<std::size_t>(n.num)];
    if (tau > limit) continue;
    // The heat its capacitance would store over its range, given to the
    // smallest capacitance of the others.
    double smallest = 1e300;
    for (const Node& x : m.nodes)
      if (x.kind == NodeKind::diffusion && x.num != n.num && x.cap > 0.0) smallest = std::min(smallest, x.cap);
    const std::size_t i = static_cast<std::size_t>(n.num - 1);
    if (!within(b, r, n.cap * (ref.hi[i] - ref.lo[i]) / smallest)) continue;
    v.limit = true;
    v.detail = v.cls + "; " + v.detail + "; node " + std::to_string(n.num) + " of time constant " + fmt(tau) +
               " s against ARITH x the step " + fmt(limit) + " s";
    v.cls = "SLCRNC: limit: a node with capacitance taken as arithmetic";
    return;
  }
}

Verdict check_run(const Model& m, Routine routine, const RunResult& r, const Reference& ref, Beyond& beyond) {
  Verdict v;
  if (!ref.failed.empty()) {
    v.rejected = true;
    v.cls = "no reference";
    v.detail = ref.failed;
    return v;
  }
  if (r.end != RunResult::normal) {
    v.pass = false;
    v.cls = end_class(routine, r);
    v.detail = r.box_text.substr(0, 600) + (r.stop.empty() ? "" : "\n" + r.stop.substr(0, 400));
    return v;
  }
  const double tend = m.timend;
  if (r.out_time.empty() || std::fabs(r.out_time.back() - tend) > 1e-6 * std::max(1.0, tend)) {
    v.pass = false;
    v.cls = std::string(name(routine)) + ": no output at TIMEND";
    v.detail = r.out_time.empty() ? "no output" : "last output at " + fmt(r.out_time.back());
    return v;
  }
  double hottest = 0.0;
  for (double x : ref.hi) hottest = std::max(hottest, x + 273.15);
  StepBound sb{locates(routine), r.max_step, ref.max_rate,
               kGearDrift * static_cast<double>(r.v2_calls) * m.constants(routine).relxca * hottest, &ref};
  sb.prepare(m, tend);
  Worst w;
  for (std::size_t k = 0; k < r.out_time.size(); ++k) {
    const double t = r.out_time[k];
    if (!(t > 0.0)) continue;
    for (int i = 1; i <= m.node_count(); ++i) {
      if (!compared(m, i)) continue;
      const double x = r.out_temp[k][static_cast<std::size_t>(i - 1)];
      double e = std::fabs(x - ref.out_temp[k][static_cast<std::size_t>(i - 1)]);
      if (!ref.out_right[k].empty())
        e = std::min(e, std::fabs(x - ref.out_right[k][static_cast<std::size_t>(i - 1)]));
      w.see(e, sb.at(t, i), t, i);
    }
  }
  v.ratio = w.ratio;
  if (w.node != 0) {
    v.pass = false;
    v.cls = std::string(name(routine)) + ": temperature beyond the bound at a " + kind_word(m.node(w.node).kind);
    v.detail = "node " + std::to_string(w.node) + " at " + fmt(w.t) + " s off by " + fmt(w.err) + " K (bound " +
               fmt(w.bound) + " K; largest step " + fmt(r.max_step) + " s, " + std::to_string(ref.switches.size()) +
               " switches in the reference)";
    beyond.t = w.t;
    beyond.node = w.node;
    v.t = w.t;
    beyond.err = w.err;
    beyond.bound = w.bound;
    auto read = [&](int i) {
      if (compared(m, i)) beyond.e = std::max(beyond.e, sb.at(w.t, i));
    };
    for (const Rule& x : m.rules)
      if (x.reads_temperature()) read(x.reading);
    for (const Heater& x : m.heaters)
      for (int i : x.measured) read(i);
    return v;
  }
  heater_check(m, routine, r, ref, sb, v);
  return v;
}

Verdict check_periodic(const Model& m, const RunResult& r, const Periodic& p, Beyond& beyond) {
  Verdict v;
  if (!p.failed.empty()) {
    v.rejected = true;
    v.cls = "no periodic reference";
    v.detail = p.failed;
    return v;
  }
  if (r.end != RunResult::normal) {
    v.pass = false;
    v.cls = end_class(Routine::solcyc, r);
    v.detail = r.box_text.substr(0, 600) + (r.stop.empty() ? "" : "\n" + r.stop.substr(0, 400));
    return v;
  }
  bool unsettled = false;
  for (const BoxSeen& b : r.boxes)
    if (b.problem.find("Failed to converge within MAXCYC") != std::string::npos) unsettled = true;
  // The cycles' map contracts by rho; SOLCYC stops when a cycle changes no
  // temperature by more than its tolerance, so its state is that far from
  // its own fixed point times rho / (1 - rho); and an error e made in each
  // period settles at e / (1 - rho) in the fixed point.
  const double rho = std::min(p.rho, 0.999);
  const double carried = 1.0 / (1.0 - rho);
  double hottest = 0.0;
  for (double x : p.last.hi) hottest = std::max(hottest, x + 273.15);
  const double steps = static_cast<double>(r.v2_calls) / std::max(1, r.cycles);
  StepBound sb{locates(m.cycled), r.max_step, p.last.max_rate,
               kGearDrift * steps * m.constants(m.cycled).relxca * hottest, &p.last};
  sb.prepare(m, m.period);
  const double bound = sb.at(m.period, 0) * carried + kCycleTolerance * rho * carried;
  // SLCRNC, SLFWBK and SLFRWD take a switch at a step's end: from one cycle
  // to the next its step may fall otherwise, and the period's end move by
  // up to the period's bound. Where that exceeds SOLCYC's tolerance the
  // cycles need not settle; their last state is still held to the bound.
  // The Gear routines choose each cycle's steps from where it starts, so
  // the period's end moves by their own error over it: their cycles need
  // not settle where the last cycles' changes stay within the period's
  // bound; a change beyond it is no error of theirs.
  double wobble = 0.0;
  const std::vector<double>& d = r.cycle_change;
  for (std::size_t k = d.size() > 10 ? d.size() - 10 : 0; k < d.size(); ++k) wobble = std::max(wobble, d[k]);
  const bool own = sb.at(m.period, 0) > kCycleTolerance && (!locates(m.cycled) || wobble <= sb.at(m.period, 0));
  if (unsettled && !own) {
    v.pass = false;
    v.cls = std::string("SOLCYC over ") + name(m.cycled) + ": no convergence within MAXCYC";
    v.detail = "after " + std::to_string(m.maxcyc) + " cycles; reference contraction " + fmt(p.rho) +
               "; the last cycles change by up to " + fmt(wobble) + " K against a period's bound of " +
               fmt(sb.at(m.period, 0)) + " K";
    return v;
  }
  // A node held for the whole period keeps the temperature it was held at,
  // in an earlier period: held to the bound of the first period, its error
  // reaches the other nodes as a boundary's would, without growing.
  StepBound first{locates(m.cycled), r.max_step, p.first.max_rate, sb.drift, &p.first};
  first.prepare(m, m.period);
  // SOLCYC leaves the state of the last cycle's end, as its last step
  // solved it; where a letter, heater or load switches at the period's end
  // that is the state just before the switch (p.end), the start of the
  // next period the one after it (p.state): either is the periodic state.
  auto error = [&](int i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    const double x = r.final_temp[u];
    return std::min(std::fabs(x - p.state[u]), u < p.end.size() ? std::fabs(x - p.end[u]) : HUGE_VAL);
  };
  auto frozen = [&](int i) { return std::find(p.frozen.begin(), p.frozen.end(), i) != p.frozen.end(); };
  double kept = 0.0;
  for (int i : p.frozen) kept = std::max(kept, error(i));
  Worst w;
  for (int i = 1; i <= m.node_count(); ++i) {
    if (!compared(m, i)) continue;
    if (frozen(i)) w.see(error(i), first.at(m.period, i), m.period, i);
    else w.see(error(i), bound + kept, m.period, i);
  }
  v.ratio = w.ratio;
  if (w.node != 0) {
    v.pass = false;
    v.cls = std::string("SOLCYC over ") + name(m.cycled) + ": periodic state beyond the bound at a " +
            kind_word(m.node(w.node).kind);
    beyond.t = m.period;
    beyond.err = w.err;
    beyond.bound = w.bound;
    v.detail = "node " + std::to_string(w.node) + " off by " + fmt(w.err) + " K (bound " + fmt(w.bound) +
               " K; contraction " + fmt(p.rho) + ", " + std::to_string(p.last.switches.size()) +
               " switches a period)";
  }
  return v;
}

// The run's readings may stand off the reference's by their bound e; where
// the reference's own switches come otherwise when every limit its
// statements and thermostats read moves by e either way, a reading passed a
// limit closer than that (or crossed it and came back): the run may have
// taken the other branch, and is then held to the bound of the reference
// that takes it.
bool branches(const Model& m, Routine routine, const RunResult& r, const Reference& ref, const Beyond& beyond) {
  if (beyond.t < 0.0 || !(beyond.e > 0.0)) return false;
  auto sequence = [&](const Reference& x) {
    std::vector<std::string> seq;
    for (const Switch& s : x.switches)
      if (s.t <= beyond.t && !s.read.empty()) seq.push_back(s.what);
    return seq;
  };
  const std::vector<std::string> own = sequence(ref);
  std::vector<double> times = r.out_time;
  for (double& t : times) t = std::min(std::max(t, 0.0), m.timend);
  for (const double shift : {beyond.e, -beyond.e}) {
    Model moved = m;
    for (Rule& x : moved.rules)
      if (x.reads_temperature()) {
        x.lo += shift;
        x.hi += shift;
      }
    for (Heater& x : moved.heaters) {
      x.on += shift;
      x.off += shift;
    }
    const Reference other = solve(moved, times, m.timend, r.defined_at);
    if (!other.failed.empty() || sequence(other) == own) continue;
    // The run took the other branch: it keeps to that one's bound.
    Beyond none;
    if (check_run(m, routine, r, other, none).pass) return true;
  }
  return false;
}

// The temperatures of a Gear run (or of SOLCYC's periodic state over one)
// beyond the bound.
bool beyond_under_gear(Routine routine, const Verdict& v) {
  return locates(routine) && !v.pass && !v.rejected && !v.limit &&
         (v.cls.find("temperature beyond the bound") != std::string::npos ||
          v.cls.find("periodic state beyond the bound") != std::string::npos);
}

// A window of a TIMEM rule shorter than the run's longest step, with no
// event array at its edges: listed apart.
bool as_unseen_window(const Model& m, Routine routine, const RunResult& run, Verdict& v) {
  if (!beyond_under_gear(routine, v)) return false;
  auto event_at = [&m](double t) {
    for (const Model::Event& e : m.events)
      if (e.time == t) return true;
    return false;
  };
  for (const Rule& r : m.rules)
    if (r.kind == RuleKind::window && r.t_to - r.t_from < run.max_step && !event_at(r.t_from) && !event_at(r.t_to)) {
      v.detail = v.cls + "; " + v.detail + "; the window from " + fmt(r.t_from) + " s to " + fmt(r.t_to) +
                 " s, the longest step " + fmt(run.max_step) + " s";
      v.cls = std::string(name(routine)) + ": limit: a TIMEM window shorter than a step, without events, not seen";
      v.limit = true;
      return true;
    }
  return false;
}

// A failure of a Gear routine's temperatures that is not the switches'
// doing gets a class of its own (check.h): a window of a TIMEM rule shorter
// than the run's longest step with no event array at its edges, which a
// step may pass over without any VARIABLES1 inside it; or a model whose
// network alone, without its rules and heaters, the routine already takes
// beyond the bound.
void attribute(const Model& m, Routine routine, double timeout, Verdict& v, const RunResult& run) {
  if (!beyond_under_gear(routine, v) || v.cls.find("temperature beyond the bound") == std::string::npos) return;
  if (as_unseen_window(m, routine, run, v)) return;
  Model plain = m;
  // A rule that switches a conductor for good at the start (its reading,
  // on a node with capacitance, already past its limit) leaves the network
  // with the other activity throughout: that is the network alone.
  for (const Rule& x : m.rules) {
    const bool for_good = x.kind == RuleKind::one_way_time ||
                          (x.kind == RuleKind::one_way_temp && m.node(x.reading).kind == NodeKind::diffusion &&
                           m.node(x.reading).cap > 0.0);
    if (!for_good || x.conductor == 0 || x.decide(0.0, x.reads_temperature() ? m.node(x.reading).t0 : 0.0, 0) != 1)
      continue;
    Conductor& c = plain.conductors[static_cast<std::size_t>(x.conductor - 1)];
    c.active0 = !c.active0;
  }
  plain.rules.clear();
  plain.heaters.clear();
  if (!validate(plain).empty() || (m.rules.empty() && m.heaters.empty())) {
    if (m.rules.empty() && m.heaters.empty()) {
      v.limit = true;
      v.cls = std::string(name(routine)) + ": limit: its own accuracy, without any rule or heater";
    }
    return;
  }
  const Checked p = check_model(plain, routine, timeout);
  if (!p.verdict.pass && !p.verdict.rejected) {
    v.detail +=
        "; without its rules and heaters " + fmt(p.verdict.ratio) + " times the bound, with them " + fmt(v.ratio);
    // Each switch restarts the history at order 1, whose first steps add
    // their own drift: the run with its switches may be off by a few times
    // what the network alone is, no more.
    if (!(v.ratio <= kOwnAccuracySwitched * p.verdict.ratio)) return;
    v.limit = true;
    v.cls = std::string(name(routine)) + ": limit: its own accuracy, also without its rules and heaters";
  }
}

// A failure of a Gear routine's temperatures where the reference has a
// switch that a boundary the statements set decides (its reading takes in
// such a boundary) and whose rule or heater switches again
// within less than the run's longest step: a step may pass over both with
// no VARIABLES1 between them, and nothing in the solved temperatures asks
// for a shorter step; or whose boundary alone decides it and is back over
// the limit within such a step, a step passing over the whole excursion
// (check.h).
void as_fleeting_switch(const Model& m, Routine routine, const RunResult& run, const Reference& ref, Verdict& v) {
  if (!beyond_under_gear(routine, v)) return;
  auto by_boundary = [&m](const Switch& s) {
    for (int i : s.read)
      if (m.node(i).kind == NodeKind::timed_boundary) return true;
    return false;
  };
  for (std::size_t k = 0; k < ref.switches.size(); ++k) {
    const Switch& a = ref.switches[k];
    if (!by_boundary(a)) continue;
    for (std::size_t j = k + 1; j < ref.switches.size() && ref.switches[j].t - a.t < run.max_step; ++j) {
      if (ref.switches[j].what != a.what) continue;
      v.limit = true;
      v.detail = v.cls + "; " + v.detail + "; " + a.what + " switches at " + fmt(a.t) + " s and again at " +
                 fmt(ref.switches[j].t) + " s, within a step of " + fmt(run.max_step) + " s";
      v.cls = std::string(name(routine)) + ": limit: a switch a boundary decides comes and goes within a step";
      return;
    }
  }
  for (const Switch& a : ref.switches) {
    if (!by_boundary(a)) continue;
    // A switch read from a boundary alone, which passes the limit and comes
    // back over it within a step: the rule or heater keeps its new state
    // (a band), but a step may pass over the boundary's whole excursion.
    if (a.read.size() == 1) {
      const Wave& w = m.node(a.read[0]).boundary;
      const double level = w.at(a.t), dt = run.max_step / 400.0;
      const double side = w.at(a.t + dt) - level;
      for (double t = a.t + dt; side != 0.0 && t < a.t + run.max_step; t += dt) {
        if ((w.at(t) - level) * side > 0.0) continue;
        v.limit = true;
        v.detail = v.cls + "; " + v.detail + "; " + a.what + " switches at " + fmt(a.t) +
                   " s, where its boundary passes the limit and is back over it at " + fmt(t) +
                   " s, within a step of " + fmt(run.max_step) + " s";
        v.cls = std::string(name(routine)) + ": limit: a boundary passes a switch's limit and back within a step";
        return;
      }
    }
  }
}

// A failure of a Gear routine's temperatures that grows after every switch
// the model can make, each at a known instant, has been placed: an output
// after the last switch of the reference shows every node within 0.01 K of
// it, and the worst exceedance comes later (check.h).
void as_own_accuracy_after_switches(const Model& m, Routine routine, const RunResult& run, const Reference& ref,
                                    Verdict& v) {
  if (!locates(routine) || v.pass || v.rejected || v.limit ||
      v.cls.find("temperature beyond the bound") == std::string::npos || !m.heaters.empty())
    return;
  for (const Rule& r : m.rules)
    if (r.kind != RuleKind::window && r.kind != RuleKind::one_way_time) return;
  double last = 0.0;
  for (const Switch& s : ref.switches) last = std::max(last, s.t);
  for (std::size_t k = 0; k < run.out_time.size() && run.out_time[k] < v.t; ++k) {
    if (!(run.out_time[k] > last)) continue;
    double most = 0.0;
    for (int i = 1; i <= m.node_count(); ++i) {
      if (!compared(m, i)) continue;
      const auto u = static_cast<std::size_t>(i - 1);
      double e = std::fabs(run.out_temp[k][u] - ref.out_temp[k][u]);
      if (!ref.out_right[k].empty()) e = std::min(e, std::fabs(run.out_temp[k][u] - ref.out_right[k][u]));
      most = std::max(most, e);
    }
    if (!(most <= 0.01)) continue;
    v.limit = true;
    v.detail += "; within " + fmt(most) + " K at " + fmt(run.out_time[k]) + " s, after its last switch at " +
                fmt(last) + " s";
    v.cls = std::string(name(routine)) + ": limit: its own accuracy, after its last switch";
    return;
  }
}

}  // namespace

// The check, its worst exceedance kept in `beyond`.
static Verdict check_keeping(const Model& m, Routine routine, const RunResult& r, const Reference& ref,
                             Beyond& beyond) {
  Verdict v = check_run(m, routine, r, ref, beyond);
  as_heater_limit(m, routine, r, ref, beyond, v);
  if (!locates(routine)) as_wave_limit(m, routine, r, beyond, v);
  if (routine == Routine::slcrnc) as_arithmetic_limit(m, r, ref, beyond, v);
  if (!v.pass && !v.rejected && !v.limit && !locates(routine) && !below_absolute_zero(r) &&
      branches(m, routine, r, ref, beyond)) {
    v.limit = true;
    v.detail = v.cls + "; " + v.detail + "; the reference switches otherwise with its limits moved by " +
               fmt(beyond.e) + " K";
    v.cls = std::string(name(routine)) + ": limit: a reading passes a switch's limit within the bound";
  }
  return v;
}

Verdict check(const Model& m, Routine routine, const RunResult& r, const Reference& ref) {
  Beyond beyond;
  return check_keeping(m, routine, r, ref, beyond);
}

// The Gear routines' classes of a failure.
static void gear_classes(const Model& m, Routine routine, double timeout, const RunResult& run, const Reference& ref,
                         const Beyond& beyond, Verdict& v) {
  attribute(m, routine, timeout, v, run);
  as_fleeting_switch(m, routine, run, ref, v);
  as_own_accuracy_after_switches(m, routine, run, ref, v);
  as_gain_limit(m, routine, run, ref, beyond, v);
}

Verdict check_cyclic(const Model& m, const RunResult& r, const Periodic& p) {
  Beyond beyond;
  Verdict v = check_periodic(m, r, p, beyond);
  as_heater_limit(m, m.cycled, r, p.last, beyond, v);
  if (!locates(m.cycled)) as_wave_limit(m, m.cycled, r, beyond, v);
  if (m.cycled == Routine::slcrnc) as_arithmetic_limit(m, r, p.last, beyond, v);
  // The Gear routines' periods, by the limits their runs are listed by:
  // a window passed over, a switch that comes and goes within a step (the
  // switches of the last period).
  if (!as_unseen_window(m, m.cycled, r, v)) as_fleeting_switch(m, m.cycled, r, p.last, v);
  return v;
}

Checked check_model(const Model& m, Routine routine, double timeout, ReferenceCache* cache) {
  Checked c;
  if (routine == Routine::solcyc) {
    if (!m.periodic) {
      c.verdict.rejected = true;
      c.verdict.cls = "not periodic";
      return c;
    }
    const Periodic p = periodic_state(m);
    if (!p.failed.empty()) {
      c.verdict = check_cyclic(m, c.run, p);
      return c;
    }
    // Enough cycles for the reference's contraction to bring a change of
    // 100 K under the tolerance, twice over.
    Model cycled = m;
    const double per = -std::log(std::min(std::max(p.rho, 1e-6), 0.999));
    cycled.maxcyc = static_cast<int>(std::min(4000.0, 2.0 * std::log(100.0 / kCycleTolerance) / per + 20.0));
    c.run = run_isolated(cycled, routine, timeout);
    c.verdict = check_cyclic(cycled, c.run, p);
    return c;
  }
  c.run = run_isolated(m, routine, timeout);
  if (cache != nullptr)
    if (const Reference* ref = cache->find(c.run)) {
      Beyond beyond;
      c.verdict = check_keeping(m, routine, c.run, *ref, beyond);
      gear_classes(m, routine, timeout, c.run, *ref, beyond, c.verdict);
      return c;
    }
  std::vector<double> times = c.run.out_time;
  for (double& t : times) t = std::min(std::max(t, 0.0), m.timend);
  Reference ref = solve(m, times, m.timend, c.run.defined_at);
  Beyond beyond;
  c.verdict = check_keeping(m, routine, c.run, ref, beyond);
  gear_classes(m, routine, timeout, c.run, ref, beyond, c.verdict);
  if (cache != nullptr) cache->kept.push_back({c.run, std::move(ref)});
  return c;
}

const Reference* ReferenceCache::find(const RunResult& r) const {
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (const auto& [run, ref] : kept) {
    if (run.out_time.size() != r.out_time.size() || run.defined_at.size() != r.defined_at.size()) continue;
    bool equal = true;
    for (std::size_t k = 0; k < r.out_time.size() && equal; ++k)
      equal = std::fabs(run.out_time[k] - r.out_time[k]) <= 1e-9 * std::max(1.0, std::fabs(r.out_time[k]));
    for (std::size_t k = 0; k < r.defined_at.size() && equal; ++k) equal = same(run.defined_at[k], r.defined_at[k]);
    if (equal) return &ref;
  }
  return nullptr;
}

}  // namespace rmodel
