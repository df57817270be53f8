#include "random_models/reference.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifndef TNA_HAVE_SUNDIALS
#define TNA_HAVE_SUNDIALS 0
#endif

#if TNA_HAVE_SUNDIALS
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#endif

namespace rmodel {

double near_time(const Reference& r, std::size_t k, double e) {
  if (k >= r.near.size()) return 0.0;
  double w = kNearFirst;
  for (int j = 0; j < kNearBins; ++j, w *= 2.0)
    if (w >= e) return r.near[k][static_cast<std::size_t>(j)];
  return 1e300;
}

#if !TNA_HAVE_SUNDIALS

bool reference_available() { return false; }
Reference solve(const Model&, const std::vector<double>&, double, const std::vector<double>&) {
  Reference r;
  r.failed = "built without SUNDIALS";
  return r;
}
Periodic periodic_state(const Model&) {
  Periodic p;
  p.failed = "built without SUNDIALS";
  return p;
}

#else

bool reference_available() { return true; }

namespace {

constexpr double kSigma = 5.670374e-8;
constexpr double kTabs = 273.15;
constexpr long kMostSwitches = 20000;

double p4(double t) {
  const double a = t + kTabs;
  return (a * a) * (a * a);
}
double p3(double t) {
  const double a = t + kTabs;
  return (a * a) * a;
}

// The model as equations, with the letters and heater states of the
// moment.
class System {
 public:
  explicit System(const Model& m) : m_(m), n_(m.node_count()) {
    index_.assign(static_cast<std::size_t>(n_) + 1, -1);
    for (const Node& x : m.nodes) {
      if (x.kind == NodeKind::diffusion) {
        index_[static_cast<std::size_t>(x.num)] = static_cast<int>(diff_.size());
        diff_.push_back(x.num);
      }
      if (x.kind == NodeKind::zero_cap) {
        index_[static_cast<std::size_t>(x.num)] = static_cast<int>(zero_.size());
        zero_.push_back(x.num);
      }
    }
    for (const Node& x : m.nodes)
      if (x.kind == NodeKind::zero_cap) z_.push_back(x.t0);
    rule_state.assign(m.rules.size(), 0);
    heater_state.assign(m.heaters.size(), 0);
    exists.assign(m.heaters.size(), 0);
    t_.assign(static_cast<std::size_t>(n_) + 1, 0.0);
    q_.assign(static_cast<std::size_t>(n_) + 1, 0.0);
  }

  int size() const { return static_cast<int>(diff_.size()); }
  const std::vector<int>& diffusion() const { return diff_; }

  std::vector<int> rule_state, heater_state;
  std::vector<char> exists;

  bool active(std::size_t k) const {
    const Conductor& c = m_.conductors[k];
    bool a = c.active0;
    for (std::size_t r = 0; r < m_.rules.size(); ++r)
      if (m_.rules[r].conductor == static_cast<int>(k) + 1 && rule_state[r] == 1) a = !c.active0;
    return a;
  }
  bool held(int num) const {
    for (std::size_t r = 0; r < m_.rules.size(); ++r)
      if (m_.rules[r].node == num && rule_state[r] == 1) return true;
    return false;
  }
  double measured(const Heater& h, const std::vector<double>& t) const {
    return h.reading([&t](int x) { return t[static_cast<std::size_t>(x)]; });
  }
  bool heater_on(std::size_t k, const std::vector<double>& t) const {
    if (!exists[k]) return false;
    const Heater& h = m_.heaters[k];
    return h.mode == 1 ? heater_state[k] == 1 : measured(h, t) < h.off;
  }

  // Every node's temperature (index num) at time t for the state y: the
  // boundaries', the zero-capacitance nodes' balance, the tied copies.
  const std::vector<double>& temps(double t, const double* y) {
    for (const Node& x : m_.nodes) {
      double v = x.t0;
      if (x.kind == NodeKind::timed_boundary) v = x.boundary.at(t);
      if (x.kind == NodeKind::diffusion) v = y[index_[static_cast<std::size_t>(x.num)]];
      t_[static_cast<std::size_t>(x.num)] = v;
    }
    for (const Node& x : m_.nodes)
      if (x.kind == NodeKind::tied) t_[static_cast<std::size_t>(x.num)] = t_[static_cast<std::size_t>(x.source)];
    sources(t);
    if (!zero_.empty() && !unbalanced) balance();
    if (unbalanced)
      for (const Node& x : m_.nodes)
        if (x.kind == NodeKind::zero_cap) t_[static_cast<std::size_t>(x.num)] = x.t0;
    for (const Node& x : m_.nodes)
      if (x.kind == NodeKind::tied) t_[static_cast<std::size_t>(x.num)] = t_[static_cast<std::size_t>(x.source)];
    return t_;
  }

