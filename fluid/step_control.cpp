#include "fluid/step_control.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/fluid_constants.h"
#include "model/generated_program.h"
#include "solution/frame.h"
#include "solution/solution_constants.h"

namespace {

// The message field of the end warnings.
constexpr std::size_t kWarningField = 60;

// The model arrays a pass changes that every rejection puts back, each with
// its store in `start`.
struct Kept {
  FlReals model;
  std::vector<double>& store;
};

std::array<Kept, 7> kept(const FlNetwork& net, FlReals r1, FlReals r2, FlStepStart& start) {
  return {Kept{net.p, start.p},   Kept{net.vol, start.vol}, Kept{net.fla, start.fla}, Kept{net.fl, start.fl},
          Kept{net.fd, start.fd}, Kept{r1, start.r1},       Kept{r2, start.r2}};
}

}  // namespace

// ---- The state a rejected step puts back --------------------------------

void fl_step_start_size(const FlNetwork& net, bool humid, FlReals r1, FlReals r2, FlStepStart& start) {
  for (Kept& k : kept(net, r1, r2, start)) k.store.assign(static_cast<std::size_t>(k.model.size()), 0.0);
  const std::size_t words = humid ? static_cast<std::size_t>(net.nf) : 0;
  for (std::vector<double>* v : {&start.w, &start.phi, &start.vq}) v->assign(words, 0.0);
}

void fl_step_start_save(const FlNetwork& net, bool humid, FlReals r1, FlReals r2, const FlTimeLag& lag,
                        FlStepStart& start) {
  for (Kept& k : kept(net, r1, r2, start)) std::copy(k.model.begin(), k.model.end(), k.store.begin());
  if (humid) {
    std::copy(net.w.begin(), net.w.end(), start.w.begin());
    std::copy(net.phi.begin(), net.phi.end(), start.phi.begin());
    std::copy(net.vq.begin(), net.vq.end(), start.vq.begin());
  }
  start.lag_time = lag.time;
  start.lag_pointer = lag.pointer;
}

void fl_step_start_restore(const FlNetwork& net, bool humid, FlReals r1, FlReals r2, FlTimeLag& lag,
                           FlStepStart& start) {
  for (Kept& k : kept(net, r1, r2, start)) std::copy(k.store.begin(), k.store.end(), k.model.begin());
  if (humid) {
    for (int k = 1; k <= net.nf; ++k) {
      if (!(net.ftypes(k) == "AIRW")) continue;
      const auto j = static_cast<std::size_t>(k - 1);
      net.w(k) = start.w[j];
      net.phi(k) = start.phi[j];
      net.vq(k) = start.vq[j];
    }
  }
  lag.time = start.lag_time;
  lag.pointer = start.lag_pointer;
}

void fl_step_start_next(const FlNetwork& net, bool humid, FlReals r1, FlReals r2, FlTimeLag& lag, bool accepted,
                        FlStepStart& start) {
  if (accepted) fl_step_start_save(net, humid, r1, r2, lag, start);
  else fl_step_start_restore(net, humid, r1, r2, lag, start);
}

// ---- Step placement and acceptance --------------------------------------

bool fl_loop_done() { return GLOR.TIMEND <= GLOR.TIMEO + kFlEndShare * GLOR.DTIMEU; }

void fl_require_advance(const SolClock& clock) { sol_require_advance(clock, fl_loop_done()); }

void fl_place_step_towards(const SolClock& clock, double bound, double s) {
  sol_place_step(clock, bound, s);
  sol_mid_time();
  fl_require_advance(clock);
}

void fl_place_step(const SolClock& clock) {
  fl_place_step_towards(clock, clock.next, sol_clamp_step(GLOR.DTIMEI, kSolStepAsked));
}

