#include "random_models/check.h"

#include <algorithm>
#include <cmath>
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
  double at(double t, int i) const {
    double b = 0.01 + (gear ? drift : h * rate);
    for (const Switch& s : ref->switches)
      if (s.t <= t + h && (!gear || in_time(s))) b += h * s.jump;
    if (gear || i == 0) return b;
    const double cap = (ref->hi[static_cast<std::size_t>(i - 1)] - ref->lo[static_cast<std::size_t>(i - 1)]) +
                       2.0 * h * rate + 0.01;
    return std::min(b, cap);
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
    // Switches more than two steps apart are each held to one step.
    int slow = 0;
    for (const Switch& s : ref.switches)
      if (s.what.find("heater " + x.name) != std::string::npos) ++slow;
    const bool fast = ref.heater_gap[k] < 2.0 * h;
    // The Gear routines place each switch where their temperatures cross
    // the band: a switch whose reading crosses at the rate r comes up to
    // (their temperature bound) / r early or late.
    double timing = 0.0;
    if (gear)
      for (const Crossing& c : ref.crossings)
        if (c.heater == k) timing += std::min(sb.at(c.t, 0) / c.rate, want.elapsed);
    const double on_allow =
        gear ? 1.0 + 1e-3 * want.elapsed + timing : 0.05 * want.on_time + h * (1.0 + (fast ? 0 : slow));
    // A thermostat cycling many times, its instants shifted by up to the
    // on-time's allowance, gains or loses a switch-on for each of its cycles
    // that the shift spans.
    const int count_allow =
        gear ? 1 + static_cast<int>(on_allow * std::max(1, want.switches) / std::max(want.elapsed, 1e-9)) : 1;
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
               std::to_string(want.switches) + " (on-time " + fmt(got.on_time) + " s against " + fmt(want.on_time) +
               " s)"};
      return;
    }
  }
}

}  // namespace

Verdict check(const Model& m, Routine routine, const RunResult& r, const Reference& ref) {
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
  const StepBound sb{locates(routine), r.max_step, ref.max_rate,
                     kGearDrift * static_cast<double>(r.v2_calls) * m.constants(routine).relxca * hottest, &ref};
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
    return v;
  }
  heater_check(m, routine, r, ref, sb, v);
  return v;
}

Verdict check_cyclic(const Model& m, const RunResult& r, const Periodic& p) {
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
  for (const BoxSeen& b : r.boxes)
    if (b.problem.find("Failed to converge within MAXCYC") != std::string::npos) {
      v.pass = false;
      v.cls = std::string("SOLCYC over ") + name(m.cycled) + ": no convergence within MAXCYC";
      v.detail = "after " + std::to_string(m.maxcyc) + " cycles; reference contraction " + fmt(p.rho);
      return v;
    }
  // The cycles' map contracts by rho; SOLCYC stops when a cycle changes no
  // temperature by more than its tolerance, so its state is that far from
  // its own fixed point times rho / (1 - rho); and an error e made in each
  // period settles at e / (1 - rho) in the fixed point.
  const double rho = std::min(p.rho, 0.999);
  const double carried = 1.0 / (1.0 - rho);
  double hottest = 0.0;
  for (double x : p.last.hi) hottest = std::max(hottest, x + 273.15);
  const double steps = static_cast<double>(r.v2_calls) / std::max(1, r.cycles);
  const StepBound sb{locates(m.cycled), r.max_step, p.last.max_rate,
                     kGearDrift * steps * m.constants(m.cycled).relxca * hottest, &p.last};
  const double bound = sb.at(m.period, 0) * carried + kCycleTolerance * rho * carried;
  Worst w;
  for (int i = 1; i <= m.node_count(); ++i)
    if (compared(m, i))
      w.see(std::fabs(r.final_temp[static_cast<std::size_t>(i - 1)] - p.state[static_cast<std::size_t>(i - 1)]),
            bound, m.period, i);
  v.ratio = w.ratio;
  if (w.node != 0) {
    v.pass = false;
    v.cls = std::string("SOLCYC over ") + name(m.cycled) + ": periodic state beyond the bound at a " +
            kind_word(m.node(w.node).kind);
    v.detail = "node " + std::to_string(w.node) + " off by " + fmt(w.err) + " K (bound " + fmt(w.bound) +
               " K; contraction " + fmt(p.rho) + ", " + std::to_string(p.last.switches.size()) +
               " switches a period)";
  }
  return v;
}

namespace {

// A failure of a Gear routine's temperatures that is not the switches'
// doing gets a class of its own (check.h): a window of a TIMEM rule shorter
// than the run's longest step with no event array at its edges, which a
// step may pass over without any VARIABLES1 inside it; or a model whose
// network alone, without its rules and heaters, the routine already takes
// beyond the bound.
void attribute(const Model& m, Routine routine, double timeout, Verdict& v, const RunResult& run) {
  if (!locates(routine) || v.pass || v.rejected || v.cls.find("temperature beyond the bound") == std::string::npos)
    return;
  auto event_at = [&m](double t) {
    for (const Model::Event& e : m.events)
      if (e.time == t) return true;
    return false;
  };
  for (const Rule& r : m.rules)
    if (r.kind == RuleKind::window && r.t_to - r.t_from < run.max_step && !event_at(r.t_from) && !event_at(r.t_to)) {
      v.cls = std::string(name(routine)) + ": a TIMEM window shorter than a step, without events, not seen";
      return;
    }
  Model plain = m;
  plain.rules.clear();
  plain.heaters.clear();
  if (!validate(plain).empty() || (m.rules.empty() && m.heaters.empty())) {
    if (m.rules.empty() && m.heaters.empty())
      v.cls = std::string(name(routine)) + ": temperature beyond the bound without any rule or heater (own accuracy)";
    return;
  }
  const Checked p = check_model(plain, routine, timeout);
  if (!p.verdict.pass && !p.verdict.rejected)
    v.cls = std::string(name(routine)) + ": temperature beyond the bound, also without its rules and heaters (own accuracy)";
}

}  // namespace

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
      c.verdict = check(m, routine, c.run, *ref);
      attribute(m, routine, timeout, c.verdict, c.run);
      return c;
    }
  std::vector<double> times = c.run.out_time;
  for (double& t : times) t = std::min(std::max(t, 0.0), m.timend);
  Reference ref = solve(m, times, m.timend, c.run.defined_at);
  c.verdict = check(m, routine, c.run, ref);
  attribute(m, routine, timeout, c.verdict, c.run);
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