  // dT/dt of the nodes with capacitance (after temps()).
  void rates(double* f) {
    std::vector<double> flow(q_);
    for (std::size_t k = 0; k < m_.conductors.size(); ++k) {
      const Conductor& c = m_.conductors[k];
      if (c.latch || !active(k)) continue;
      const int a = m_.effective(c.a), b = m_.effective(c.b);
      const double ta = t_[static_cast<std::size_t>(a)], tb = t_[static_cast<std::size_t>(b)];
      const double into_a = c.radiative ? kSigma * c.g * (p4(tb) - p4(ta)) : c.g * (tb - ta);
      flow[static_cast<std::size_t>(a)] += into_a;
      flow[static_cast<std::size_t>(b)] -= into_a;
    }
    for (std::size_t i = 0; i < diff_.size(); ++i) {
      const int num = diff_[i];
      f[i] = held(num) ? 0.0 : flow[static_cast<std::size_t>(num)] / m_.node(num).cap;
    }
  }

  const std::vector<double>& all() const { return t_; }
  bool failed_balance = false;
  // When set, the zero-capacitance nodes keep their start temperatures
  // instead of their balance.
  bool unbalanced = false;

 private:
  // The heat sources at time t: constant, solar, the heaters' power (from
  // the temperatures of the nodes they read, none of them zero-capacitance).
  void sources(double t) {
    std::fill(q_.begin(), q_.end(), 0.0);
    for (const Node& x : m_.nodes) {
      double q = x.qi;
      if (x.has_qs) q += x.qs_window ? (t >= x.window_from && t < x.window_to ? x.qs.a : 0.0) : x.qs.at(t);
      q_[static_cast<std::size_t>(x.num)] = q;
    }
    for (std::size_t k = 0; k < m_.heaters.size(); ++k) {
      if (!exists[k]) continue;
      const Heater& h = m_.heaters[k];
      const double temp = measured(h, t_);
      const double f = h.mode == 1 ? (heater_state[k] == 1 ? 1.0 : 0.0) : h.factor(temp);
      for (int p : h.power) q_[static_cast<std::size_t>(p)] += f * h.load / static_cast<double>(h.power.size());
    }
  }

  // Newton on the balances of the zero-capacitance nodes, from their last
  // values.
  void balance() {
    const std::size_t nz = zero_.size();
    std::vector<double> jac(nz * nz), res(nz);
    for (std::size_t j = 0; j < nz; ++j) t_[static_cast<std::size_t>(zero_[j])] = z_[j];
    for (int it = 0; it < 60; ++it) {
      std::fill(jac.begin(), jac.end(), 0.0);
      for (std::size_t j = 0; j < nz; ++j) res[j] = q_[static_cast<std::size_t>(zero_[j])];
      for (std::size_t k = 0; k < m_.conductors.size(); ++k) {
        const Conductor& c = m_.conductors[k];
        if (c.latch || !active(k)) continue;
        const int a = m_.effective(c.a), b = m_.effective(c.b);
        const double ta = t_[static_cast<std::size_t>(a)], tb = t_[static_cast<std::size_t>(b)];
        const double into_a = c.radiative ? kSigma * c.g * (p4(tb) - p4(ta)) : c.g * (tb - ta);
        const double da = c.radiative ? 4.0 * kSigma * c.g * p3(ta) : c.g;  // d(into_a)/dTa = -da
        const double db = c.radiative ? 4.0 * kSigma * c.g * p3(tb) : c.g;  // d(into_a)/dTb = db
        const int za = m_.node(a).kind == NodeKind::zero_cap ? index_[static_cast<std::size_t>(a)] : -1;
        const int zb = m_.node(b).kind == NodeKind::zero_cap ? index_[static_cast<std::size_t>(b)] : -1;
        if (za >= 0) {
          res[static_cast<std::size_t>(za)] += into_a;
          jac[static_cast<std::size_t>(za) * nz + static_cast<std::size_t>(za)] -= da;
          if (zb >= 0) jac[static_cast<std::size_t>(za) * nz + static_cast<std::size_t>(zb)] += db;
        }
        if (zb >= 0) {
          res[static_cast<std::size_t>(zb)] -= into_a;
          jac[static_cast<std::size_t>(zb) * nz + static_cast<std::size_t>(zb)] -= db;
          if (za >= 0) jac[static_cast<std::size_t>(zb) * nz + static_cast<std::size_t>(za)] += da;
        }
      }
      // Solve jac d = -res by elimination with partial pivoting.
      std::vector<double> d(nz);
      for (std::size_t j = 0; j < nz; ++j) d[j] = -res[j];
      for (std::size_t c = 0; c < nz; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < nz; ++r)
          if (std::fabs(jac[r * nz + c]) > std::fabs(jac[piv * nz + c])) piv = r;
        if (jac[piv * nz + c] == 0.0) {
          failed_balance = true;
          return;
        }
        if (piv != c) {
          for (std::size_t k = 0; k < nz; ++k) std::swap(jac[c * nz + k], jac[piv * nz + k]);
          std::swap(d[c], d[piv]);
        }
        for (std::size_t r = c + 1; r < nz; ++r) {
          const double f = jac[r * nz + c] / jac[c * nz + c];
          if (f == 0.0) continue;
          for (std::size_t k = c; k < nz; ++k) jac[r * nz + k] -= f * jac[c * nz + k];
          d[r] -= f * d[c];
        }
      }
      double most = 0.0;
      for (std::size_t c = nz; c-- > 0;) {
        double s = d[c];
        for (std::size_t k = c + 1; k < nz; ++k) s -= jac[c * nz + k] * d[k];
        d[c] = s / jac[c * nz + c];
      }
      for (std::size_t j = 0; j < nz; ++j) {
        t_[static_cast<std::size_t>(zero_[j])] += d[j];
        most = std::max(most, std::fabs(d[j]));
      }
      if (!(most < 1e300)) {
        failed_balance = true;
        return;
      }
      if (most <= 1e-11) break;
    }
    for (std::size_t j = 0; j < nz; ++j) z_[j] = t_[static_cast<std::size_t>(zero_[j])];
  }

