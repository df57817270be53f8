/*
 * Generates random thermal network models from a seed, checks them, prints them as a listing and
 * shrinks them. generate draws the nodes, then a random tree of conductors over the solved nodes
 * with links to boundaries and extras, capacitances from drawn time constants, heaters, loads,
 * rules, latch conductors and the routines' constants, all from one Draw seeded from the model's
 * seed. validate returns an empty string for a usable model, or the first broken rule in words.
 * reductions gives every one-step simpler model that still validates, and features tags a model
 * with the traits it exercises. Node numbers must equal position plus one, and rules and heaters
 * name conductors by 1-based index, so any edit that removes one must renumber those references
 * together.
 */
#include "random_models/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <sstream>

namespace rmodel {

namespace {

constexpr double kPi = 3.14159265358979323846;
// kSigma is the Stefan–Boltzmann constant and kTabs the Celsius-to-kelvin offset; radiation is
// linearised at absolute temperature.
constexpr double kSigma = 5.670374e-8;
constexpr double kTabs = 273.15;

// Nine significant digits keep drawn doubles nearly exact in a listing, and 32 bytes holds any
// %.9g output; for example 0.1 prints as "0.1" and 1e30 as "1e+30".
std::string fmt(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", x);
  return b;
}

bool boundary(NodeKind k) { return k == NodeKind::fixed_boundary || k == NodeKind::timed_boundary; }
// Solved nodes are the ones a routine computes from the network, unlike boundaries, which are set
// from outside, and tied nodes, which copy another node.
bool solved(NodeKind k) { return k == NodeKind::diffusion || k == NodeKind::zero_cap; }
// Nodes whose temperature is a continuous function of time: what rules and
// on/off thermostats may read.
bool readable(NodeKind k) {
  // Zero-capacitance nodes are left out.
  return k == NodeKind::diffusion || k == NodeKind::tied || k == NodeKind::timed_boundary ||
         k == NodeKind::fixed_boundary;
}

// The linear conductance of a conductor, radiation linearised at a warm
// temperature (for time constants).
double linear(const Conductor& c, double hot) {
  // Radiation G·σ·(T1⁴−T2⁴) has slope 4σG·T³ at kelvin T. For example g 0.1 at hot 50: ta 323.15,
  // and 4·5.670374e-8·0.1·3.3746e7 ≈ 0.765.
  if (!c.radiative) return c.g;
  const double ta = hot + kTabs;
  return 4.0 * kSigma * c.g * ta * ta * ta;
}

template <class T>
const T& pick(Draw& d, const std::vector<T>& v) {
  // The index is drawn from 0 to size−1 inclusive, so v must not be empty.
  return v[static_cast<std::size_t>(d.integer(0, static_cast<int>(v.size()) - 1))];
}

}  // namespace

// Takes exp of a uniform point between log a and log b, so each decade is equally likely; a and b
// must be positive. For example a 0.5, b 100 and unit() at 0.5 give 0.5·√200 ≈ 7.07.
double Draw::log_uniform(double a, double b) { return a * std::exp(std::log(b / a) * unit()); }

// When b is zero the wave is the constant a and period is never divided by, so a constant needs no
// period. For example a 20, b 5, period 100, phase 0 at t 25 give 20 + 5·sin(π/2) = 25.
double Wave::at(double t) const { return b == 0.0 ? a : a + b * std::sin(2.0 * kPi * t / period + phase); }

// Returns the new 0/1 state from the time, the reading and the previous state. band is hysteresis:
// with on_rise it turns on at ≥ hi and off at ≤ lo, and between them it keeps before (lo 10, hi
// 12, temp 11 keeps it). threshold compares with hi only and has no memory. window is on for t in
// [t_from, t_to). The one-way kinds, once at 1, stay at 1.
int Rule::decide(double t, double temp, int before) const {
  switch (kind) {
    case RuleKind::band:
      if (on_rise) {
        if (temp >= hi) return 1;
        if (temp <= lo) return 0;
      } else {
        if (temp <= lo) return 1;
        if (temp >= hi) return 0;
      }
      return before;
    case RuleKind::threshold: return (on_rise ? temp >= hi : temp <= hi) ? 1 : 0;
    case RuleKind::window: return t >= t_from && t < t_to ? 1 : 0;
    case RuleKind::one_way_time: return before == 1 || t >= t_from ? 1 : 0;
    case RuleKind::one_way_temp: return before == 1 || (on_rise ? temp >= hi : temp <= hi) ? 1 : 0;
  }
  // Reached only for a kind outside the enumerators.
  return before;
}

std::string Heater::measured_spec() const {
  std::string s = "#";
  // For example measured {3, 7} gives "#3,7".
  for (std::size_t k = 0; k < measured.size(); ++k) s += (k ? "," : "") + std::to_string(measured[k]);
  return s;
}

std::string Heater::power_spec() const {
  std::string s = "#";
  for (std::size_t k = 0; k < power.size(); ++k) s += (k ? "," : "") + std::to_string(power[k]);
  return s;
}

// Mode 2 is a single threshold at off with no memory: on below off, off at or above it. Any other
// mode is hysteresis: on at ≤ on, off at ≥ off, and before kept between them.
int Heater::decide(double temp, int before) const {
  if (mode == 2) return temp >= off ? 0 : 1;
  if (temp <= on) return 1;
  if (temp >= off) return 0;
  return before;
}

double Heater::factor(double temp) const {
  // Mode 1 always gives full power. Otherwise the factor falls linearly from 1 at on to 0 at off:
  // on 20, off 22 and temp 21.5 give 0.5/2 = 0.25. validate requires on < off, so the division
  // never meets zero.
  if (mode == 1) return 1.0;
  if (temp <= on) return 1.0;
  if (temp >= off) return 0.0;
  return (off - temp) / (off - on);
}

const char* name(Routine r) {
  switch (r) {
    case Routine::slcrnc: return "SLCRNC";
    case Routine::slfwbk: return "SLFWBK";
    case Routine::slfrwd: return "SLFRWD";
    case Routine::slgear: return "SLGEAR";
    case Routine::slgrdj: return "SLGRDJ";
    case Routine::solcyc: return "SOLCYC";
  }
  return "?";
}

const Constants& Model::constants(Routine r) const {
  switch (r) {
    case Routine::slcrnc: return crnc;
    case Routine::slfwbk: return fwbk;
    case Routine::slfrwd: return frwd;
    case Routine::slgear: return gear;
    case Routine::slgrdj: return grdj;
    // SOLCYC has no set of its own and uses the set of the routine it cycles over; the recursion
    // ends only if cycled names another routine.
    case Routine::solcyc: return constants(cycled);
  }
  // Reached only for a value outside the enumerators.
  return crnc;
}

namespace {

// The smallest time constant C / sum G of the nodes with capacitance, every
// conductor counted as active.
double smallest_tau(const Model& m) {
  // hot is the warmest starting temperature, a timed boundary counting at its peak a + b, so
  // radiation is linearised at its largest conductance. Latches are skipped because they join only
  // their own two boundary nodes.
  double hot = -1e30;
  for (const Node& n : m.nodes)
    hot = std::max(hot, n.kind == NodeKind::timed_boundary ? n.boundary.a + n.boundary.b : n.t0);
  // Indexed by node number, so slot 0 stays unused. Each conductor adds to the node m.effective
  // gives for each of its ends.
  std::vector<double> g(m.nodes.size() + 1, 0.0);
  for (const Conductor& c : m.conductors) {
    if (c.latch) continue;
    g[static_cast<std::size_t>(m.effective(c.a))] += linear(c, hot);
    g[static_cast<std::size_t>(m.effective(c.b))] += linear(c, hot);
  }
  double tau = 1e30;
  for (const Node& n : m.nodes)
    if (n.kind == NodeKind::diffusion && g[static_cast<std::size_t>(n.num)] > 0.0)
      tau = std::min(tau, n.cap / g[static_cast<std::size_t>(n.num)]);
  // Stays 1e30 when no diffusion node has any conductance. Otherwise, for example, C 100 over ΣG 4
  // gives 25.
  return tau;
}

// The routines' control constants for the model's time constants.
void draw_constants(Draw& d, Model& m) {
  const double tau = smallest_tau(m);
  // The cap on the first and largest step is a tenth of the run or one output interval, whichever
  // is smaller, but never below 0.5. For example TIMEND 1000 and OUTINT 50 give min(100, 50) = 50.
  const double top = std::max(0.5, std::min(m.timend / 10.0, m.outint));
  // SLCRNC: steps of at most twice the smallest time constant, and ARITH
  // 0.5, so that no node with capacitance is taken as arithmetic (a group
  // of such nodes joined to each other would settle as a whole over its
  // own, longer time constant, far from its balance) and the trapezoid
  // does not ring; the nodes without capacitance are its arithmetic nodes.
  Constants& c = m.crnc;
  // For example tau 3, top 50 and a draw of 20 give DTIMEI min(50, 6, 20) = 6.
  c.dtimei = std::min({top, 2.0 * tau, d.log_uniform(0.5, 100.0)});
  // A whole multiple of DTIMEI capped at 2·tau; since DTIMEI is already at most 2·tau, DTMAX ≥
  // DTIMEI.
  c.dtmax = std::min(2.0 * tau, c.dtimei * d.integer(1, 4));
  c.dtmin = 1e-4;
  // 1e10 is far beyond any run length drawn here (at most 5000, or three periods of up to 2000),
  // so in those models the limit never binds.
  c.dtpmax = d.chance(0.5) ? 1e10 : d.log_uniform(0.5, 5.0);
  c.dtroca = d.chance(0.7) ? 1e10 : d.log_uniform(0.05, 1.0);
  c.relxca = pick(d, std::vector<double>{1e-3, 1e-4, 1e-5});
  // Every entry is 0.5, so ARITH is always 0.5.
  c.arith = pick(d, std::vector<double>{0.5, 0.5, 0.5});
  c.nloop = 200;
  Constants& f = m.fwbk;
  // SLFWBK gets no drawn DTMAX, and its DTIMEI is a drawn fraction, 0.1 to 2, of the smallest time
  // constant, capped by DTMAX.
  f.dtmax = std::min(top, 2.0 * tau);
  f.dtimei = std::min(f.dtmax, tau * d.log_uniform(0.1, 2.0));
  f.dtmin = 1e-4;
  f.dtpmax = d.chance(0.5) ? 1e10 : d.log_uniform(0.5, 5.0);
  f.relxca = pick(d, std::vector<double>{1e-4, 1e-5, 1e-6});
  f.nloop = 200;
  Constants& e = m.frwd;
  // Either 1e6, beyond any run, or top with a floor of 0.1.
  e.dtmax = d.chance(0.5) ? 1e6 : std::max(0.1, top);
  e.nloop = 100;
  e.relxca = 1e-6;
  e.dtmin = 0.0;
  // SLGEAR's draws come first, then SLGRDJ's; the two sets differ only in what is drawn and in
  // NLOOP, 50 against 200.
  for (Constants* g : {&m.gear, &m.grdj}) {
    g->relxca = 1e-7;
    g->dtimei = d.log_uniform(1e-4, 0.1);
    g->dtmin = 1e-9;
    g->dtmax = pick(d, std::vector<double>{1e6, 60.0, 10.0});
    g->nloop = g == &m.gear ? 50 : 200;
  }
}

// Zero-capacitance nodes the reading of node r follows at once: those
// joined to r's own node through zero-capacitance nodes.
std::set<int> instant_cluster(const Model& m, int r) {
  // A depth-first walk from r's effective node over the non-latch conductors, stepping only into
  // zero-capacitance nodes. The result holds only those nodes, so the start, a readable node, is
  // never in it.
  std::set<int> seen;
  std::vector<int> todo{m.effective(r)};
  while (!todo.empty()) {
    const int x = todo.back();
    todo.pop_back();
    for (const Conductor& c : m.conductors) {
      if (c.latch) continue;
      const int a = m.effective(c.a), b = m.effective(c.b);
      // Node numbers start at 1, so 0 marks a conductor that does not touch x.
      const int other = a == x ? b : b == x ? a : 0;
      if (other == 0 || m.node(other).kind != NodeKind::zero_cap || seen.count(other)) continue;
      seen.insert(other);
      todo.push_back(other);
    }
  }
  return seen;
}

// Rules never switch such a conductor: generate leaves them out of the candidates and validate
// rejects them.
bool touches_zero_cap(const Model& m, const Conductor& c) {
  return m.node(m.effective(c.a)).kind == NodeKind::zero_cap || m.node(m.effective(c.b)).kind == NodeKind::zero_cap;
}

}  // namespace

Model generate(std::uint64_t seed) {
  Model m;
  m.seed = seed;
  Draw d(seed * 0x2545F4914F6CDD1DULL + 0x1234567ULL);
  const double u = d.unit();
  // Between 2 and 29 nodes, small counts being the likelier: u at 0.5 gives 2 + 7 = 9.
  const int n = 2 + static_cast<int>(28.0 * u * u);
  m.periodic = d.chance(0.3);
  m.period = d.log_uniform(200.0, 2000.0);
  // A periodic run lasts a whole number of periods, one to three, so it ends on a period boundary.
  m.timend = m.periodic ? m.period * d.integer(1, 3) : d.log_uniform(300.0, 5000.0);
  m.outint = m.timend / d.integer(4, 20);
  const double lo = d.uniform(-40.0, 20.0), span = d.uniform(10.0, 80.0);
  // In a periodic model each drawn wave period is the model period divided by 1 to 4, so
  // boundaries and loads repeat every cycle.
  auto some_period = [&] { return m.periodic ? m.period / d.integer(1, 4) : d.log_uniform(50.0, 3000.0); };
  // A time between 2% and 90% of the period or of the run.
  auto some_time = [&] { return d.uniform(0.02, 0.9) * (m.periodic ? m.period : m.timend); };

  // Nodes: kinds first, at least one diffusion node and one boundary.
  for (int i = 1; i <= n; ++i) {
    Node x;
    x.num = i;
    const double k = d.unit();
    // The shares are 55% diffusion, 12% zero capacitance, 12% fixed boundary, 8% timed boundary
    // and 13% tied.
    x.kind = k < 0.55   ? NodeKind::diffusion
             : k < 0.67 ? NodeKind::zero_cap
             : k < 0.79 ? NodeKind::fixed_boundary
             : k < 0.87 ? NodeKind::timed_boundary
                        : NodeKind::tied;
    m.nodes.push_back(x);
  }
  auto count = [&](auto pred) { return std::count_if(m.nodes.begin(), m.nodes.end(), pred); };
  if (count([](const Node& x) { return x.kind == NodeKind::diffusion; }) == 0) m.nodes[0].kind = NodeKind::diffusion;
  // With no boundary, the last node that is not the only diffusion node becomes fixed. With n ≥ 2
  // one always exists: either a node of another kind, or a second diffusion node.
  if (count([](const Node& x) { return boundary(x.kind); }) == 0) {
    for (std::size_t i = m.nodes.size(); i-- > 0;)
      if (m.nodes[i].kind != NodeKind::diffusion ||
          count([](const Node& x) { return x.kind == NodeKind::diffusion; }) > 1) {
        m.nodes[i].kind = NodeKind::fixed_boundary;
        break;
      }
  }
  // Built after the kinds are final; tied nodes are in none of the three lists.
  std::vector<int> diffusion, solved_nodes, boundaries;
  for (const Node& x : m.nodes) {
    if (x.kind == NodeKind::diffusion) diffusion.push_back(x.num);
    if (solved(x.kind)) solved_nodes.push_back(x.num);
    if (boundary(x.kind)) boundaries.push_back(x.num);
  }
  for (Node& x : m.nodes) {
    x.t0 = lo + span * d.unit();
    // diffusion is never empty here, since one diffusion node was forced above.
    if (x.kind == NodeKind::tied) x.source = pick(d, diffusion);
    if (x.kind == NodeKind::timed_boundary) {
      // The mean lies in the band and the amplitude runs from 0.5 to span/3 (at least 3.33). T0 is
      // the wave's value at time 0, so the run starts on it.
      x.boundary = {lo + span * d.unit(), d.uniform(0.5, span / 3.0), some_period(), d.uniform(0.0, 2.0 * kPi)};
      x.t0 = x.boundary.at(0.0);
    }
  }
  // A second pass because a tied node may come before its source, whose T0 the first pass had not
  // yet drawn.
  for (Node& x : m.nodes)
    if (x.kind == NodeKind::tied) x.t0 = m.node(x.source).t0;

  // Conductors: a tree over the solved nodes, each boundary joined to a
  // solved node, then extra ones between any two nodes of different groups.
  auto add = [&](int a, int b) {
    Conductor c;
    c.a = a;
    c.b = b;
    c.radiative = d.chance(0.15);
    c.g = c.radiative ? d.log_uniform(0.01, 0.5) : d.log_uniform(0.05, 5.0);
    m.conductors.push_back(c);
  };
  std::vector<int> order = solved_nodes;
  // Shuffles, then joins each node after the first to a random earlier one, a random spanning
  // tree: with order 4, 1, 2 node 1 joins 4, and node 2 joins 4 or 1.
  for (std::size_t k = order.size(); k > 1; --k)
    std::swap(order[k - 1], order[static_cast<std::size_t>(d.integer(0, static_cast<int>(k) - 1))]);
  for (std::size_t k = 1; k < order.size(); ++k)
    add(order[static_cast<std::size_t>(d.integer(0, static_cast<int>(k) - 1))], order[k]);
  // Each boundary is joined to a solved node, so the tree has a sink.
  for (int b : boundaries) add(b, pick(d, solved_nodes));
  const int extra = d.integer(0, n);
  for (int k = 0; k < extra; ++k) {
    // Both ends are drawn even when the pair is skipped. A conductor within one tied group, or
    // from a node to itself, is refused, as validate would reject it, and so is one between two
    // boundaries.
    const int a = d.integer(1, n), b = d.integer(1, n);
    if (m.effective(a) == m.effective(b)) continue;
    if (boundary(m.node(a).kind) && boundary(m.node(b).kind)) continue;
    add(a, b);
  }
  // Every zero-capacitance node also joined by a linear conductor to a node
  // with capacitance or a boundary.
  for (const Node& x : m.nodes) {
    // Rules never switch a conductor that touches a zero-capacitance node, so this one stays in
    // place and gives the unswitched anchor validate demands.
    if (x.kind != NodeKind::zero_cap) continue;
    std::vector<int> anchors = diffusion;
    anchors.insert(anchors.end(), boundaries.begin(), boundaries.end());
    Conductor c;
    c.a = x.num;
    c.b = pick(d, anchors);
    c.g = d.log_uniform(0.1, 5.0);
    m.conductors.push_back(c);
  }
  // Capacitances from a time constant of the node's conductance sum.
  {
    // The sum is taken at lo + span, the top of the band; no latches exist yet. A capacitance of 2
    // to 3000 times the node's own ΣG gives it that time constant: ΣG 0.5 and a draw of 40 give C
    // 20.
    std::vector<double> g(m.nodes.size() + 1, 0.0);
    for (const Conductor& c : m.conductors) {
      g[static_cast<std::size_t>(m.effective(c.a))] += linear(c, lo + span);
      g[static_cast<std::size_t>(m.effective(c.b))] += linear(c, lo + span);
    }
    for (Node& x : m.nodes)
      if (x.kind == NodeKind::diffusion) x.cap = d.log_uniform(2.0, 3000.0) * g[static_cast<std::size_t>(x.num)];
  }

  // Heaters (before the rules, whose held nodes must not be heated).
  std::vector<int> readings;
  // Diffusion, tied and timed-boundary nodes; never empty, since a diffusion node exists.
  for (const Node& x : m.nodes)
    if (readable(x.kind) && x.kind != NodeKind::fixed_boundary) readings.push_back(x.num);
  const double h = d.unit();
  // No heater in 50% of models, one in 35% and two in 15%.
  const int nheaters = h < 0.5 ? 0 : h < 0.85 ? 1 : 2;
  std::set<int> heated;
  for (int k = 0; k < nheaters; ++k) {
    Heater x;
    x.name = "H" + std::to_string(k + 1);
    // A periodic model always gets mode 2, as validate requires.
    x.mode = m.periodic || d.chance(0.3) ? 2 : 1;
    const int np = d.chance(0.7) ? 1 : 2;
    for (int j = 0; j < np; ++j) {
      const int p = d.chance(0.9) ? pick(d, diffusion) : pick(d, solved_nodes);
      // Repeated nodes are dropped, so a heater powers one or two nodes.
      if (std::find(x.power.begin(), x.power.end(), p) == x.power.end()) x.power.push_back(p);
    }
    const int nm = d.chance(0.7) ? 1 : 2;
    for (int j = 0; j < nm; ++j) {
      const int r = d.chance(0.5) ? x.power[0] : pick(d, readings);
      if (m.node(r).kind == NodeKind::zero_cap) continue;
      if (std::find(x.measured.begin(), x.measured.end(), r) == x.measured.end()) x.measured.push_back(r);
    }
    if (x.measured.empty()) x.measured.push_back(pick(d, readings));
    x.method = d.integer(1, 3);
    x.on = lo + span * d.unit();
    x.off = x.on + d.log_uniform(0.05, 5.0);
    x.load = d.log_uniform(1.0, 100.0);
    x.initial = d.integer(0, 1);
    const double w = d.unit();
    // Heaters in periodic models are always defined before the call, as validate requires;
    // otherwise 70% before, 15% in VARIABLES1 and 15% in VARIABLES2.
    x.defined = m.periodic || w < 0.7 ? Defined::before : w < 0.85 ? Defined::variables1 : Defined::variables2;
    x.defined_at = x.defined == Defined::before ? 0.0 : d.uniform(0.05, 0.6) * m.timend;
    for (int p : x.power) heated.insert(p);
    m.heaters.push_back(x);
  }
  for (Node& x : m.nodes) {
    if (!solved(x.kind)) continue;
    // A constant QI goes only on unheated nodes, since validate rejects a QI on a heated one.
    if (!heated.count(x.num) && d.chance(0.3)) x.qi = d.uniform(-5.0, 20.0);
    if (d.chance(0.2)) {
      x.has_qs = true;
      if (d.chance(0.3)) {
        x.qs_window = true;
        // b 0 makes the load the constant a while the window is open. The window's end is capped
        // at the period, so it stays within one cycle. Each edge gets an event because validate
        // demands one at each edge time.
        x.qs = {d.uniform(1.0, 30.0), 0.0, 1.0, 0.0};
        x.window_from = some_time();
        x.window_to = std::min(x.window_from + d.uniform(0.05, 0.5) * (m.periodic ? m.period : m.timend),
                               m.periodic ? m.period : 1e30);
        m.events.push_back({d.integer(5, 6), x.window_from});
        m.events.push_back({d.integer(5, 6), x.window_to});
      } else {
        x.qs = {d.uniform(0.0, 10.0), d.uniform(0.0, 10.0), some_period(), d.uniform(0.0, 2.0 * kPi)};
      }
    }
  }

  // Rules.
  const double r = d.unit();
  // No rule in 35% of models, one in 30%, two in 20% and three in 15%.
  const int nrules = r < 0.35 ? 0 : r < 0.65 ? 1 : r < 0.85 ? 2 : 3;
  std::vector<int> switchable;  // conductors a rule may switch (+1)
  for (std::size_t k = 0; k < m.conductors.size(); ++k)
    if (!touches_zero_cap(m, m.conductors[k])) switchable.push_back(static_cast<int>(k) + 1);
  std::vector<int> holdable;
  for (int x : diffusion)
    if (!heated.count(x)) holdable.push_back(x);
  std::set<int> switched, held;
  for (int k = 0; k < nrules; ++k) {
    Rule x;
    const double w = d.unit();
    if (m.periodic) {
      // Only kinds without memory are used, which a periodic model requires.
      x.kind = w < 0.5 ? RuleKind::threshold : RuleKind::window;
    } else {
      x.kind = w < 0.3    ? RuleKind::band
               : w < 0.45 ? RuleKind::threshold
               : w < 0.65 ? RuleKind::window
               : w < 0.8  ? RuleKind::one_way_time
                          : RuleKind::one_way_temp;
    }
    x.on_rise = d.chance(0.5);
    x.reading = pick(d, readings);
    x.hi = lo + span * d.unit();
    // lo sits 0.05 to 5 below hi, so a band is never empty.
    x.lo = x.hi - d.log_uniform(0.05, 5.0);
    x.t_from = some_time();
    x.t_to =
        std::min(x.t_from + d.uniform(0.05, 0.5) * (m.periodic ? m.period : m.timend), m.periodic ? m.period : 1e30);
    std::vector<int> targets;
    // A conductor already switched is skipped, since each letter belongs to one rule. A threshold
    // rule also skips conductors at its reading's node. Those at zero-capacitance nodes are
    // already absent from switchable, which covers validate's check on the instant cluster.
    for (int c : switchable) {
      if (switched.count(c)) continue;
      const Conductor& cc = m.conductors[static_cast<std::size_t>(c - 1)];
      if (x.kind == RuleKind::threshold &&
          (m.effective(cc.a) == m.effective(x.reading) || m.effective(cc.b) == m.effective(x.reading)))
        continue;
      targets.push_back(c);
    }
    std::vector<int> holds;
    // Heated nodes are never holdable, because a heater may not heat a held node.
    for (int y : holdable)
      if (!held.count(y) && !(x.kind == RuleKind::threshold && y == m.effective(x.reading))) holds.push_back(y);
    // Switching a conductor is preferred, 75% of the time when holding a node is also possible.
    // When neither is possible the rule is dropped, so a model may have fewer rules than nrules.
    if (!targets.empty() && (holds.empty() || d.chance(0.75))) {
      x.conductor = pick(d, targets);
      switched.insert(x.conductor);
      m.conductors[static_cast<std::size_t>(x.conductor - 1)].active0 = d.chance(0.8);
    } else if (!holds.empty()) {
      x.node = pick(d, holds);
      held.insert(x.node);
    } else {
      continue;
    }
    // For 30% of time-based rules, events are placed at their time edges.
    if ((x.kind == RuleKind::window || x.kind == RuleKind::one_way_time) && d.chance(0.3)) {
      m.events.push_back({d.integer(5, 6), x.t_from});
      if (x.kind == RuleKind::window) m.events.push_back({d.integer(5, 6), x.t_to});
    }
    m.rules.push_back(x);
  }

  // The latches of heaters defined during the call: spare conductors
  // between two boundary nodes of their own.
  bool latches = false;
  for (const Heater& x : m.heaters) latches = latches || x.defined != Defined::before;
  // The two extra fixed boundary nodes, at 0 and numbered n+1 and n+2, are added once. Each heater
  // defined during the call gets its own latch between them, and h.latch is that latch's 1-based
  // index.
  if (latches) {
    for (int k = 0; k < 2; ++k) {
      Node x;
      x.num = m.node_count() + 1;
      x.kind = NodeKind::fixed_boundary;
      x.t0 = 0.0;
      m.nodes.push_back(x);
    }
    for (Heater& x : m.heaters) {
      if (x.defined == Defined::before) continue;
      Conductor c;
      c.a = m.node_count() - 1;
      c.b = m.node_count();
      c.g = 1.0;
      c.latch = true;
      m.conductors.push_back(c);
      x.latch = static_cast<int>(m.conductors.size());
    }
  }
  m.cycled = kRoutines[d.integer(0, 4)];
  // Must run after every conductor exists, since smallest_tau reads them all.
  draw_constants(d, m);
  return m;
}

std::string validate(const Model& m) {
  const int n = m.node_count();
  // Node numbers must equal their positions, because node(i) and the erase in without_node rely on
  // it.
  if (n < 2) return "fewer than two nodes";
  for (int i = 1; i <= n; ++i)
    if (m.node(i).num != i) return "node numbers out of order";
  int diffusion = 0, sinks = 0;
  for (const Node& x : m.nodes) {
    diffusion += x.kind == NodeKind::diffusion;
    // A tied node must copy a diffusion node.
    if (x.kind == NodeKind::tied && (x.source < 1 || x.source > n || m.node(x.source).kind != NodeKind::diffusion))
      return "node " + std::to_string(x.num) + " tied to a node without capacitance";
    if (x.kind == NodeKind::diffusion && !(x.cap > 0.0)) return "a diffusion node without capacitance";
  }
  if (diffusion == 0) return "no node with capacitance";
  // Connected, with a boundary, over the effective nodes and the conductors
  // no rule switches off for good... every conductor counts here: a rule
  // may cut a part off, whose temperatures then follow its loads.
  std::vector<int> part(static_cast<std::size_t>(n) + 1);
  std::iota(part.begin(), part.end(), 0);
  // Union-find over effective ends, without path compression.
  auto root = [&](int x) {
    while (part[static_cast<std::size_t>(x)] != x) x = part[static_cast<std::size_t>(x)];
    return x;
  };
  for (const Conductor& c : m.conductors) {
    if (c.latch) continue;
    if (c.a < 1 || c.a > n || c.b < 1 || c.b > n) return "a conductor to a missing node";
    const int a = m.effective(c.a), b = m.effective(c.b);
    // Also rejects a conductor from a node to itself.
    if (a == b) return "a conductor within a tied group";
    part[static_cast<std::size_t>(root(a))] = root(b);
  }
  std::set<int> parts;
  for (const Node& x : m.nodes)
    if (x.kind == NodeKind::diffusion || x.kind == NodeKind::zero_cap) parts.insert(root(x.num));
  // Every part with a solved node needs a boundary with at least one non-latch conductor.
  for (int p : parts) {
    bool sink = false;
    for (const Node& x : m.nodes)
      if (boundary(x.kind) && root(x.num) == p) {
        bool latch_only = true;
        for (const Conductor& c : m.conductors)
          if (!c.latch && (c.a == x.num || c.b == x.num)) latch_only = false;
        sink = sink || !latch_only;
      }
    if (!sink) return "a part of the network without a boundary";
    ++sinks;
  }
  // Zero-capacitance nodes: a linear conductor no rule switches to a node
  // with capacitance or a boundary... through a chain of them.
  std::set<int> switched;
  for (const Rule& r : m.rules)
    if (r.conductor != 0) switched.insert(r.conductor);
  for (const Node& x : m.nodes) {
    if (x.kind != NodeKind::zero_cap) continue;
    std::set<int> seen{x.num};
    std::vector<int> todo{x.num};
    bool anchored = false;
    // From each zero-capacitance node, a walk over non-latch conductors no rule switches, through
    // other zero-capacitance nodes, until any node of another kind is reached.
    while (!todo.empty() && !anchored) {
      const int y = todo.back();
      todo.pop_back();
      for (std::size_t k = 0; k < m.conductors.size(); ++k) {
        const Conductor& c = m.conductors[k];
        if (c.latch || switched.count(static_cast<int>(k) + 1)) continue;
        const int a = m.effective(c.a), b = m.effective(c.b);
        const int o = a == y ? b : b == y ? a : 0;
        if (o == 0 || seen.count(o)) continue;
        if (m.node(o).kind != NodeKind::zero_cap) {
          anchored = true;
          break;
        }
        seen.insert(o);
        todo.push_back(o);
      }
    }
    if (!anchored) return "zero-capacitance node " + std::to_string(x.num) + " without a fixed anchor";
  }
  for (std::size_t k = 0; k < m.rules.size(); ++k) {
    const Rule& r = m.rules[k];
    const std::string which = "rule " + std::to_string(k + 1);
    if (r.reads_temperature()) {
      if (r.reading < 1 || r.reading > n || !readable(m.node(r.reading).kind))
        return which + " reads a node it may not";
    }
    // Exactly one of conductor and node must be set.
    if ((r.conductor != 0) == (r.node != 0)) return which + " switches no letter or two";
    if (r.conductor != 0) {
      if (r.conductor > static_cast<int>(m.conductors.size())) return which + " switches a missing conductor";
      const Conductor& c = m.conductors[static_cast<std::size_t>(r.conductor - 1)];
      if (c.latch || touches_zero_cap(m, c)) return which + " switches a conductor of a zero-capacitance node";
      if (r.kind == RuleKind::threshold) {
        const int e = m.effective(r.reading);
        if (m.effective(c.a) == e || m.effective(c.b) == e) return which + " switches its own reading's rate";
        const std::set<int> z = instant_cluster(m, r.reading);
        if (z.count(m.effective(c.a)) || z.count(m.effective(c.b)))
          return which + " switches its own reading's rate";
      }
      // The letter must not belong to an earlier rule.
      for (std::size_t j = 0; j < k; ++j)
        if (m.rules[j].conductor == r.conductor) return which + " shares its letter";
    } else {
      if (r.node > n || m.node(r.node).kind != NodeKind::diffusion)
        return which + " holds a node without capacitance";
      // Held at its limit, a threshold's own reading would sit on it.
      if (r.kind == RuleKind::threshold && r.node == m.effective(r.reading)) return which + " holds its own reading";
      for (std::size_t j = 0; j < k; ++j)
        if (m.rules[j].node == r.node) return which + " shares its letter";
    }
    if (r.kind == RuleKind::band && !(r.lo < r.hi)) return which + " has an empty band";
  }
  for (const Heater& h : m.heaters) {
    if (h.measured.empty() || h.power.empty()) return "heater " + h.name + " without nodes";
    for (int p : h.power) {
      if (p < 1 || p > n || !solved(m.node(p).kind)) return "heater " + h.name + " heats a node that is not solved";
      for (const Rule& r : m.rules)
        if (r.node == p) return "heater " + h.name + " heats a node a rule holds";
    }
    for (int x : h.measured)
      if (x < 1 || x > n || !readable(m.node(x).kind)) return "heater " + h.name + " reads a node it may not";
    // Also keeps Heater::factor from dividing by zero.
    if (!(h.on < h.off)) return "heater " + h.name + " has an empty band";
    if (h.defined != Defined::before && (h.latch < 1 || h.latch > static_cast<int>(m.conductors.size()) ||
                                         !m.conductors[static_cast<std::size_t>(h.latch - 1)].latch))
      return "heater " + h.name + " without its latch";
  }
  for (const Node& x : m.nodes) {
    if (x.qi != 0.0)
      for (const Heater& h : m.heaters)
        for (int p : h.power)
          if (p == x.num) return "a constant QI on a heated node";
    if ((x.qi != 0.0 || x.has_qs) && !solved(x.kind)) return "a load on a node that is not solved";
  }
  if (m.periodic) {
    for (const Rule& r : m.rules)
      if (r.kind != RuleKind::threshold && r.kind != RuleKind::window)
        return "a periodic model with a rule of memory";
    for (const Heater& h : m.heaters)
      if (h.mode != 2 || h.defined != Defined::before) return "a periodic model with an on/off heater";
  }
  for (const Node& x : m.nodes)
    if (x.has_qs && x.qs_window)
      for (double t : {x.window_from, x.window_to}) {
        bool found = false;
        // Exact comparison holds because generate pushes the same doubles it stores as the window
        // edges.
        for (const Model::Event& e : m.events) found = found || e.time == t;
        if (!found) return "a load switched in time without its event";
      }
  // !(x > 0) also rejects NaN.
  if (!(m.timend > 0.0) || !(m.outint > 0.0)) return "no run length";
  (void)sinks;
  return {};
}

namespace {

const char* kind_name(NodeKind k) {
  switch (k) {
    case NodeKind::diffusion: return "D, capacitance";
    case NodeKind::zero_cap: return "D, zero capacitance";
    case NodeKind::fixed_boundary: return "B, fixed";
    case NodeKind::timed_boundary: return "B, set by a statement";
    case NodeKind::tied: return "C, tied";
  }
  return "?";
}

std::string wave(const Wave& w) {
  // A constant wave prints as its value alone.
  if (w.b == 0.0) return fmt(w.a);
  return fmt(w.a) + " + " + fmt(w.b) + " sin(2 pi TIMEM / " + fmt(w.period) + " + " + fmt(w.phase) + ")";
}

std::string letter(const Model& m, const Rule& r) {
  // Otherwise the rule switches a conductor, shown with its A/I state.
  if (r.node != 0) return "node " + std::to_string(r.node) + " held (status B)";
  const Conductor& c = m.conductors[static_cast<std::size_t>(r.conductor - 1)];
  return std::string(c.radiative ? "GR " : "GL ") + std::to_string(c.a) + "-" + std::to_string(c.b) +
         (c.active0 ? " inactive (I)" : " active (A)");
}

}  // namespace

std::string listing(const Model& m, Routine routine) {
  std::ostringstream o;
  o << "model of seed " << m.seed << " under " << name(routine);
  if (routine == Routine::solcyc) o << " over " << name(m.cycled) << ", period " << fmt(m.period);
  o << "\n  TIMEO 0, TIMEND " << fmt(m.timend) << ", OUTINT " << fmt(m.outint) << "\n";
  const Constants& c = m.constants(routine);
  o << "  constants: RELXCA " << fmt(c.relxca) << ", NLOOP " << c.nloop << ", DTIMEI " << fmt(c.dtimei) << ", DTMIN "
    << fmt(c.dtmin) << ", DTMAX " << fmt(c.dtmax) << ", DTPMAX " << fmt(c.dtpmax) << ", DTROCA " << fmt(c.dtroca)
    << ", ARITH " << fmt(c.arith) << ", DAMPT 1\n";
  o << "  nodes (number: status, T0, C, QI):\n";
  for (const Node& x : m.nodes) {
    o << "    " << x.num << ": " << kind_name(x.kind) << ", T0 " << fmt(x.t0);
    if (x.kind == NodeKind::diffusion) o << ", C " << fmt(x.cap);
    if (x.kind == NodeKind::tied) o << ", copies node " << x.source;
    if (x.qi != 0.0) o << ", QI " << fmt(x.qi);
    o << "\n";
  }
  o << "  conductors:\n";
  for (std::size_t k = 0; k < m.conductors.size(); ++k) {
    const Conductor& x = m.conductors[k];
    o << "    " << (x.radiative ? "GR " : "GL ") << x.a << "-" << x.b << " " << fmt(x.g) << (x.active0 ? " A" : " I")
      << (x.latch ? " (latch: a statement's memory)" : "") << "\n";
  }
  if (!m.events.empty()) {
    o << "  event arrays (type, time):";
    for (const Model::Event& e : m.events) o << " (" << e.type << ", " << fmt(e.time) << ")";
    o << "\n";
  }
  o << "  VARIABLES1 statements, in this order:\n";
  // The statements are listed in this order: timed boundaries, then loads, then heaters defined in
  // VARIABLES1, then rules.
  for (const Node& x : m.nodes)
    if (x.kind == NodeKind::timed_boundary) o << "    T" << x.num << " = " << wave(x.boundary) << "\n";
  for (const Node& x : m.nodes) {
    if (!x.has_qs) continue;
    if (x.qs_window) {
      o << "    QS" << x.num << " = " << fmt(x.qs.a) << " while " << fmt(x.window_from) << " <= TIMEM < "
        << fmt(x.window_to) << ", else 0\n";
    } else {
      o << "    QS" << x.num << " = " << wave(x.qs) << "\n";
    }
  }
  for (const Heater& h : m.heaters)
    if (h.defined == Defined::variables1)
      o << "    define heater " << h.name << " once TIMEM >= " << fmt(h.defined_at) << " (latch GL " << h.latch
        << ")\n";
  for (std::size_t k = 0; k < m.rules.size(); ++k) {
    const Rule& r = m.rules[k];
    const std::string t = "T" + std::to_string(r.reading);
    const std::string s = letter(m, r);
    o << "    rule " << k + 1 << ": ";
    switch (r.kind) {
      case RuleKind::band:
        // Mirrors Rule::decide: with on_rise it switches at ≥ hi and back at ≤ lo, otherwise at ≤
        // lo and back at ≥ hi.
        o << s << " once " << t << (r.on_rise ? " >= " + fmt(r.hi) : " <= " + fmt(r.lo)) << ", back once " << t
          << (r.on_rise ? " <= " + fmt(r.lo) : " >= " + fmt(r.hi));
        break;
      case RuleKind::threshold: o << s << " while " << t << (r.on_rise ? " >= " : " <= ") << fmt(r.hi); break;
      case RuleKind::window: o << s << " while " << fmt(r.t_from) << " <= TIMEM < " << fmt(r.t_to); break;
      case RuleKind::one_way_time: o << s << " once TIMEM >= " << fmt(r.t_from) << ", for good"; break;
      case RuleKind::one_way_temp:
        o << s << " once " << t << (r.on_rise ? " >= " : " <= ") << fmt(r.hi) << ", for good";
        break;
    }
    o << "; status-changed flag set with the letter\n";
  }
  for (const Heater& h : m.heaters)
    if (h.defined == Defined::variables2)
      o << "  VARIABLES2: define heater " << h.name << " once TIMEN >= " << fmt(h.defined_at) << " (latch GL "
        << h.latch << ")\n";
  o << "  heaters (htr_define, power type 0):\n";
  for (const Heater& h : m.heaters) {
    o << "    " << h.name << ": measured " << h.measured_spec() << " ("
      << (h.method == 1   ? "mean"
          : h.method == 2 ? "minimum"
                          : "maximum")
      << "), on " << fmt(h.on) << ", off " << fmt(h.off) << ", power " << h.power_spec() << " " << fmt(h.load)
      << " W, transient mode " << h.mode << ", initial state " << h.initial << ", defined "
      << (h.defined == Defined::before       ? "before the call"
          : h.defined == Defined::variables1 ? "in VARIABLES1"
                                             : "in VARIABLES2")
      << "\n";
  }
  return o.str();
}

namespace {

// The model without node `num`: its conductors, rules and heaters that use
// it go; the nodes after it move down by one.
bool without_node(const Model& m, int num, Model& out) {
  // Refuses when a tied node copies num, which would leave it without a source.
  for (const Node& x : m.nodes)
    if (x.kind == NodeKind::tied && x.source == num) return false;
  out = m;
  auto shift = [num](int& x) {
    if (x > num) --x;
  };
  // Node num sits at index num−1, since numbers equal positions.
  out.nodes.erase(out.nodes.begin() + (num - 1));
  for (Node& x : out.nodes) {
    shift(x.num);
    if (x.kind == NodeKind::tied) shift(x.source);
  }
  // Maps each old 1-based conductor number to its new one; 0 marks a conductor that was dropped
  // with the node.
  std::vector<int> map(m.conductors.size() + 1, 0);
  std::vector<Conductor> conds;
  for (std::size_t k = 0; k < m.conductors.size(); ++k) {
    Conductor c = m.conductors[k];
    if (c.a == num || c.b == num) continue;
    shift(c.a);
    shift(c.b);
    conds.push_back(c);
    map[k + 1] = static_cast<int>(conds.size());
  }
  out.conductors = conds;
  out.rules.clear();
  for (Rule r : m.rules) {
    // Drops rules that hold or read the node, and rules whose conductor went with it.
    if (r.node == num || (r.reads_temperature() && r.reading == num)) continue;
    if (r.conductor != 0 && map[static_cast<std::size_t>(r.conductor)] == 0) continue;
    if (r.conductor != 0) r.conductor = map[static_cast<std::size_t>(r.conductor)];
    shift(r.node);
    shift(r.reading);
    out.rules.push_back(r);
  }
  out.heaters.clear();
  for (Heater h : m.heaters) {
    // Heaters left with no measured or powered node are dropped.
    std::erase(h.measured, num);
    std::erase(h.power, num);
    if (h.measured.empty() || h.power.empty()) continue;
    for (int& x : h.measured) shift(x);
    for (int& x : h.power) shift(x);
    if (h.latch != 0) {
      // A heater whose latch went with a latch boundary node is dropped.
      h.latch = map[static_cast<std::size_t>(h.latch)];
      if (h.latch == 0) continue;
    }
    out.heaters.push_back(h);
  }
  return true;
}

}  // namespace

std::vector<Model> reductions(const Model& m) {
  std::vector<Model> out;
  // Only candidates that validate are kept; each one is one change to the original m.
  auto keep = [&](Model x) {
    if (validate(x).empty()) out.push_back(std::move(x));
  };
  for (std::size_t k = 0; k < m.heaters.size(); ++k) {
    Model x = m;
    x.heaters.erase(x.heaters.begin() + static_cast<std::ptrdiff_t>(k));
    keep(x);
  }
  for (std::size_t k = 0; k < m.rules.size(); ++k) {
    Model x = m;
    x.rules.erase(x.rules.begin() + static_cast<std::ptrdiff_t>(k));
    keep(x);
  }
  for (int i = m.node_count(); i >= 1; --i) {
    Model x;
    if (without_node(m, i, x)) keep(x);
  }
  for (std::size_t k = 0; k < m.conductors.size(); ++k) {
    // Latches and conductors a rule switches are kept. Later rule and latch indices move down by
    // one so they keep their conductors.
    if (m.conductors[k].latch) continue;
    bool used = false;
    for (const Rule& r : m.rules) used = used || r.conductor == static_cast<int>(k) + 1;
    if (used) continue;
    Model x = m;
    x.conductors.erase(x.conductors.begin() + static_cast<std::ptrdiff_t>(k));
    for (Rule& r : x.rules)
      if (r.conductor > static_cast<int>(k) + 1) --r.conductor;
    for (Heater& h : x.heaters)
      if (h.latch > static_cast<int>(k) + 1) --h.latch;
    keep(x);
  }
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    const Node& n = m.nodes[i];
    if (n.qi != 0.0) {
      Model x = m;
      x.nodes[i].qi = 0.0;
      keep(x);
    }
    if (n.has_qs) {
      Model x = m;
      x.nodes[i].has_qs = false;
      keep(x);
    }
    if (n.kind == NodeKind::timed_boundary) {
      Model x = m;
      // The timed boundary becomes fixed at its wave's mean a.
      x.nodes[i].kind = NodeKind::fixed_boundary;
      x.nodes[i].t0 = n.boundary.a;
      keep(x);
    }
    if (n.kind == NodeKind::tied) {
      Model x = m;
      // The tied node becomes fixed at the T0 it copied.
      x.nodes[i].kind = NodeKind::fixed_boundary;
      x.nodes[i].source = 0;
      keep(x);
    }
  }
  // Halving keeps more than one output interval: TIMEND > 2·OUTINT means TIMEND/2 > OUTINT.
  if (m.timend > 2.0 * m.outint) {
    Model x = m;
    x.timend = 0.5 * m.timend;
    if (x.periodic) x.timend = m.timend;  // the period stays
    keep(x);
  }
  return out;
}

