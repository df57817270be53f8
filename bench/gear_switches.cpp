// The cost of switches under the Gear routines.
//
// The enclosure model of spacecraft_enclosure.h (grid side 15: 2,139
// nodes), capacitances of 200 to 1,000 J/K, two orbits of 5,400 s with the
// solar loads following the orbit (RELXCA 1E-3, DTMIN 1E-3 s, DTMAX 60 s,
// DTIMEI 1 s), and 100 GL conductors of the walls switched by statements in
// VARIABLES1 with the status-changed flag, as a model author writes them:
// 50 by a thermostat with a band on a node they join (off above the upper
// limit, on below the lower one; the limits at 40 % and 60 % of the span
// that node's temperature sweeps over the orbits without switches), 50 by
// TIMEM (each off for 900 s from a time of the orbit that is a multiple of
// 100 s). It runs SLGEAR and SLGRDJ over the orbits with the switches and
// without them, and prints for each run the steps, the calls of VARIABLES1,
// the letter changes the statements made and the processor time.
//
// The last line gives SLGRDJ's calls of VARIABLES1 per letter change above
// the run without switches, and its steps with the switches over those
// without; each run also gives a hash of its final temperatures
// (bench/support/state_hash.h). "callgrind" as the argument runs only
// SLGRDJ with the switches ("callgrind SLGEAR": SLGEAR), once, for an
// instruction count.
//
// This program is its own model program: it supplies the blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/spacecraft_enclosure.h"
#include "bench/support/clock.h"
#include "bench/support/constants.h"
#include "bench/support/state_hash.h"
#include "casedata/status_flag.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "thermal/crank_nicolson.h"
#include "thermal/gear.h"
#include "thermal/slgrdj.h"

namespace {

constexpr double kPeriod = spacecraft::kOrbit;
constexpr double kEnd = 2.0 * kPeriod;
constexpr int kBand = 50, kTimed = 50;
constexpr double kWindow = 900.0;  // s off per orbit of a conductor switched by TIMEM

struct Switched {
  int cond;       // GL conductor
  int node;       // the node whose temperature a band reads (0: by TIMEM)
  double lo, hi;  // the band
  double from;    // the time of the orbit it goes off (by TIMEM)
};

struct Model {
  bool loads = false, switches = false, sweep = false;
  std::vector<int> sunlit;
  std::vector<double> solar;  // by node index from 1
  std::vector<Switched> sw;
  std::vector<double> tmin, tmax;  // per switched entry, over a run without switches
  long long calls = 0, changes = 0, steps = 0;
};
Model g_model;

void statements() {
  const double f = spacecraft::sun(GLOR.TIMEM);
  for (const int i : g_model.sunlit)
    gar_thermalnodeheatsourcessolar(i) = f * g_model.solar[static_cast<std::size_t>(i)];
  if (!g_model.switches) return;
  const double orbit = std::fmod(GLOR.TIMEM, kPeriod);
  for (const Switched& s : g_model.sw) {
    plat::Text<1>& act = gar_linearcondacts(s.cond);
    bool on = act.c[0] == 'A';
    if (s.node == 0) {
      on = !(orbit >= s.from && orbit < s.from + kWindow);
    } else {
      const double t = gar_thermalnodetemps(s.node);
      if (t > s.hi) on = false;
      if (t < s.lo) on = true;
    }
    if (on != (act.c[0] == 'A')) {
      act.c[0] = on ? 'A' : 'I';
      ++g_model.changes;
      stat_setstatst(1);
    }
  }
}

}  // namespace

void IN0001() {}
void EXECTN() {}
void V10001() {
  if (!g_model.loads) return;
  ++g_model.calls;
  statements();
}
void V20001() {
  ++g_model.steps;
  if (!g_model.sweep) return;
  for (std::size_t k = 0; k < g_model.sw.size(); ++k) {
    const int n = g_model.sw[k].node;
    if (n == 0) continue;
    g_model.tmin[k] = std::min(g_model.tmin[k], gar_thermalnodetemps(n));
    g_model.tmax[k] = std::max(g_model.tmax[k], gar_thermalnodetemps(n));
  }
}
void OUTPUT() {}
void GM0001(bool&) {}