  const Model& m_;
  int n_;
  std::vector<int> index_, diff_, zero_;
  std::vector<double> z_, t_, q_;
};

// What a switch watches: a rule or heater whose reading crosses a limit.
struct Watch {
  bool heater;
  std::size_t k;
  double limit;
};

std::vector<Watch> watches(const Model& m, const System& s) {
  std::vector<Watch> w;
  for (std::size_t k = 0; k < m.rules.size(); ++k) {
    const Rule& r = m.rules[k];
    const int st = s.rule_state[k];
    switch (r.kind) {
      case RuleKind::band: w.push_back({false, k, (st == 0) == r.on_rise ? r.hi : r.lo}); break;
      case RuleKind::threshold: w.push_back({false, k, r.hi}); break;
      case RuleKind::one_way_temp:
        if (st == 0) w.push_back({false, k, r.hi});
        break;
      default: break;
    }
  }
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    if (!s.exists[k]) continue;
    const Heater& h = m.heaters[k];
    if (h.mode == 1) {
      w.push_back({true, k, s.heater_state[k] == 1 ? h.off : h.on});
    } else {
      w.push_back({true, k, h.on});
      w.push_back({true, k, h.off});
    }
  }
  return w;
}

struct Run {
  Run(const Model& model) : m(model), s(model) {}
  const Model& m;
  System s;
  std::vector<Watch> w;
  double t_end = 0.0;
  std::vector<double> defined_at;  // per heater: when it comes into being (NaN: never)
  Reference r;
  std::vector<double> last_switch;  // per heater, the time of its last switch (NaN: none)
  std::vector<int> was_on;
  std::vector<double> last_reading;  // per heater, its reading at the end of the last step (NaN: none)
  // Per conductor, whether it was active at some time; per node, whether it
  // was free (not held by a rule) at some time (note_letters).
  std::vector<char> ever_active, ever_free;

  double reading(const Watch& x, const std::vector<double>& t) const {
    return x.heater ? s.measured(m.heaters[x.k], t) : t[static_cast<std::size_t>(m.rules[x.k].reading)];
  }
};

int root_fn(sunrealtype t, N_Vector y, sunrealtype* g, void* data) {
  Run& run = *static_cast<Run*>(data);
  const std::vector<double>& temps = run.s.temps(t, N_VGetArrayPointer_Serial(y));
  for (std::size_t k = 0; k < run.w.size(); ++k) g[k] = run.reading(run.w[k], temps) - run.w[k].limit;
  return 0;
}

int rhs_fn(sunrealtype t, N_Vector y, N_Vector f, void* data) {
  Run& run = *static_cast<Run*>(data);
  run.s.temps(t, N_VGetArrayPointer_Serial(y));
  run.s.rates(N_VGetArrayPointer_Serial(f));
  return run.s.failed_balance ? -1 : 0;
}

// The distance of reading x from the limits a heater switches at, over a
// step from reading `before` (NaN: none): 0 when the step crossed one.
double limit_distance(const Heater& h, double before, double x) {
  double d = 1e300;
  const double limits[2] = {h.off, h.on};
  for (int j = 0; j < (h.mode == 1 ? 2 : 1); ++j) {
    const double a = x - limits[j], b = before - limits[j];
    d = std::min(d, !std::isnan(before) && (a <= 0.0) != (b <= 0.0) ? 0.0 : std::fabs(a));
    if (!std::isnan(before)) d = std::min(d, std::fabs(b));
  }
  return d;
}