void FSTIME(const FlNetwork& net, SolClock& clock, std::string_view present, int hydraulic, double change,
            const FlStepArrays& s, FlExceedances& counts, int& accepted) {
  const bool thermal = present.size() >= 1 && present[0] == 'Y';
  const bool fluid = present.size() >= 2 && present[1] == 'Y';
  if (fl_step_repeated(change)) {
    // Repeat the step from the same TIMEO with a shorter one.
    sol_retry_step(sol_clamp_step(kSolStepCut * GLOR.DTIMEU * GLOR.DTPMAX / change, kSolStepRepeat));
    if (thermal) fl_copy(net.nt, s.told, s.tnew);
    if (fluid) fl_copy(net.nf, s.tfold, s.tfnew);
    accepted = 0;
    return;
  }
  accepted = 1;
  if (GLOR.DTPMAX < change) ++counts.dtpmax;  // already at DTMIN: accepted and counted
  if (thermal) fl_copy(net.nt, s.tnew, net.t);
  if (fluid) fl_copy(net.nf, s.tfnew, net.tf);
  V20001();
  sol_outputs_if_due(clock);
  sol_accept_step();
  fl_place_step(clock);
  if (GLOR.RELXCC > GLOR.RELXCA) ++counts.relxca;
  if (GLOR.FRLXCC > GLOR.FRLXCA) ++counts.frlxca;
  if (hydraulic == 0) ++counts.relxma;
}

void FMTIME(const FlNetwork& net, SolClock& clock, std::string_view present, int hydraulic, double change,
            const FlStepArrays& s, FlExceedances& counts, bool& completed, bool& accepted) {
  const bool thermal = present.size() >= 1 && present[0] == 'Y';
  const bool fluid = present.size() >= 2 && present[1] == 'Y';
  if (fl_step_repeated(change)) {
    sol_retry_step(sol_clamp_step(kSolStepCut * GLOR.DTIMEU * GLOR.DTPMAX / change, kSolStepSubRepeat));
    if (thermal) fl_copy(net.nt, s.told, s.tnew);
    if (fluid) fl_copy(net.nf, s.tfold, s.tfnew);
    accepted = false;
    return;
  }
  accepted = true;
  if (GLOR.DTPMAX < change) ++counts.dtpmax;  // already at DTMIN: accepted and counted
  if (thermal) fl_copy(net.nt, s.tnew, net.t);
  if (fluid) fl_copy(net.nf, s.tfnew, net.tf);
  V20001();
  // What VARIABLES2 changed is carried on.
  fl_copy(net.nt, net.t, s.tnew);
  fl_copy(net.nt, net.t, s.told);
  fl_copy(net.nf, net.tf, s.tfnew);
  fl_copy(net.nf, net.tf, s.tfold);
  sol_outputs_if_due(clock);
  sol_accept_step();
  // The thermal step is finished when its end lies within a tenth of the
  // sub-step just made (a test relative to the step, not to the clock,
  // which at large times would end thermal steps early).
  if (GLOR.TIMENT <= GLOR.TIMEN + kFlEndShare * GLOR.DTIMEU) {
    completed = true;
    sol_thermal_step_from(GLOR.TIMEN);
    sol_place_thermal_step(clock, sol_clamp_step(GLOR.DTIMEI, kSolStepAsked));
  } else {
    completed = false;
  }
  // The next sub-step: DTIMIF, or half of what is left of the thermal step
  // when that is less than two sub-steps, or all of it when less than one.
  const double p = GLOR.TIMENT - GLOR.TIMEO;
  const double dtimif = GLOR.DTIMIF;
  if (kSolStepAtMinimum * p > 2.0 * dtimif) sol_step_to(GLOR.TIMEO + dtimif);
  else if (p > kSolStepAtMinimum * dtimif) sol_step_to(GLOR.TIMEO + p / 2.0);
  else sol_step_to(GLOR.TIMENT);
  sol_mid_time();
  fl_require_advance(clock);
  if (GLOR.RELXCC > GLOR.RELXCA) ++counts.relxca;
  if (GLOR.FRLXCC > GLOR.FRLXCA) ++counts.frlxca;
  if (hydraulic == 0) ++counts.relxma;
}

void fl_end_warnings(std::string_view prefix, std::string_view routine, const FlExceedances& counts, int steps) {
  struct Row {
    const char* name;
    int count, code;
  };
  const Row rows[] = {{"RELXCA", counts.relxca, 1},
                      {"FRLXCA", counts.frlxca, 3},
                      {"RELXMA", counts.relxma, 5},
                      {"DTPMAX", counts.dtpmax, 7}};
  for (const Row& r : rows)
    sol_end_warning(prefix, r.name, r.count, steps, r.code, routine, kWarningField, kFlFrequentShare);
}