namespace {

void constants(double dtimei) {
  bench::start_constants();
  GLOR.RELXCA = 1e-3;
  GLOR.DTPMAX = 1e10;
  GLOR.DTROCA = 1e10;
  GLOR.DTIMEI = dtimei;
  GLOR.DTMIN = 1e-3;
  GLOR.DTMAX = 60.0;
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = kEnd;
  GLOR.OUTINT = kEnd;
  GLOI.NLOOP = 1000;
  GLOI.WIDTH = 132;
  GLOI.MLEVEL = 3;
  GLOC.OUTIME = "";
}

struct Run {
  long long steps = 0, calls = 0, changes = 0;
  double seconds = 0.0;
  std::uint64_t hash = 0;
};

Run run(void (*routine)(), const std::vector<double>& t0, bool switches, double dtimei) {
  const int nt = FLAGS(fw_numthermalnodes);
  for (int i = 1; i <= nt; ++i) gar_thermalnodetemps(i) = t0[static_cast<std::size_t>(i - 1)];
  for (const Switched& s : g_model.sw) gar_linearcondacts(s.cond) = "A";
  constants(dtimei);
  FLAGS(fw_nextdynamiccorereal) = 1;
  FLAGS(fw_nextdynamiccoreint) = 1;
  g_model.calls = g_model.changes = g_model.steps = 0;
  g_model.loads = true;
  g_model.switches = switches;
  const auto start = bench::ThreadClock::now();
  routine();
  Run r{g_model.steps, g_model.calls, g_model.changes, bench::seconds_since(start), bench::state_hash()};
  g_model.loads = false;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const bool callgrind = argc > 1 && std::strcmp(argv[1], "callgrind") == 0;
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
  spacecraft::LoadedEnclosure loaded = spacecraft::load_enclosure_model(15);
  const spacecraft::Enclosure& box = loaded.box;
  const int nt = FLAGS(fw_numthermalnodes);
  g_model.sunlit = box.sunlit;
  g_model.solar = std::move(loaded.solar);
  const std::vector<double> t0 = std::move(loaded.t0);

  // The switched conductors: every GL conductor of the first wall and the
  // first radiator in turn (the sunlit panels, whose nodes swing with the
  // orbit), a band on the lower-numbered node a conductor joins, read from
  // the compact connection list.
  const int ngl = FLAGS(fw_numlinearconds);
  std::vector<int> first_node(static_cast<std::size_t>(ngl) + 1, 0);
  for (int i = 1; i <= nt; ++i)
    for (int e = 0, s = gar_pcsptrsthermal(1, i); e < gar_pcsptrsthermal(2, i); ++e) {
      const int m = std::abs(gar_pcsthermal(s + 2 * e + 1));
      if (first_node[static_cast<std::size_t>(m)] == 0) first_node[static_cast<std::size_t>(m)] = i;
    }
  std::vector<int> sunlit_conds;
  for (int m = 1; m <= ngl; ++m) {
    const int n = first_node[static_cast<std::size_t>(m)];
    if (n != 0 && std::find(box.sunlit.begin(), box.sunlit.end(), n) != box.sunlit.end()) sunlit_conds.push_back(m);
  }
  const std::size_t stride = std::max<std::size_t>(1, sunlit_conds.size() / (kBand + kTimed));
  for (int k = 0; k < kBand + kTimed; ++k) {
    const int m = sunlit_conds[(static_cast<std::size_t>(k) * stride) % sunlit_conds.size()];
    Switched s{m, 0, 0.0, 0.0, 0.0};
    if (k % 2 == 0) {
      s.node = first_node[static_cast<std::size_t>(m)];
    } else {
      s.from = 100.0 * static_cast<double>((k * 37) % 45);
    }
    g_model.sw.push_back(s);
  }
  // The bands from a run without switches (SLCRNC at steps of 60 s).
  g_model.tmin.assign(g_model.sw.size(), 1e30);
  g_model.tmax.assign(g_model.sw.size(), -1e30);
  g_model.sweep = true;
  {
    const int keep_nt = nt;
    (void)keep_nt;
    for (int i = 1; i <= nt; ++i) gar_thermalnodetemps(i) = t0[static_cast<std::size_t>(i - 1)];
    constants(60.0);
    GLOR.DTMAX = 60.0;
    FLAGS(fw_nextdynamiccorereal) = 1;
    FLAGS(fw_nextdynamiccoreint) = 1;
    g_model.loads = true;
    g_model.switches = false;
    SLCRNC();
    g_model.loads = false;
  }
  g_model.sweep = false;
  for (std::size_t k = 0; k < g_model.sw.size(); ++k) {
    Switched& s = g_model.sw[k];
    if (s.node == 0) continue;
    const double span = g_model.tmax[k] - g_model.tmin[k];
    s.lo = g_model.tmin[k] + 0.4 * span;
    s.hi = g_model.tmin[k] + 0.6 * span;
  }

  if (callgrind) {
    const bool newton = argc > 2 && std::strcmp(argv[2], "SLGEAR") == 0;
    const Run r = run(newton ? SLGEAR : SLGRDJ, t0, true, 1.0);
    std::printf(
        "%s with switches: %lld steps, %lld calls of VARIABLES1, %lld letter changes (temperatures %016llx)\n",
        newton ? "SLGEAR" : "SLGRDJ", r.steps, r.calls, r.changes, static_cast<unsigned long long>(r.hash));
    return 0;
  }
  std::printf(
      "%d nodes, GL %d, GR %d (enclosure model, grid side 15); %d GL conductors switched by a band, %d by TIMEM\n",
      nt, ngl, FLAGS(fw_numradiativeconds), kBand, kTimed);
  Run with[2], without[2];
  const char* names[2] = {"SLGEAR", "SLGRDJ"};
  void (*routines[2])() = {SLGEAR, SLGRDJ};
  for (int k = 0; k < 2; ++k) {
    without[k] = run(routines[k], t0, false, 1.0);
    with[k] = run(routines[k], t0, true, 1.0);
    std::printf(
        "          %s without switches: %lld steps, %lld calls of VARIABLES1, %.3f s (temperatures %016llx)\n",
        names[k], without[k].steps, without[k].calls, without[k].seconds,
        static_cast<unsigned long long>(without[k].hash));
    std::printf(
        "          %s with switches:    %lld steps, %lld calls of VARIABLES1, %lld letter changes, %.3f s "
        "(temperatures %016llx)\n",
        names[k], with[k].steps, with[k].calls, with[k].changes, with[k].seconds,
        static_cast<unsigned long long>(with[k].hash));
  }
  const Run& w = with[1];
  const Run& o = without[1];
  std::printf("SLGRDJ calls of VARIABLES1 per letter change: %.1f; steps with switches / without: %.2f\n",
              static_cast<double>(w.calls - o.calls) / static_cast<double>(std::max(1LL, w.changes)),
              static_cast<double>(w.steps) / static_cast<double>(std::max(1LL, o.steps)));
  return 0;
}