// The heaters' bookkeeping over [from, to] with the states of the moment.
void count_on(Run& run, double from, double to, const std::vector<double>& temps) {
  for (std::size_t k = 0; k < run.m.heaters.size(); ++k) {
    if (run.s.heater_on(k, temps)) run.r.heaters[k].on_time += to - from;
    const Heater& h = run.m.heaters[k];
    if (!run.s.exists[k]) continue;
    const double x = run.s.measured(h, temps);
    if (h.mode == 2 && x > h.on && x < h.off) run.r.in_band[k] += to - from;
    const double d = limit_distance(h, run.last_reading[k], x);
    run.last_reading[k] = x;
    double w = kNearFirst;
    for (int j = 0; j < kNearBins; ++j, w *= 2.0)
      if (d < w) run.r.near[k][static_cast<std::size_t>(j)] += to - from;
  }
}

// Marks the conductors active and the nodes free under the present letters.
void note_letters(Run& run) {
  run.ever_active.resize(run.m.conductors.size(), 0);
  run.ever_free.resize(run.m.nodes.size() + 1, 0);
  for (std::size_t k = 0; k < run.m.conductors.size(); ++k)
    if (run.s.active(k)) run.ever_active[k] = 1;
  for (const Node& x : run.m.nodes)
    if (!run.s.held(x.num)) run.ever_free[static_cast<std::size_t>(x.num)] = 1;
}

// Decides every heater and rule at time t (the statements' order: the
// heater update, then the rules), the switch that fired forced over its
// limit; records what switched. `start`: the decisions of the first call.
void decide(Run& run, double t, std::vector<double>& y, const std::vector<int>& fired, bool start) {
  const Model& m = run.m;
  System& s = run.s;
  std::vector<double> before(static_cast<std::size_t>(s.size()) + 1), after(before.size());
  std::vector<double> temps = s.temps(t, y.data());
  s.rates(before.data());
  // The readings that fired: their rate (the slowest) and their nodes.
  double slope = 0.0;
  std::vector<int> read;
  {
    const double d = 1e-3;
    std::vector<double> back(y.begin(), y.end());
    for (int i = 0; i < s.size(); ++i) back[static_cast<std::size_t>(i)] -= d * before[static_cast<std::size_t>(i)];
    const std::vector<double> earlier = s.temps(t - d, back.data());
    bool first = true;
    for (std::size_t j = 0; j < run.w.size() && j < fired.size(); ++j) {
      if (!fired[j]) continue;
      const Watch& wj = run.w[j];
      const double r = std::fabs(run.reading(wj, temps) - run.reading(wj, earlier)) / d;
      slope = first ? r : std::min(slope, r);
      first = false;
      if (wj.heater) {
        for (int x : m.heaters[wj.k].measured) read.push_back(x);
      } else {
        read.push_back(m.rules[wj.k].reading);
      }
    }
    s.temps(t, y.data());
  }
  std::vector<char> on_before(m.heaters.size());
  for (std::size_t k = 0; k < m.heaters.size(); ++k) on_before[k] = s.heater_on(k, temps);
  // Each heater's reading whose watch fired: how fast it crossed, along
  // the rates a millisecond on.
  if (!start) {
    constexpr double kDt = 1e-3;
    std::vector<std::size_t> crossing;
    for (std::size_t j = 0; j < run.w.size() && j < fired.size(); ++j)
      if (fired[j] && run.w[j].heater) crossing.push_back(run.w[j].k);
    if (!crossing.empty()) {
      std::vector<double> ahead(y), now;
      for (std::size_t i = 0; i < ahead.size(); ++i) ahead[i] += kDt * before[i];
      for (const std::size_t k : crossing) now.push_back(s.measured(m.heaters[k], temps));
      const std::vector<double>& later = s.temps(t + kDt, ahead.data());
      for (std::size_t q = 0; q < crossing.size(); ++q)
        run.r.crossings.push_back(
            {t, crossing[q], std::fabs(s.measured(m.heaters[crossing[q]], later) - now[q]) / kDt});
      temps = s.temps(t, y.data());
    }
  }
  std::vector<std::string> what;
  // Heaters that come into being now.
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    if (s.exists[k] || std::isnan(run.defined_at[k]) || run.defined_at[k] > t) continue;
    s.exists[k] = 1;
    s.heater_state[k] = m.heaters[k].decide(s.measured(m.heaters[k], temps), m.heaters[k].initial);
    run.r.heaters[k].exists = true;
    run.r.heaters[k].elapsed = run.t_end - t;
    if (!start) what.push_back("heater " + m.heaters[k].name + " defined");
  }
  auto nudged = [&](std::size_t x, double value) {
    for (std::size_t j = 0; j < run.w.size() && j < fired.size(); ++j) {
      if (!fired[j]) continue;
      const Watch& wj = run.w[j];
      if (wj.heater != (x >= 1000000) || wj.k != (x % 1000000)) continue;
      const double d = 1e-9 * std::max(1.0, std::fabs(wj.limit));
      return wj.limit + (fired[j] > 0 ? d : -d);
    }
    return value;
  };
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    if (!s.exists[k] || m.heaters[k].mode != 1) continue;
    const int st = m.heaters[k].decide(nudged(1000000 + k, s.measured(m.heaters[k], temps)), s.heater_state[k]);
    if (st != s.heater_state[k]) {
      s.heater_state[k] = st;
      what.push_back("heater " + m.heaters[k].name);
    }
  }
  for (std::size_t k = 0; k < m.rules.size(); ++k) {
    const Rule& r = m.rules[k];
    const double temp = r.reads_temperature() ? nudged(k, temps[static_cast<std::size_t>(r.reading)]) : 0.0;
    const int st = r.decide(t, temp, s.rule_state[k]);
    if (st != s.rule_state[k]) {
      s.rule_state[k] = st;
      what.push_back("rule " + std::to_string(k + 1));
    }
  }
  // A proportional heater switches (on or off) when its reading crosses its
  // off temperature.
  temps = s.temps(t, y.data());
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    const bool on = s.heater_on(k, temps);
    if (m.heaters[k].mode == 2 && s.exists[k] && on != static_cast<bool>(on_before[k]) && !start)
      what.push_back("heater " + m.heaters[k].name);
    if (on && !run.was_on[k]) ++run.r.heaters[k].switches;
    if (on != static_cast<bool>(run.was_on[k])) {
      if (!std::isnan(run.last_switch[k]))
        run.r.heater_gap[k] = std::min(run.r.heater_gap[k], t - run.last_switch[k]);
      if (!start) run.last_switch[k] = t;
    }
    run.was_on[k] = on;
  }
  s.rates(after.data());
  if (!what.empty() && !start) {
    double jump = 0.0;
    for (int i = 0; i < s.size(); ++i) jump = std::max(jump, std::fabs(after[i] - before[i]));
    std::string all;
    for (const std::string& x : what) all += (all.empty() ? "" : ", ") + x;
    run.r.switches.push_back({t, all, jump, slope, read, 0.0});
  }
  note_letters(run);
  // A proportional heater whose reading reached a limit of its band: its
  // power moves over the band, continuous in time, but a routine that
  // decides it once a step takes that move at once; the rate it changes
  // by over the band is its power over the capacitance of its power nodes.
  if (!start) {
    const double d = 1e-3;
    std::vector<double> back(y.begin(), y.end());
    for (int i = 0; i < s.size(); ++i) back[static_cast<std::size_t>(i)] -= d * before[static_cast<std::size_t>(i)];
    const std::vector<double> now = s.temps(t, y.data());
    const std::vector<double> earlier = s.temps(t - d, back.data());
    s.temps(t, y.data());
    for (std::size_t j = 0; j < run.w.size() && j < fired.size(); ++j) {
      const Watch& wj = run.w[j];
      if (!fired[j] || !wj.heater || m.heaters[wj.k].mode != 2) continue;
      const Heater& h = m.heaters[wj.k];
      double jump_band = 0.0;
      for (int p : h.power) {
        const Node& x = m.node(m.effective(p));
        if (x.kind == NodeKind::diffusion && x.cap > 0.0)
          jump_band = std::max(jump_band, h.load / static_cast<double>(h.power.size()) / x.cap);
      }
      const double rate = std::fabs(run.reading(wj, now) - run.reading(wj, earlier)) / d;
      run.r.switches.push_back(
          {t, "heater " + h.name + " at a limit of its band", jump_band, rate, h.measured, h.off - h.on});
    }
  }
}

