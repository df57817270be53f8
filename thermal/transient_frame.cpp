#include "thermal/transient_frame.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/interpolation.h"
#include "modeldata/node_copies.h"
#include "modeldata/status_letters.h"
#include "modeldata/submodel_refs.h"
#include "platform/text.h"
#include "thermal/steady_kernel.h"

std::string trf_padded(std::string_view text, std::size_t n) {
  std::string s(text);
  s.resize(n, ' ');
  return s;
}

void trf_nloop_report(std::string_view text, int code, std::string_view routine) {
  char info[200];
  std::snprintf(
      info, sizeof info,
      "@Largest change of the last pass %.6g K (RELXCA %.6g) in the step from TIMEO = %.9g to TIMEN = %.9g@",
      GLOR.RELXCC, GLOR.RELXCA, GLOR.TIMEO, GLOR.TIMEN);
  std::string msg = trf_padded(std::string(text) + info, 255);
  MESBLD(GLOI.NRLXCC, plat::TextRef(msg));
  // Repeats are the routine's whatever step and node they name: the first
  // boxes are printed, the rest counted.
  SETERX(msg, 3, code, routine, 0);
}

void S5CSGM(const ThNetwork& net, ThCReals t, double& csgmin, int& ncsgmn, double held) {
  csgmin = kThCsgminStart;
  LoopGuard guard("S5CSGM");
  for (int i = 1; i <= net.nt; ++i) {
    guard.pass();
    if (net.tstat(i).c[0] != 'D') continue;
    const double c = net.cap(i);
    if (std::fabs(c) < kThZero) continue;
    double g = 0.0;
    SDGSUM(net, i, t, g);
    if (std::fabs(g) < kThZero) continue;
    const double m = c / g;
    if (m <= held) continue;
    if (m < csgmin) {
      csgmin = m;
      ncsgmn = i;
    }
  }
}

std::array<SolRequired, 3> trf_required_constants() {
  return {SolRequired{"NLOOP", SLUNDF(GLOI.NLOOP), 3}, SolRequired{"DTIMEI", SDUNDF(GLOR.DTIMEI), 4},
          SolRequired{"RELXCA", SDUNDF(GLOR.RELXCA), 5}};
}

bool trf_open(TrfFrame& f, std::string_view routine, bool crnc_wording, std::span<const SolRequired> required,
              TrfFinite finite, int work_code, std::string_view work_ending, std::int64_t nreal, std::int64_t nint) {
  f.solve = false;
  sol_begin(f, routine, "TRTH");
  sol_settle_undefined_times();
  if (!sol_require_end_and_step(f, finite.code, finite.max_step)) return false;
  const bool solve = sol_end_after_start(f, 3, 1);
  sol_outint_default(f, 2, crnc_wording);
  if (!sol_required(f, required)) return false;
  if (!sol_require_finite_times(routine, finite.code, finite.dtimei ? SolDtimei::kRequired : SolDtimei::kNotRead))
    return false;

  // The event list at the integer top, then the routine's blocks above it.
  if (!sol_events(f)) return false;
  if (!f.core.reserve(routine, work_code, nreal, nint, work_ending)) return false;
  f.real_first = f.core.real_first();
  f.int_first = f.core.int_first();
  f.solve = solve;
  return solve;
}

void trf_start_services(bool hold) {
  V10001();
  // The stability figure below reads the statuses: a letter outside its
  // set, left before the call or set by this VARIABLES1, ends the run here,
  // before the output at the start.
  require_known_letters(GLOC.MODULE.trimmed());
  const ThNetwork net = th_network();
  if (net.lencopy >= 2) SSNCNT(net.lenthermal, net.lencopy, net.nt, net.pcs, net.t);
  S5CSGM(net, net.t, GLOR.CSGMIN, GLOI.NCSGMN,
         hold ? trf_held_tau() : std::numeric_limits<double>::quiet_NaN());
}
