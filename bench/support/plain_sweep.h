// The plain sweep that the transient benchmarks measure a step or a pass
// against: one walk of every solved node's connections over the compact
// connection list, summing its conductances and their temperatures
// (GL, GF) and fourth powers (GR), as a Crank-Nicolson pass does, with the
// masks of the model it walks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/control_constants.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "thermal/solver_masks.h"
#include "thermal/thermal_views.h"

namespace bench {

// The masks of the model, for the plain sweep.
struct SweepMasks {
  std::vector<std::int32_t> d, db, gf, gl, gr;
};

inline SweepMasks sweep_masks() {
  const int nt = FLAGS(fw_numthermalnodes), ngl = FLAGS(fw_numlinearconds), ngf = FLAGS(fw_numfluidicconds),
            ngr = FLAGS(fw_numradiativeconds);
  SweepMasks m;
  m.d.assign(static_cast<std::size_t>(nt), 0);
  m.db.assign(static_cast<std::size_t>(nt), 0);
  m.gf.assign(static_cast<std::size_t>(std::max(ngf, 1)), 0);
  m.gl.assign(static_cast<std::size_t>(std::max(ngl, 1)), 0);
  m.gr.assign(static_cast<std::size_t>(std::max(ngr, 1)), 0);
  auto v = [](std::vector<std::int32_t>& x) { return ThInts(x.data(), static_cast<std::int64_t>(x.size())); };
  SLOGST2(ngf, ngl, ngr, nt, gar_fluidiccondacts.view(), gar_linearcondacts.view(), gar_radiativecondacts.view(),
          gar_thermalnodestatuses.view(), v(m.d), v(m.gf), v(m.gl), v(m.gr), v(m.db));
  return m;
}

// One plain sweep: the sums of every solved node at the temperatures t
// (tabs4 holding (t + TABS)^4), folded into out so that nothing is left
// out by the compiler.
inline void plain_sweep(const SweepMasks& mk, ThCReals t, ThCReals tabs4, double tabs, ThReals out) {
  const int nt = FLAGS(fw_numthermalnodes);
  const ThCInts pcs = gar_pcsthermal.view();
  const ThCPtrs ptrs = th_cmat(gar_pcsptrsthermal);
  const ThCReals gl = gar_linearconds.view(), gr = gar_radiativeconds.view(), gf = gar_fluidicconds.view();
  const ThCReals tf = gar_fluidnodetemps.view();
  const std::int32_t *dm = mk.d.data() - 1, *db = mk.db.data() - 1;
  const std::int32_t *glm = mk.gl.data() - 1, *grm = mk.gr.data() - 1, *gfm = mk.gf.data() - 1;
  for (int i = 1; i <= nt; ++i) {
    if (dm[i] != 1) continue;
    double g = 0.0, gt = 0.0, r = 0.0, rt = 0.0;
    for (int e = 0, s = ptrs(1, i); e < ptrs(2, i); ++e) {
      const int k = pcs(s + 2 * e), m = std::abs(pcs(s + 2 * e + 1));
      if (glm[m] == 0) continue;
      double tk;
      if (k > nt) {
        tk = tf(k - nt) + tabs;
      } else {
        if (db[k] == 0) continue;
        tk = t(k) + tabs;
      }
      g += gl(m);
      gt += gl(m) * tk;
    }
    for (int e = 0, s = ptrs(3, i); e < ptrs(4, i); ++e) {
      const int k = pcs(s + 2 * e), m = std::abs(pcs(s + 2 * e + 1));
      if (grm[m] == 0) continue;
      double tk4;
      if (k > nt) {
        const double x = tf(k - nt) + tabs;
        tk4 = ((x * x) * x) * x;
      } else {
        if (db[k] == 0) continue;
        tk4 = tabs4(k);
      }
      r += gr(m);
      rt += gr(m) * tk4;
    }
    for (int e = 0, s = ptrs(5, i); e < ptrs(6, i); ++e) {
      const int k = pcs(s + 2 * e), m = pcs(s + 2 * e + 1);
      if (m <= 0 || gfm[m] == 0) continue;
      double tk;
      if (k > nt) {
        tk = tf(k - nt) + tabs;
      } else {
        if (db[k] == 0) continue;
        tk = t(k) + tabs;
      }
      g += gf(m);
      gt += gf(m) * tk;
    }
    out(i) = (g + gt) + (r + rt);
  }
}

}  // namespace bench