struct Cvode {
  SUNContext ctx = nullptr;
  N_Vector y = nullptr;
  SUNMatrix a = nullptr;
  SUNLinearSolver ls = nullptr;
  void* mem = nullptr;
  ~Cvode() {
    if (mem != nullptr) CVodeFree(&mem);
    if (ls != nullptr) SUNLinSolFree(ls);
    if (a != nullptr) SUNMatDestroy(a);
    if (y != nullptr) N_VDestroy(y);
    if (ctx != nullptr) SUNContext_Free(&ctx);
  }
};

// Integrates run from t0 to t1 from y (diffusion nodes' temperatures),
// recording the outputs at `times` (sorted with their positions `order`).
// Returns false (run.r.failed set) when CVODE fails.
bool integrate(Run& run, double t0, double t1, std::vector<double>& y, const std::vector<double>& times,
               const std::vector<std::size_t>& order, bool record) {
  const Model& m = run.m;
  const int n = run.s.size();
  Cvode c;
  SUNContext_Create(nullptr, &c.ctx);
  c.y = N_VNew_Serial(n, c.ctx);
  std::copy(y.begin(), y.end(), N_VGetArrayPointer_Serial(c.y));
  c.mem = CVodeCreate(CV_BDF, c.ctx);
  CVodeInit(c.mem, rhs_fn, t0, c.y);
  CVodeSetUserData(c.mem, &run);
  CVodeSStolerances(c.mem, 1e-9, 1e-8);
  CVodeSetMaxNumSteps(c.mem, 5000000);
  // A reading that moves by itself (a boundary or load the statements set
  // as a wave) may cross a limit and come back within one step of CVODE,
  // whose root finding sees only the sign at its steps' ends: the steps
  // are kept to a twentieth of the shortest wave.
  double shortest = 0.0;
  for (const Node& x : m.nodes) {
    if (x.kind == NodeKind::timed_boundary && x.boundary.b != 0.0)
      shortest = shortest > 0.0 ? std::min(shortest, x.boundary.period) : x.boundary.period;
    if (x.has_qs && !x.qs_window && x.qs.b != 0.0)
      shortest = shortest > 0.0 ? std::min(shortest, x.qs.period) : x.qs.period;
  }
  if (shortest > 0.0) CVodeSetMaxStep(c.mem, shortest / 20.0);
  CVodeSetMaxErrTestFails(c.mem, 50);
  CVodeSetMaxConvFails(c.mem, 50);
  c.a = SUNDenseMatrix(n, n, c.ctx);
  c.ls = SUNLinSol_Dense(c.y, c.a, c.ctx);
  CVodeSetLinearSolver(c.mem, c.ls, c.a);
  // The stop times: outputs, windows, loads, heater definitions, the end.
  std::vector<double> stops(times.begin(), times.end());
  for (const Rule& r : m.rules) {
    if (r.kind == RuleKind::window) {
      stops.push_back(r.t_from);
      stops.push_back(r.t_to);
    }
    if (r.kind == RuleKind::one_way_time) stops.push_back(r.t_from);
  }
  std::vector<double> edges;  // the times a load switches
  for (const Node& x : m.nodes)
    if (x.has_qs && x.qs_window) {
      stops.push_back(x.window_from);
      stops.push_back(x.window_to);
      edges.push_back(x.window_from);
      edges.push_back(x.window_to);
    }
  for (double d : run.defined_at)
    if (!std::isnan(d)) stops.push_back(d);
  stops.push_back(t1);
  std::vector<double> s;
  for (double x : stops)
    if (x > t0 && x <= t1) s.push_back(x);
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());

  auto roots = [&] {
    run.w = watches(m, run.s);
    CVodeRootInit(c.mem, static_cast<int>(run.w.size()), run.w.empty() ? nullptr : root_fn);
  };
  roots();
  std::vector<int> found;
  std::size_t next_out = 0;
  while (next_out < order.size() && times[order[next_out]] <= t0) ++next_out;
  double t = t0;
  std::vector<double> rate(static_cast<std::size_t>(n) + 1);
  for (double stop : s) {
    CVodeSetStopTime(c.mem, stop);
    while (t < stop) {
      double tret = t;
      // A stop within rounding of the present time is reached already.
      const bool there = stop - t <= 1e-12 * std::max(1.0, std::fabs(stop));
      const int flag = there ? CV_TSTOP_RETURN : CVode(c.mem, stop, c.y, &tret, CV_ONE_STEP);
      if (there) tret = stop;
      if (flag < 0) {
        run.r.failed = "CVODE failed (flag " + std::to_string(flag) + ") at t = " + std::to_string(tret);
        return false;
      }
      ++run.r.steps;
      double* yv = N_VGetArrayPointer_Serial(c.y);
      const std::vector<double>& temps = run.s.temps(tret, yv);
      count_on(run, t, tret, temps);
      t = tret;
      if (record) {
        run.s.rates(rate.data());
        for (int i = 0; i < n; ++i) run.r.max_rate = std::max(run.r.max_rate, std::fabs(rate[i]));
        // The zero-capacitance nodes' rates, by a difference along the
        // solution (they follow their neighbours and the boundaries at once).
        if (m.nodes.size() > static_cast<std::size_t>(n)) {
          const std::vector<double> now(temps.begin(), temps.end());
          const double d = 1e-3;
          std::vector<double> ahead(yv, yv + n);
          for (int i = 0; i < n; ++i) ahead[static_cast<std::size_t>(i)] += d * rate[i];
          const std::vector<double>& later = run.s.temps(tret + d, ahead.data());
          for (const Node& x : m.nodes)
            if (x.kind == NodeKind::zero_cap)
              run.r.max_rate = std::max(
                  run.r.max_rate,
                  std::fabs(later[static_cast<std::size_t>(x.num)] - now[static_cast<std::size_t>(x.num)]) / d);
          run.s.temps(tret, yv);
        }
        for (int i = 1; i <= m.node_count(); ++i) {
          run.r.lo[static_cast<std::size_t>(i - 1)] =
              std::min(run.r.lo[static_cast<std::size_t>(i - 1)], temps[static_cast<std::size_t>(i)]);
          run.r.hi[static_cast<std::size_t>(i - 1)] =
              std::max(run.r.hi[static_cast<std::size_t>(i - 1)], temps[static_cast<std::size_t>(i)]);
        }
      }
      const bool at_stop = flag == CV_TSTOP_RETURN || t >= stop;
      std::size_t first_out = next_out;
      if (at_stop) {
        t = stop;
        // An output at a switch shows either side of it: the values just
        // before, and (below) those the switch leaves.
        const std::vector<double>& left = run.s.temps(stop - 1e-9 * std::max(1.0, stop), yv);
        while (next_out < order.size() && times[order[next_out]] <= stop) {
          run.r.out_temp[order[next_out]] = std::vector<double>(left.begin() + 1, left.end());
          ++next_out;
        }
        run.s.temps(stop, yv);
      }
      if (at_stop && std::find(edges.begin(), edges.end(), stop) != edges.end() && stop < t1) {
        // A load switched in time: its rates' jump, for the bound of the
        // routines that take it at a step's end.
        const double d = 1e-9 * std::max(1.0, stop);
        std::vector<double> y0(yv, yv + n), before(rate.size()), after(rate.size());
        run.s.temps(stop - d, y0.data());
        run.s.rates(before.data());
        run.s.temps(stop + d, y0.data());
        run.s.rates(after.data());
        double jump = 0.0;
        for (int i = 0; i < n; ++i) jump = std::max(jump, std::fabs(after[i] - before[i]));
        run.r.switches.push_back({stop, "load switched in time", jump, 0.0, {}, 0.0});
        run.s.temps(stop, yv);
      }
      if (flag == CV_ROOT_RETURN || at_stop) {
        found.assign(run.w.size(), 0);
        if (flag == CV_ROOT_RETURN) CVodeGetRootInfo(c.mem, found.data());
        y.assign(yv, yv + n);
        const std::size_t before = run.r.switches.size();
        decide(run, t, y, found, false);
        if (run.r.switches.size() > static_cast<std::size_t>(kMostSwitches)) {
          run.r.failed = "more than " + std::to_string(kMostSwitches) + " switches";
          return false;
        }
        if (run.r.switches.size() > before + 0 && run.r.switches.size() >= 50) {
          const Switch& a = run.r.switches[run.r.switches.size() - 50];
          if (t - a.t < 1e-6) {
            run.r.failed = "switches pile up at t = " + std::to_string(t);
            return false;
          }
        }
        const std::vector<double>& right = run.s.temps(t, yv);
        for (std::size_t k = first_out; k < next_out; ++k)
          run.r.out_right[order[k]] = std::vector<double>(right.begin() + 1, right.end());
        CVodeReInit(c.mem, t, c.y);
        CVodeSetStopTime(c.mem, stop);
        roots();
      }
    }
  }
  y.assign(N_VGetArrayPointer_Serial(c.y), N_VGetArrayPointer_Serial(c.y) + n);
  return true;
}