std::vector<std::string> features(const Model& m) {
  std::set<std::string> f;
  for (const Node& x : m.nodes) {
    if (x.kind == NodeKind::zero_cap) f.insert("zero-capacitance");
    if (x.kind == NodeKind::tied) f.insert("tied");
    if (x.kind == NodeKind::timed_boundary) f.insert("timed-boundary");
    if (x.has_qs) f.insert(x.qs_window ? "load-window" : "load-wave");
  }
  for (const Conductor& c : m.conductors)
    if (c.radiative) f.insert("GR");
  for (const Rule& r : m.rules) {
    // Indexed by RuleKind's value, so these names must stay in the order of its enumerators.
    static const char* kinds[] = {"band", "threshold", "window", "one-way-time", "one-way-temp"};
    f.insert(std::string("rule-") + kinds[static_cast<int>(r.kind)] + (r.node != 0 ? "-hold" : ""));
    if (r.reads_temperature() && m.node(r.reading).kind == NodeKind::tied) f.insert("rule-reads-tied");
    if (r.reads_temperature() && m.node(r.reading).kind == NodeKind::timed_boundary) f.insert("rule-reads-boundary");
  }
  for (const Heater& h : m.heaters) {
    f.insert("heater-mode" + std::to_string(h.mode));
    if (h.defined == Defined::variables1) f.insert("heater-defined-V1");
    if (h.defined == Defined::variables2) f.insert("heater-defined-V2");
    for (int x : h.measured) {
      if (m.node(x).kind == NodeKind::tied) f.insert("heater-reads-tied");
      if (m.node(x).kind == NodeKind::timed_boundary) f.insert("heater-reads-boundary");
    }
    for (int x : h.power)
      if (m.node(x).kind == NodeKind::zero_cap) f.insert("heater-on-zero-capacitance");
  }
  if (m.periodic) f.insert("periodic");
  // The set gives the names sorted and without repeats.
  return {f.begin(), f.end()};
}

}  // namespace rmodel
