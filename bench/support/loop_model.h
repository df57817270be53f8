// What the fluid-loop benchmarks share: the control constants of a model
// database (list 68), the sizes a generated program would have for the
// model, the load as a run does it, the plain Gauss-Seidel sweep of the
// thermal network that serves as their reference, and running each size in
// a process of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/allocate.h"
#include "bench/support/scratch_folder.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "fluid/fluid_services.h"
#include "modeldata/global_arrays.h"
#include "modeldata/mdb_load.h"
#include "platform/process.h"
#include "tools/mdb_writer.h"

namespace bench {

inline double undefined_real() {
  double v = 0.0;
  const std::int32_t marker = 2147483647;
  std::memcpy(&v, &marker, sizeof marker);
  return v;
}

// List 68 of the main model: NODES, NODESM, then every global integer and
// real control constant, the given ones set and the others undefined
// (LOOPCT 0).
inline std::vector<double> control_constants(int nodes, const std::map<std::string, double>& given) {
  std::vector<double> v = {static_cast<double>(nodes), 0};  // NODES, NODESM
  auto value = [&](const char* name) {
    auto it = given.find(name);
    if (it != given.end()) return it->second;
    return std::string(name) == "LOOPCT" ? 0.0 : undefined_real();
  };
#define TNA_X(U, l) v.push_back(value(#U));
  TNA_GLOI_LIST(TNA_X)
  TNA_GLOR_LIST(TNA_X)
#undef TNA_X
  return v;
}

// FLAGS and SPRSIZ of a one-model program with nt thermal nodes, ngl GL and
// ngr GR conductors, nf fluid nodes and nl links; ends_t and ends_f are the
// conductor ends in the thermal and the fluid lists.
inline void set_loop_sizes(int nt, int ngl, int ngr, int nf, int nl, int ends_t, int ends_f) {
  const int w25 = 2, w24 = 6 * nt + 2 * ends_t + w25, w35 = 5 * nf + 4 * nf + 2 * ends_f;
  const int dystor = std::max(400000, 20 * (nt + nf));  // dynamic storage words
  const int flags[41] = {nt, ngl, 0,   ngr, 0, 0,   0,      0, 0, 0, 2,  0,  49, 25,  16, 0, 92, 0, 0, 0, 0,
                         0,  0,   w24, w25, 1, 133, dystor, 1, 0, 0, nf, nl, 0,  w35, 1,  0, 0,  0, 0, 0};
  FLAGS = FlagsRecord{};
  for (int i = 0; i < 41; ++i) FLAGS(i + 1) = flags[i];
  SPRSIZ = SprsizRecord{};
  SPRSIZ(1) = 1;
  SPRSIZ(2) = 3;
}

// Allocates from FLAGS and loads the database of `model` in the working
// directory as a run does; false when the load did not succeed.
inline bool load_model(const char* model) {
  allocate_from_flags();
  reset_message_counters();
  JOBINF.jobname = model;
  SLDINC();
  int status = 0;
  try {
    SCOMLD(10, status);
  } catch (const plat::ProcessExit&) {
    return false;
  }
  FLAGS(fw_nextdynamiccorereal) = 1;
  FLAGS(fw_nextdynamiccoreint) = 1;
  return status == 0;
}

// Writes the model database of `model` with write() in a fresh folder of
// its own (the print record set as a run sets it) and loads it as a run
// does; the folder is gone again when it returns. False when the load
// failed.
template <class Write>
bool write_and_load(const char* model, Write write) {
  const ScratchFolder scratch(model);
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
  write();
  return load_model(model);
}

// The start of a loop benchmark's run after the load: FINITS completes the
// fluid states, `pump` Pa on link 1, and the control constants of `steps`
// steps of 10 s.
inline void start_loop_run(int steps, double pump) {
  FINITS(" ", -1);
  gar_massflowlinkpressuresources(1) = pump;
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = 10.0 * steps;
  GLOR.OUTINT = GLOR.TIMEND;
  GLOR.DTIMEI = 10.0;
  GLOR.DTMAX = 10.0;
  GLOR.DTMIN = 1.0e-3;
  GLOR.DTPMAX = 1.0e30;
  GLOR.RELXCA = 1.0e-3;
  GLOR.FRLXCA = 1.0e-3;
  GLOR.RELXMA = 1.0e-4;
  GLOC.OUTIME = "";
  GLOC.TIMELA = "NO";
}

// One plain Gauss-Seidel sweep of the thermal network over the compact
// connection list: GL sums and GR linearised at the current temperatures.
inline double plain_sweep() {
  const int nt = FLAGS(fw_numthermalnodes);
  const double tabs = GLOR.TABS, sigma = GLOR.STEFAN;
  double largest = 0.0;
  for (int i = 1; i <= nt; ++i) {
    if (gar_thermalnodestatuses(i).c[0] != 'D') continue;
    const double ti = gar_thermalnodetemps(i) + tabs;
    double sg = 0.0, sgt = gar_thermalnodeheatsourcesinternal(i);
    for (int kind = 1; kind <= 2; ++kind) {
      const int start = gar_pcsptrsthermal(2 * kind - 1, i), count = gar_pcsptrsthermal(2 * kind, i);
      for (int e = 0; e < count; ++e) {
        const int j = gar_pcsthermal(start + 2 * e), c = gar_pcsthermal(start + 2 * e + 1);
        const double tj = (j <= nt ? gar_thermalnodetemps(j) : gar_fluidnodetemps(j - nt)) + tabs;
        const double g =
            kind == 1 ? gar_linearconds(c) : sigma * gar_radiativeconds(c) * (ti * ti + tj * tj) * (ti + tj);
        sg += g;
        sgt += g * tj;
      }
    }
    if (sg <= 0.0) continue;
    const double tnew = sgt / sg - tabs;
    largest = std::max(largest, std::fabs(tnew - gar_thermalnodetemps(i)));
    gar_thermalnodetemps(i) = tnew;
  }
  return largest;
}

// Runs run(n, r) for each size n in a child process of its own (each loads
// its own model into fresh globals) and collects the R each hands back;
// false when a run failed.
template <class R, class Run>
bool run_sizes(const std::vector<int>& sizes, std::vector<R>& results, Run run) {
  for (int n : sizes) {
    int fd[2];
    if (::pipe(fd) != 0) return false;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      ::close(fd[0]);
      R r{};
      const int rc = run(n, r);
      std::fflush(stdout);
      if (rc == 0 && ::write(fd[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(1);
      ::_exit(rc);
    }
    ::close(fd[1]);
    R r{};
    const bool got = ::read(fd[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::close(fd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    results.push_back(r);
  }
  return true;
}

// The fluid side of a loop benchmark's model, and the thermal lists it
// leaves at zero (72 to 74, 96 to 98 of nt nodes): the fluid nodes `fnum`
// with their labels and statuses, each 1 m of 20 mm pipe of water at 2 bar
// and `t` C ("P&T", liquid), the links of `links` (node pairs) with a first
// flow of 0.05 kg/s and no fitting loss.
inline void write_water_ring(mdbw::Model& m, int nt, const std::vector<std::int32_t>& fnum,
                             const std::vector<std::string>& flab, const std::vector<std::string>& fstat,
                             const std::vector<std::int32_t>& links, double t) {
  const std::size_t n = fnum.size();
  const std::vector<double> zt(static_cast<std::size_t>(nt), 0.0);
  auto all = [n](double v) { return std::vector<double>(n, v); };
  auto texts = [n](const char* v) { return std::vector<std::string>(n, v); };
  m.reals(72, zt).reals(73, zt).reals(74, zt).reals(96, zt).reals(97, zt).reals(98, zt);
  m.ints(201, fnum).reals(202, all(0.0)).reals(203, all(0.02)).reals(204, all(1.0)).reals(205, all(2.0e5));
  m.reals(206, all(0.0)).reals(207, all(t)).reals(208, all(1.0e-5));
  for (int k = 209; k <= 215; ++k) m.reals(k, all(0.0));
  m.texts(216, 24, texts("WATER")).texts(217, 24, flab).texts(218, 1, fstat);
  m.ints(219, links).reals(220, all(0.05)).reals(222, all(1.0e20)).texts(223, 1, texts("A"));
  m.reals(231, all(0.0)).texts(232, 4, texts("LIQ")).reals(233, all(undefined_real()));
  for (int k = 234; k <= 238; ++k) m.reals(k, all(0.0));
  m.texts(239, 4, texts("P&T"));
}

// Growth exponent of y between sizes n0 and n1 (y ~ n^exponent).
inline double growth(double y0, double y1, double n0, double n1) { return std::log(y1 / y0) / std::log(n1 / n0); }

}  // namespace bench