void prepare(Run& run, const std::vector<double>& defined_at) {
  const Model& m = run.m;
  run.defined_at.assign(m.heaters.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    const Heater& h = m.heaters[k];
    if (h.defined == Defined::before) run.defined_at[k] = 0.0;
    if (h.defined == Defined::variables1) run.defined_at[k] = h.defined_at;
    if (h.defined == Defined::variables2)
      run.defined_at[k] = k < defined_at.size() && !std::isnan(defined_at[k]) ? defined_at[k] : h.defined_at;
  }
  run.r.heaters.assign(m.heaters.size(), HeaterCounters{});
  run.r.heater_gap.assign(m.heaters.size(), 1e30);
  run.r.in_band.assign(m.heaters.size(), 0.0);
  run.last_switch.assign(m.heaters.size(), std::numeric_limits<double>::quiet_NaN());
  run.was_on.assign(m.heaters.size(), 0);
  run.last_reading.assign(m.heaters.size(), std::numeric_limits<double>::quiet_NaN());
  run.r.near.assign(m.heaters.size(), std::vector<double>(kNearBins, 0.0));
  run.r.lo.assign(static_cast<std::size_t>(m.node_count()), 1e300);
  run.r.hi.assign(static_cast<std::size_t>(m.node_count()), -1e300);
}

std::vector<double> start_state(const Model& m) {
  std::vector<double> y;
  for (const Node& x : m.nodes)
    if (x.kind == NodeKind::diffusion) y.push_back(x.t0);
  return y;
}

}  // namespace

Reference solve(const Model& m, const std::vector<double>& times, double t_end,
                const std::vector<double>& defined_at) {
  Run run(m);
  run.t_end = t_end;
  prepare(run, defined_at);
  run.r.out_temp.assign(times.size(), {});
  run.r.out_right.assign(times.size(), {});
  std::vector<std::size_t> order(times.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  std::vector<double> y = start_state(m);
  std::vector<int> none;
  decide(run, 0.0, y, none, true);
  // The zero-capacitance nodes start at the temperatures the model gives
  // them, not at their balance; a routine that balances them after its
  // first step (or with the step) takes that as a switch at the start.
  {
    std::vector<double> bal(static_cast<std::size_t>(run.s.size()) + 1), start(bal.size());
    run.s.temps(0.0, y.data());
    run.s.rates(bal.data());
    run.s.unbalanced = true;
    run.s.temps(0.0, y.data());
    run.s.rates(start.data());
    run.s.unbalanced = false;
    double jump = 0.0;
    for (int i = 0; i < run.s.size(); ++i) jump = std::max(jump, std::fabs(bal[i] - start[i]));
    if (jump > 0.0) run.r.switches.push_back({0.0, "zero-capacitance nodes balanced", jump, 0.0, {}, 0.0});
  }
  if (!integrate(run, 0.0, t_end, y, times, order, true)) return run.r;
  const std::vector<double>& temps = run.s.temps(t_end, y.data());
  run.r.final_temp.assign(temps.begin() + 1, temps.end());
  return run.r;
}

Periodic periodic_state(const Model& m) {
  Periodic p;
  Run run(m);
  run.t_end = m.period;
  prepare(run, {});
  std::vector<double> y = start_state(m), none_times;
  std::vector<std::size_t> none_order;
  std::vector<int> none;
  decide(run, 0.0, y, none, true);
  double last_change = 0.0;
  for (int cycle = 1; cycle <= 4000; ++cycle) {
    const std::vector<double> y0 = y;
    run.r.switches.clear();
    if (!integrate(run, 0.0, m.period, y, none_times, none_order, cycle == 1)) {
      p.failed = run.r.failed;
      return p;
    }
    if (cycle == 1) p.first = run.r;
    // The next period starts again at time 0, with the letters as they are,
    // the statements deciding afresh at the start.
    decide(run, 0.0, y, none, true);
    double change = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) change = std::max(change, std::fabs(y[i] - y0[i]));
    // The contraction: the largest ratio of successive changes while they
    // stand above rounding.
    if (cycle > 2 && last_change > 1e-7) p.rho = std::max(p.rho, std::min(1.0, change / last_change));
    last_change = change;
    p.cycles = cycle;
    // Converged when the changes still to come, change rho / (1 - rho)
    // for a map that contracts by rho, are below 1E-7 K.
    const double rho = std::min(p.rho, 0.9999);
    if (change < 1e-10 || (cycle > 4 && change * rho / (1.0 - rho) < 1e-7)) break;
  }
  if (last_change * std::min(p.rho, 0.9999) / (1.0 - std::min(p.rho, 0.9999)) >= 1e-6) {
    p.failed = "no periodic state within 4000 periods";
    return p;
  }
  // One more period for its figures.
  Run again(m);
  again.t_end = m.period;
  prepare(again, {});
  again.s.rule_state = run.s.rule_state;
  again.s.heater_state = run.s.heater_state;
  again.s.exists = run.s.exists;
  std::vector<double> y1 = y;
  note_letters(again);
  // Its end asked for as an output: the state just before the end, with the
  // letters, heaters and loads of that instant, besides the one they leave.
  const std::vector<double> end_time{m.period};
  const std::vector<std::size_t> end_order{0};
  again.r.out_temp.assign(1, {});
  again.r.out_right.assign(1, {});
  if (!integrate(again, 0.0, m.period, y1, end_time, end_order, true)) {
    p.failed = again.r.failed;
    return p;
  }
  // A node held by a rule for the whole period keeps the temperature it
  // was held at: a memory of the periods before (the check holds it to the
  // bound of the first). A group of nodes that no active conductor joins
  // to a boundary during the period keeps the heat it had, whatever the
  // period does: any state with the same heat is as periodic as this one,
  // and there is no reference.
  for (const Node& x : m.nodes)
    if (x.kind == NodeKind::diffusion && !again.ever_free[static_cast<std::size_t>(x.num)])
      p.frozen.push_back(x.num);
  {
    std::vector<char> sunk(m.nodes.size() + 1, 0);
    for (const Node& x : m.nodes)
      if (x.kind == NodeKind::fixed_boundary || x.kind == NodeKind::timed_boundary)
        sunk[static_cast<std::size_t>(x.num)] = 1;
    for (int x : p.frozen) sunk[static_cast<std::size_t>(x)] = 1;
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t k = 0; k < m.conductors.size(); ++k) {
        const Conductor& c = m.conductors[k];
        if (c.latch || !again.ever_active[k]) continue;
        const std::size_t a = static_cast<std::size_t>(m.effective(c.a)),
                          b = static_cast<std::size_t>(m.effective(c.b));
        if (sunk[a] != sunk[b]) {
          sunk[a] = sunk[b] = 1;
          grew = true;
        }
      }
    }
    for (const Node& x : m.nodes)
      if (x.kind == NodeKind::diffusion && !sunk[static_cast<std::size_t>(x.num)]) {
        p.failed =
            "node " + std::to_string(x.num) + " joined to no boundary during the period: a memory of the start";
        return p;
      }
  }
  const std::vector<double>& temps = again.s.temps(m.period, y1.data());
  p.state.assign(temps.begin() + 1, temps.end());
  p.end = again.r.out_temp[0].empty() ? p.state : again.r.out_temp[0];
  p.last = again.r;
  return p;
}

#endif

}  // namespace rmodel
