// htr_HeaterManager_m: definition, query and reset of the thermostatic
// heaters, and their update in the VARIABLES1 and VARIABLES2 blocks.
#include "casedata/heaters.h"
#include "platform/process_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "casedata/status_flag.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "core/text_utils.h"
#include "modeldata/global_arrays.h"
#include "modeldata/interpolation.h"
#include "modeldata/node_lists.h"
#include "platform/process.h"
#include "platform/text.h"

// Head and tail of the singly linked heater list. new_heater and htr_attach append at the tail, so
// the list follows definition order. htr_detach_after cuts the list and moves the tail back.
htr_HeaterRecord* mfirstheater = nullptr;
htr_HeaterRecord* mlastheater = nullptr;
// Is 1 before the first VARIABLES1 update and again after each VARIABLES2 update, and 0 once a
// VARIABLES1 update has run. The steady hold mode uses it to pin its power nodes only on the first
// VARIABLES1 update of each pass.
std::int32_t mfirstv1 = 1;

namespace {

// The rule of the step whose start htr_step_start took (open until the next
// VARIABLES2 update), the number of that start, and the number of the run.
HtrStepRule mstep;
// Is set by htr_step_start and cleared by every VARIABLES2 update. A VARIABLES2 update in a run
// with no heaters also clears it.
bool mstepopen = false;
// Is raised by each htr_step_start. A heater whose startMark equals it existed at the current
// start, so its startOn, stepStart, stepLow and stepHigh belong to this step.
std::int64_t mstartmark = 0;
// Is raised by htr_new_run. report_crossing stores it in crossingRun, so each heater reports a
// band crossing at most once per run.
std::int64_t mrun = 1;
// Whether the on/off thermostats are held (htr_hold_on_off).
bool mheld = false;
// The last heater the last transient VARIABLES1 update evaluated (those
// after it were defined since).
htr_HeaterRecord* mlastupdated = nullptr;

// These limits apply to the trimmed length of the name and the node specifications in htr_define,
// htr_status and htr_reset. kContextLength is the padded width of heater_context.
constexpr std::size_t kNameLength = 133;
constexpr std::size_t kSpecLength = 512;
constexpr std::size_t kContextLength = 170;
constexpr std::size_t kMessageLength = 500;
// Below this a band, a duration or a demand counts as zero.
constexpr double kTiny = 1.0e-37;

// ---------------------------------------------------------------------------
// Messages.

// "Heater: " and the name; beyond the main model also the model's name on a
// new line. Always exactly kContextLength characters.
std::string heater_context(std::string_view name, std::int64_t model) {
  // Example: heater "H1" in model 1 gives "Heater: H1" padded with blanks to 170 characters. In
  // model 3 the name is trimmed, followed by "<NL>Model: " and the model's name, or by 24 blanks
  // if model 3 is beyond gar_modelnames.
  std::string c = "Heater: ";
  if (model <= 1) {
    c.append(name);
  } else {
    c.append(plat::trimmed(name)).append("<NL>").append("Model: ");
    if (model <= gar_modelnames.size()) c.append(gar_modelnames(model).view());
    else c.append(24, ' ');
  }
  // Both pads short text and truncates text longer than 170 characters.
  c.resize(kContextLength, ' ');
  return c;
}

// The message as the 500-character buffer holds it, without trailing blanks.
void raise(std::string text, int severity, int code, std::string_view routine) {
  // The text is cut to 500 characters first and then trimmed, so a long message loses its tail
  // before its trailing blanks are removed.
  if (text.size() > kMessageLength) text.resize(kMessageLength);
  SETERX(plat::trimmed(text), severity, code, routine);
}

std::string too_long(std::string_view what, int limit, std::string_view action) {
  std::string s(what);
  // Example: ("Heater name", 133, "Defining a Heater.") gives "Heater name string too long,
  // maximum 133 characters@Defining a Heater.@@". The '@' separators match the other messages in
  // this file.
  s.append(" string too long, maximum ").append(ITOC(limit)).append(" characters@").append(action).append("@@");
  return s;
}

constexpr std::string_view kDefine = "htr_Define";
constexpr std::string_view kDefining = "Defining a Heater.";

[[noreturn]] void define_fails(std::string_view text, int code, const std::string& context) {
  // Severity 4 with the caller's code. The heater context is appended after the message text.
  raise(std::string(text) + context, 4, code, kDefine);
  // SETERX does not return from a fatal diagnostic.
  fatal_end();
}

// ---------------------------------------------------------------------------
// The list.

htr_HeaterRecord* find_heater(std::string_view name, std::int64_t model) {
  // Is a linear search from the head that returns the first record matching both the model number
  // and the name under plat::text_eq. htr_define reuses a found record rather than adding another,
  // so it never creates a second record with the same name and model.
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
    if (h->modelNumber == model && plat::text_eq(h->heaterName.view(), name)) return h;
  return nullptr;
}

// Sizes both node arrays to the full thermal node count, so any resolved node list fits. An
// allocation failure ends in a consistency stop rather than an exception. The new record goes to
// the tail.
htr_HeaterRecord* new_heater(int nt) {
  htr_HeaterRecord* h = nullptr;
  try {
    h = new htr_HeaterRecord();
    h->measuredNodes.allocate(nt);
    h->powerNodes.allocate(nt);
  } catch (const std::bad_alloc&) {
    plat::consistency_stop("Allocation would exceed memory limit");
  }
  if (mlastheater == nullptr) mfirstheater = h;
  else mlastheater->nextHeater = h;
  mlastheater = h;
  return h;
}

// Number of models (the subtree of the main model).
std::int64_t number_of_models() { return gar_modeldirectory.size() > 0 ? md_subtreesize(1) : 0; }

// ---------------------------------------------------------------------------
// Update.

[[noreturn]] void stop(std::string_view text) { plat::consistency_stop(text); }

double node_weight(const htr_HeaterRecord& h, int i) {
  // factorArrayStart is a 1-based position in the real array values, so node i reads the i-th
  // factor. Without factors each node gets an equal share: 4 power nodes give 0.25 each.
  if (h.factorArrayStart != 0) return gar_arrayvaluesreal(h.factorArrayStart + i - 1);
  return 1.0 / h.numPowerNodes;
}

// Runs f(node, weight, power) for every power node in list order, the power
// being weight x power-law value x load multiplier. `where` names the
// routine in the consistency stops of an unknown power type.
template <class F>
void for_each_node_power(const htr_HeaterRecord& h, std::string_view where, F f) {
  // Types 1 to 4 pass order 1 to the interpolators and types 5 to 8 pass order 0, while the kind
  // of dependence pairs up: 1/5 time, 2/6 cyclic time, 3/7 node temperature, 4/8 time and
  // temperature.
  const int type = h.powerType;
  const int order = (type >= 1 && type <= 4) ? 1 : 0;
  double common = 0.0;
  bool per_node = false;
  // Types 0, 1, 2, 5 and 6 depend on nothing per node, so their value is computed once before the
  // loop. Types 3, 4, 7 and 8 read each power node's own temperature inside the loop.
  switch (type) {
    case 0: common = h.nominalLoad; break;
    case 1:
    case 5: common = INTRP1(GLOR.TIMEM, h.powerArray, order); break;
    case 2:
    case 6: common = INTCY1(GLOR.TIMEM, h.powerArray, order, h.cyclicPeriod, 0.0); break;
    case 3:
    case 4:
    case 7:
    case 8: per_node = true; break;
    default: stop(std::string(where) + " 1");
  }
  // Example: type 0, nominal load 100, two power nodes without factors, load multiplier 2. Each
  // node receives 0.5 x 100 x 2 = 100, for 200 in total.
  for (int i = 1; i <= h.numPowerNodes; ++i) {
    const int node = h.powerNodes(i);
    double u = common;
    if (per_node) {
      switch (type) {
        case 3:
        case 7: u = INTRP1(gar_thermalnodetemps(node), h.powerArray, order); break;
        case 4:
        case 8: u = INTRP2(GLOR.TIMEM, gar_thermalnodetemps(node), h.powerArray, order); break;
        default: stop(std::string(where) + " 2");
      }
    }
    const double w = node_weight(h, i);
    f(node, w, w * u * h.loadMultiplier);
  }
}

// Proportional thermostat: full power at or below the On temperature, none
// at or above the Off temperature, linear in between.
double proportional(htr_HeaterRecord& h, double t, std::string_view degenerate) {
  // Unlike proportional_share, this writes thermostatState: 1 whenever any power is given,
  // including inside the band. Example: On 20, Off 30, t 25 gives (30 - 25) / 10 = 0.5. A band no
  // wider than kTiny reached inside it is a consistency stop.
  if (t <= h.onTemperature) {
    h.thermostatState = 1;
    return 1.0;
  }
  if (t >= h.offTemperature) {
    h.thermostatState = 0;
    return 0.0;
  }
  if (h.offTemperature - h.onTemperature <= kTiny) stop(degenerate);
  h.thermostatState = 1;
  return (h.offTemperature - t) / (h.offTemperature - h.onTemperature);
}

// The share of its power a proportional heater gives at measured
// temperature t, its record unchanged: all at or below the On temperature,
// none at or above the Off temperature, linear in between (all where the
// band is too narrow to divide by).
double proportional_share(const htr_HeaterRecord& h, double t) {
  // Uses the same thresholds as proportional but never stops. A band too narrow to divide by
  // yields 1, and the caller then leaves the record alone.
  const double band = h.offTemperature - h.onTemperature;
  return t <= h.onTemperature    ? 1.0
         : t >= h.offTemperature ? 0.0
         : band > kTiny          ? (h.offTemperature - t) / band
                                 : 1.0;
}

void clear_power_nodes() {
  // Zeroes the internal heat source of every power node of every heater before an update re-adds
  // the powers. A node shared by two heaters therefore ends with their sum. Anything else stored
  // in those nodes' internal sources is cleared too.
  for (const htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
    for (int i = 1; i <= h->numPowerNodes; ++i) gar_thermalnodeheatsourcesinternal(h->powerNodes(i)) = 0.0;
}

void measure_at(const htr_HeaterRecord& h, double& t) {
  // Reads the present node temperatures without touching the record.
  calcmeasuredtemp(h.measurementMethod, h.numMeasuredNodes, h.measuredNodes.view(), t);
}

// A measured temperature of the step htr_step_start began, while it is
// open.
void note_step_temperature(htr_HeaterRecord& h, double t) {
  // Only heaters stamped by the open start widen their range. A heater defined after htr_start is
  // left alone, since its stepStart and the range were never set.
  if (!mstepopen || h.startMark != mstartmark) return;
  h.stepLow = std::min(h.stepLow, t);
  h.stepHigh = std::max(h.stepHigh, t);
}

void measure(htr_HeaterRecord& h) {
  // Unlike measure_at, this stores the result in the record and feeds it to the step range.
  measure_at(h, h.measuredTemperature);
  note_step_temperature(h, h.measuredTemperature);
}

// The on/off thermostat's state at the measured temperature t, from
// `state`: on at or below the on temperature, off at or above the off
// temperature, kept in between.
int on_off(const htr_HeaterRecord& h, double t, int state) {
  // Works as hysteresis. Example: On 20, Off 30, state 1, t 25 stays 1; at t 31 it turns 0; back
  // at 25 it stays 0 until t reaches 20.
  if (t <= h.onTemperature) return 1;
  if (t >= h.offTemperature) return 0;
  return state;
}

void update_transient_v1() {
  // Must run before the loop, because each heater adds to the node sources with += and would
  // otherwise stack on the previous update's power.
  clear_power_nodes();
  for (htr_HeaterRecord* p = mfirstheater; p != nullptr; p = p->nextHeater) {
    htr_HeaterRecord& h = *p;
    // Both node counts are checked here, because calcmeasuredtemp divides by the count and indexes
    // from 1.
    if (h.numMeasuredNodes < 1) stop("(htr) UpdateTransientV1 1");
    measure(h);
    const double t = h.measuredTemperature;
    // ThermostatTrans. A held thermostat heats by its state and keeps it:
    // the routine that holds it decides its switches.
    double f = 1.0;
    switch (h.transientMode) {
      case 1:
        // While held, the on/off state set by definition or by the holding routine is used
        // unchanged.
        if (!mheld) h.thermostatState = on_off(h, t, h.thermostatState);
        break;
      // A proportional heater's share f scales only the applied power. The demand stays at full
      // power.
      case 2: f = proportional(h, t, "(htr) ThermostatTrans 1"); break;
      default: stop("(htr) ThermostatTrans 2");
    }
    if (h.numPowerNodes < 1) stop("(htr) UpdateTransientV1 2");
    // CalcPowerTrans
    switch (h.thermostatState) {
      // An off heater adds nothing to its nodes. Since they were cleared above, they keep only
      // other heaters' power.
      case 0:
        h.demandPower = 0.0;
        h.heaterPower = 0.0;
        h.isOn = 0;
        break;
      case 1: {
        double demand = 0.0, applied = 0.0;
        // Example: f 0.5 and a node power of 100 add 50 to the node, 100 to the demand and 50 to
        // the applied power.
        for_each_node_power(h, "(htr) CalcPowerTrans", [&](int node, double, double power) {
          gar_thermalnodeheatsourcesinternal(node) += f * power;
          demand += power;
          applied += f * power;
        });
        h.demandPower = demand;
        h.heaterPower = applied;
        // A heater whose power sums to zero or less counts as off, even with thermostatState 1.
        h.isOn = applied > 0.0 ? 1 : 0;
        break;
      }
      default: stop("(htr) CalcPowerTrans 3");
    }
  }
  // Records how far this update reached. htr_proportional_after_statements walks only up to this
  // record, and heaters defined later are skipped until the next update evaluates them.
  mlastupdated = mlastheater;
  mfirstv1 = 0;
}

}  // namespace

// Measures fresh from the nodes and applies the on/off rule from the given state without changing
// the record or the heat sources.
int htr_thermostat_decision(const htr_HeaterRecord& h, int state) {
  double t = 0.0;
  calcmeasuredtemp(h.measurementMethod, h.numMeasuredNodes, h.measuredNodes.view(), t);
  return on_off(h, t, state);
}

// Walks from the head up to and including mlastupdated, and does nothing when no transient update
// has run. Only the difference between the new and old share is added to each node, which keeps
// the sources consistent with what update_transient_v1 applied.
void htr_proportional_after_statements() {
  // Only the heaters the update evaluated: one the statements defined
  // since has heated nothing yet.
  for (htr_HeaterRecord* p = mlastupdated != nullptr ? mfirstheater : nullptr; p != nullptr;
       p = p == mlastupdated ? nullptr : p->nextHeater) {
    htr_HeaterRecord& h = *p;
    if (h.transientMode != 2 || h.numMeasuredNodes < 1 || h.numPowerNodes < 1) continue;
    double t = 0.0;
    measure_at(h, t);
    // An exactly equal temperature means the share cannot have changed.
    if (t == h.measuredTemperature) continue;
    // Skips degenerate bands, where proportional_share would return 1 on both sides with nothing
    // to divide.
    if (!(h.offTemperature - h.onTemperature > kTiny)) continue;
    // Example: power 100, share 0.5 at the old temperature and 0.2 at the new one. The node gets
    // (0.2 - 0.5) x 100 = -30 added.
    const double from = proportional_share(h, h.measuredTemperature), to = proportional_share(h, t);
    // Stored even when the share is unchanged, for example when both temperatures are below On, so
    // the next call compares against the latest one.
    h.measuredTemperature = t;
    if (to == from) continue;
    double demand = 0.0, applied = 0.0;
    for_each_node_power(h, "(htr) CalcPowerTrans", [&](int node, double, double power) {
      gar_thermalnodeheatsourcesinternal(node) += (to - from) * power;
      demand += power;
      applied += to * power;
    });
    // Matches proportional: state 0 only at or above Off, so a share of 0 inside the band cannot
    // occur here.
    h.thermostatState = t >= h.offTemperature ? 0 : 1;
    h.demandPower = h.thermostatState == 1 ? demand : 0.0;
    h.heaterPower = h.thermostatState == 1 ? applied : 0.0;
    h.isOn = h.heaterPower > 0.0 ? 1 : 0;
  }
}

// Only proportional heaters are touched. Regime 0 marks the heater off. Any other regime marks it
// on when its full demand is positive. Neither the node sources nor the power fields change.
void htr_count_regime(htr_HeaterRecord& h, int regime) {
  if (h.transientMode != 2) return;
  double demand = 0.0;
  if (regime != 0)
    for_each_node_power(h, "(htr) CalcPowerTrans", [&demand](int, double, double power) { demand += power; });
  h.isOn = demand > 0.0 ? 1 : 0;
}

int htr_proportional_regime(const htr_HeaterRecord& h) {
  double t = 0.0;
  calcmeasuredtemp(h.measurementMethod, h.numMeasuredNodes, h.measuredNodes.view(), t);
  // Returns 2 at or below On (full power), 0 at or above Off (none), and 1 inside the band, from a
  // fresh measurement. The record is unchanged.
  return t <= h.onTemperature ? 2 : t >= h.offTemperature ? 0 : 1;
}

// Only update_transient_v1 consults this, for on/off thermostats.
void htr_hold_on_off(bool held) { mheld = held; }

bool htr_any_proportional() {
  // Returns true on the first heater in transient mode 2 (proportional).
  for (const htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
    if (h->transientMode == 2) return true;
  return false;
}

htr_HeaterRecord* htr_detach_after(htr_HeaterRecord* last) {
  // A null last means the whole list is cut, so the link to rewrite is the head pointer itself.
  htr_HeaterRecord*& link = last != nullptr ? last->nextHeater : mfirstheater;
  htr_HeaterRecord* const chain = link;
  // If the last evaluated heater is being cut off, the marker moves back to last.
  // htr_proportional_after_statements then stops before the detached records and does not follow
  // the cleared link.
  for (const htr_HeaterRecord* h = chain; h != nullptr; h = h->nextHeater)
    if (h == mlastupdated) mlastupdated = last;
  // The detached chain keeps its own links. The caller owns it and can pass it to htr_attach or
  // htr_free.
  link = nullptr;
  mlastheater = last;
  return chain;
}

void htr_attach(htr_HeaterRecord* chain) {
  // Appends at the tail, or becomes the head of an empty list. mlastupdated is unchanged, so
  // attached heaters lie after it and are left out of htr_proportional_after_statements until the
  // next update.
  if (chain == nullptr) return;
  (mlastheater != nullptr ? mlastheater->nextHeater : mfirstheater) = chain;
  while (chain->nextHeater != nullptr) chain = chain->nextHeater;
  mlastheater = chain;
}

void htr_free(htr_HeaterRecord* chain) {
  // Deletes every record reached through nextHeater, so the chain must already be cut from the
  // list.
  while (chain != nullptr) {
    htr_HeaterRecord* const next = chain->nextHeater;
    delete chain;
    chain = next;
  }
}

// Drops and deletes every heater defined after last, or every heater if last is null.
void htr_forget_after(htr_HeaterRecord* last) { htr_free(htr_detach_after(last)); }

void htr_add_power(const htr_HeaterRecord& h) {
  // An on/off heater adds its full power when its state is 1 and nothing otherwise. A proportional
  // heater uses the share at a freshly measured temperature instead. The power fields in the
  // record are not updated.
  double f = h.thermostatState == 1 ? 1.0 : 0.0;
  if (h.transientMode == 2) {
    double t = 0.0;
    measure_at(h, t);
    f = proportional_share(h, t);
  }
  // A share of 0 adds nothing, so there is no node loop.
  if (f == 0.0) return;
  for_each_node_power(h, "(htr) CalcPowerTrans", [f](int node, double, double power) {
    gar_thermalnodeheatsourcesinternal(node) += f * power;
  });
}

void htr_switch_power(const htr_HeaterRecord& h, int from, int to) {
  if (from == to) return;
  // Only the direction counts. Example: from 0 to 2 adds each node's power once, as from 0 to 1
  // does; from 1 to 0 subtracts it once.
  const double sign = to > from ? 1.0 : -1.0;
  for_each_node_power(h, "(htr) CalcPowerTrans",
                      [sign](int node, double, double power) { gar_thermalnodeheatsourcesinternal(node) += sign * power; });
}

void htr_remove_power(const htr_HeaterRecord& h) {
  // Nothing is removed when the demand is not positive (a NaN included) or nothing was applied.
  if (!(h.demandPower > 0.0) || h.heaterPower == 0.0) return;
  // Example: heaterPower 50 and demandPower 100 give f = 0.5, so half of each node's present power
  // is subtracted.
  const double f = h.heaterPower / h.demandPower;
  for_each_node_power(h, "(htr) CalcPowerTrans", [f](int node, double, double power) {
    gar_thermalnodeheatsourcesinternal(node) -= f * power;
  });
}

void htr_step_start(const HtrStepRule& rule) {
  // The rule stays in force until the next VARIABLES2 update closes the step.
  mstep = rule;
  mstepopen = true;
  ++mstartmark;
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater) {
    // Each heater existing now records its on-state and measured temperature at the start and gets
    // this start's mark. The range starts at the start temperature.
    h->startOn = h->isOn;
    // A heater without measured nodes keeps whatever stepStart it had.
    if (h->numMeasuredNodes >= 1) measure_at(*h, h->stepStart);
    h->stepLow = h->stepHigh = h->stepStart;
    h->startMark = mstartmark;
  }
}

void htr_step_again() {
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
    if (h->startMark == mstartmark) h->stepLow = h->stepHigh = h->stepStart;
}

void htr_new_run() { ++mrun; }

namespace {

std::string number(const char* format, double v) {
  // Fits the formatted number into 64 characters. snprintf truncates anything longer.
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The step just accepted measured heater h's temperature on both sides of
// its band: reported once per run.
void report_crossing(htr_HeaterRecord& h, double dt) {
  // Has already reported in this run, or has nothing to measure.
  if (h.crossingRun == mrun || h.numMeasuredNodes < 1) return;
  double end = 0.0;
  // The end temperature joins the range, so a band crossed only at the step's end is still seen.
  measure_at(h, end);
  note_step_temperature(h, end);
  const double on = h.onTemperature, off = h.offTemperature;
  // Reports only when the range covers the whole band from On to Off. A range that only enters the
  // band does not count.
  if (!(h.stepLow <= on && h.stepHigh >= off)) return;
  h.crossingRun = mrun;
  // The step in which the measured temperature would move by the band's
  // width at the largest swing of this step.
  const double hold = dt * (off - on) / (h.stepHigh - h.stepLow);
  std::string text(mstep.routine);
  text.append(": Heater band crossed within one time step@Step from TIMEO = ")
      .append(number("%.9g", GLOR.TIMEO))
      .append(" to TIMEN = ")
      .append(number("%.9g", GLOR.TIMEN))
      .append("@The measured temperature of heater ")
      .append(plat::trimmed(h.heaterName.view()))
      .append(" ranged from ")
      .append(number("%.6g", h.stepLow))
      .append(" C to ")
      .append(number("%.6g", h.stepHigh))
      .append(" C in the step, across its band of ")
      .append(number("%.6g", on))
      .append(" C to ")
      .append(number("%.6g", off))
      .append(" C: steps shorter than about ")
      .append(number("%.3g", hold))
      .append(" s would hold it@")
      .append(heater_context(h.heaterName.view(), h.modelNumber));
  // Severity 2. The code and the reporting routine come from the rule given at htr_step_start.
  raise(text, 2, mstep.code, mstep.reporter);
}

// The share of the start in the power heater h applied in the step: the
// rule's, for the weights of the power nodes the step does not heat at its
// end alone.
double start_share(const htr_HeaterRecord& h) {
  // Is indexed by node number; a nonzero entry marks a node heated only at the step's end. Nodes
  // beyond its size count as shared.
  const plat::Vec1<const std::int32_t> end_only = mstep.end_only;
  if (mstep.start_share == 0.0 || end_only.size() == 0) return mstep.start_share;
  // Uses the absolute values of the weights, so negative factors do not cancel shares.
  double all = 0.0, shared = 0.0;
  for (int i = 1; i <= h.numPowerNodes; ++i) {
    const int node = h.powerNodes(i);
    const double w = std::fabs(node_weight(h, i));
    all += w;
    if (node > end_only.size() || end_only(node) == 0) shared += w;
  }
  // Example: rule share 0.5, weights 1 and 3, with the weight-3 node end-only. shared is 1 and all
  // is 4, giving 0.5 x 1 / 4 = 0.125.
  if (shared == all) return mstep.start_share;
  // With every weight zero, the start gets no share.
  return all > 0.0 ? mstep.start_share * shared / all : 0.0;
}

// The counters of a step whose start htr_step_start took: the on-time the
// step applied (its start's share and its end's), a switch for every
// off-to-on change from the last step's end over the start to the end.
void count_ruled_step(htr_HeaterRecord& h, double dt) {
  const bool started = h.startMark == mstartmark;
  // A heater defined after the start had no power there.
  const std::int32_t start = started ? h.startOn : 0;
  const double s = start_share(h);
  // Example: share 0.5, on at the start and off at the end, dt 10 s. onTime grows by 5 s.
  const double share = s * start + (1.0 - s) * h.isOn;
  if (share > 0.0) h.onTime += dt * share;
  // Each off-to-on change counts once per leg. Example: wasOn 0, on at the start, off at the end
  // counts one switch. Without a start share only the last end is compared with this end.
  if (s > 0.0) {
    if (start == 1 && h.wasOn == 0) ++h.numSwitches;
    if (h.isOn == 1 && start == 0) ++h.numSwitches;
  } else if (h.isOn == 1 && h.wasOn == 0) {
    ++h.numSwitches;
  }
  // Only heaters present at the start have a start temperature and a range to report on.
  if (started) report_crossing(h, dt);
}

void update_transient_v2() {
  // GLOR.DTIMEU is taken as the step just accepted. Each heater adds it to its elapsed time.
  const double dt = GLOR.DTIMEU;
  const bool ruled = mstepopen;
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater) {
    h->elapsedTime += dt;
    if (ruled) {
      count_ruled_step(*h, dt);
    } else if (h->isOn == 1) {
      h->onTime += dt;
      if (h->wasOn == 0) ++h->numSwitches;
    }
    // Example: onTime 30 s of elapsed 120 s gives 0.25. With no elapsed time the duty cycle is 0.
    h->dutyCycle = h->elapsedTime > kTiny ? h->onTime / h->elapsedTime : 0.0;
    // Keeps this end's state for the next step's switch counting.
    h->wasOn = h->isOn;
  }
  // Every accepted step closes the start. A later step without a new htr_step_start is counted
  // from its end state alone.
  mstepopen = false;
  // The next VARIABLES1 update is again a first one.
  mfirstv1 = 1;
}

// Heat that held node i must receive for its net heat flow to be zero at its
// present temperature: minus its sources and what its active conductors
// bring in from their neighbours (fluid neighbours at their fluid
// temperature, inactive thermal neighbours left out).
double balance_power(int i) {
  // Neighbour numbers above the thermal node count are fluid nodes numbered after them, read as j
  // - nt. A thermal neighbour with status "X" is left out.
  const int nt = FLAGS(fw_numthermalnodes);
  const double ti = gar_thermalnodetemps(i);
  double tj = 0.0;
  auto neighbour = [&](int j) {
    if (j > nt) {
      tj = gar_fluidnodetemps(j - nt);
      return true;
    }
    if (gar_thermalnodestatuses(j) == "X") return false;
    tj = gar_thermalnodetemps(j);
    return true;
  };
  double gsum_l = 0.0, gsum_r = 0.0, gsum_f = 0.0;
  // Rows 1 and 2 of gar_pcsptrsthermal give the start and count of node i's linear conductors in
  // gar_pcsthermal. Each entry is a pair: the neighbour, then the conductor, whose sign is
  // dropped.
  for (int e = 0, s = gar_pcsptrsthermal(1, i); e < gar_pcsptrsthermal(2, i); ++e) {
    const int j = gar_pcsthermal(s + 2 * e), c = std::abs(gar_pcsthermal(s + 2 * e + 1));
    if (gar_linearcondacts(c) == "A" && neighbour(j)) gsum_l += gar_linearconds(c) * (tj - ti);
  }
  const double tabs = GLOR.TABS;
  // Radiation works on absolute temperatures, so TABS is added before taking fourth powers. Rows 3
  // and 4 give the radiative pairs.
  const double ai = ti + tabs, ai4 = ((ai * ai) * ai) * ai;
  for (int e = 0, s = gar_pcsptrsthermal(3, i); e < gar_pcsptrsthermal(4, i); ++e) {
    const int j = gar_pcsthermal(s + 2 * e), c = std::abs(gar_pcsthermal(s + 2 * e + 1));
    if (gar_radiativecondacts(c) == "A" && neighbour(j)) {
      const double aj = tj + tabs;
      gsum_r += gar_radiativeconds(c) * (((aj * aj) * aj) * aj - ai4);
    }
  }
  // Rows 5 and 6 give the fluidic pairs. Here only positive conductor numbers are used.
  for (int e = 0, s = gar_pcsptrsthermal(5, i); e < gar_pcsptrsthermal(6, i); ++e) {
    const int j = gar_pcsthermal(s + 2 * e), c = gar_pcsthermal(s + 2 * e + 1);
    if (c > 0 && gar_fluidiccondacts(c) == "A" && neighbour(j)) gsum_f += gar_fluidicconds(c) * (tj - ti);
  }
  // Includes the internal sources as they stand. Those of this heater's nodes were cleared, but
  // earlier heaters in the list may already have added to a shared node.
  const double q = gar_thermalnodeheatsourcesalbedo(i) + gar_thermalnodeheatsourcesplanet(i) +
                   gar_thermalnodeheatsourcesinternal(i) + gar_thermalnodeheatsourcesother(i) +
                   gar_thermalnodeheatsourcessolar(i);
  // Example: sources 20 W and linear inflow -50 W give 30 W, which brings the node's net flow to
  // zero.
  return -(q + gsum_l + GLOR.STEFAN * gsum_r + gsum_f);
}

void update_steady_v1() {
  clear_power_nodes();
  for (htr_HeaterRecord* p = mfirstheater; p != nullptr; p = p->nextHeater) {
    htr_HeaterRecord& h = *p;
    // Hold: the power nodes become boundary nodes at the hold temperature
    // from the first update of a steady solution on.
    if (mfirstv1 == 1 && h.steadyMode == 3) {
      for (int i = 1; i <= h.numPowerNodes; ++i) {
        const int node = h.powerNodes(i);
        gar_thermalnodestatuses(node) = "B";
        gar_thermalnodetemps(node) = h.holdTemperature;
      }
      stat_setstatst(1);
    }
    if (h.numMeasuredNodes < 1) stop("(htr) UpdateSteadyV1 1");
    measure(h);
    // ThermostatSteady
    double f = 1.0;
    switch (h.steadyMode) {
      case 1:
      // Steady modes 1 and 3 are always on. Only mode 2 runs a thermostat.
      case 3: h.thermostatState = 1; break;
      case 2: f = proportional(h, h.measuredTemperature, "(htr) ThermostatSteady 1"); break;
      default: stop("(htr) ThermostatSteady 2");
    }
    if (h.numPowerNodes < 1) stop("(htr) UpdateSteadyV1 2");
    // CalcPowerSteady
    double applied = 0.0, demand = 0.0;
    switch (h.steadyMode) {
      case 1: {
        // The steady multiplier scales what is applied but not the demand.
        const double m = h.steadyMultiplier;
        for_each_node_power(h, "(htr) CalcPowerSteady", [&](int node, double, double power) {
          gar_thermalnodeheatsourcesinternal(node) += m * power;
          applied += m * power;
          demand += power;
        });
        break;
      }
      case 2: {
        double weights = 0.0, switched = 0.0;
        for_each_node_power(h, "(htr) CalcPowerSteady", [&](int, double w, double power) {
          demand += power;
          weights += w;
          switched += f * power;
        });
        const double previous = h.heaterPower;
        // Is relaxation toward the switched power. Example: previous 40, switched 100, relaxation
        // 0.5 gives 70. A relaxation of 1 gives 100 at once; 0 keeps 40.
        applied = previous + h.steadyRelaxation * (switched - previous);
        if (weights != 0.0) {
          // The weights act as shares of the relaxed power.
          for (int i = 1; i <= h.numPowerNodes; ++i)
            gar_thermalnodeheatsourcesinternal(h.powerNodes(i)) += node_weight(h, i) * applied / weights;
        } else {
          // Factors that sum to zero give no shares: nothing is applied.
          applied = 0.0;
        }
        break;
      }
      case 3:
        for (int i = 1; i <= h.numPowerNodes; ++i) {
          const int node = h.powerNodes(i);
          // Is computed node by node after this node's source was cleared, so the heat added makes
          // its net flow zero at the held temperature.
          const double b = balance_power(node);
          gar_thermalnodeheatsourcesinternal(node) += b;
          applied += b;
        }
        // The hold mode demands exactly what it applies, so its duty cycle is 1 wherever that
        // power is positive.
        demand = applied;
        break;
      default: stop("(htr) CalcPowerSteady 3");
    }
    h.demandPower = demand;
    h.heaterPower = applied;
    h.isOn = applied > 0.0 ? 1 : 0;
    // Example: demand 100 and applied 70 give 0.7.
    h.dutyCycle = demand > kTiny ? applied / demand : 0.0;
  }
  mfirstv1 = 0;
}

void update_steady_v2() {
  // Closes any step start, as the transient update does.
  mstepopen = false;
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater) {
    if (h->steadyMode != 3) continue;
    // Hands the held nodes back as status "D" after each pass. The next VARIABLES1 update pins
    // them again as boundary nodes.
    for (int i = 1; i <= h->numPowerNodes; ++i) gar_thermalnodestatuses(h->powerNodes(i)) = "D";
    stat_setstatst(1);
  }
  // The next VARIABLES1 update counts as a first one, so the hold mode pins its nodes again.
  mfirstv1 = 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Definition, query and reset.

void htr_define(std::string_view heaterName, std::string_view measuredNodeSpec, double onTemperature,
                double offTemperature, int measurementMethod, std::string_view powerNodeSpec, int factorArray,
                int powerType, double nominalLoad, int powerArray, double cyclicPeriod, double loadMultiplier,
                int transientMode, int initialState, int steadyMode, double steadyMultiplier,
                double steadyRelaxation, double holdTemperature) {
  // The heater belongs to the current model GLOI.MODEL. Every failed check below is fatal through
  // define_fails and has its own code.
  const int model = GLOI.MODEL;
  const std::string context = heater_context(heaterName, model);

  if (plat::len_trim(heaterName) > kNameLength)
    define_fails(too_long("Heater name", kNameLength, kDefining), 1, context);
  if (plat::len_trim(measuredNodeSpec) > kSpecLength)
    define_fails(too_long("Heater temperature measurement nodes", kSpecLength, kDefining), 2, context);
  if (plat::len_trim(powerNodeSpec) > kSpecLength)
    define_fails(too_long("Heater power nodes", kSpecLength, kDefining), 3, context);

  const int nt = FLAGS(fw_numthermalnodes), na = FLAGS(fw_numallarrays);

  // Defining an existing name again in the same model updates that record in place. Its counters
  // and accumulated times are kept; only isOn and wasOn are reset at the end.
  htr_HeaterRecord* found = find_heater(heaterName, model);
  const bool fresh = found == nullptr;
  if (fresh) {
    found = new_heater(nt);
    found->heaterName = heaterName;
    found->modelNumber = model;
  }
  htr_HeaterRecord& h = *found;

  if (transientMode != 1 && transientMode != 2)
    define_fails("Invalid integer option for transient operating mode.@Defining a Heater.@@", 4, context);
  h.transientMode = transientMode;
  if (steadyMode < 1 || steadyMode > 3)
    define_fails("Invalid integer option for steady state operating mode.@Defining a Heater.@@", 5, context);
  h.steadyMode = steadyMode;

  // Power nodes: resolved again only when their specification changed.
  if (fresh || !plat::text_eq(powerNodeSpec, h.powerNodeSpec.view())) {
    int ierr = 0, count = 0;
    LSCHND(model, nt, "THERMAL", 0, kDefine, model, plat::trimmed(powerNodeSpec), ierr, h.powerNodes.view(), count);
    // Treats a nonzero ierr or an empty match as failure.
    if (ierr != 0 || count == 0)
      define_fails(
          "Failed to find any thermal nodes matching power node number string.@Defining a Heater.@At least one "
          "thermal node must be given for the heat load application.<NL>Heater power cannot be applied to fluid "
          "nodes or inactive nodes.@",
          6, context);
    // Each resolved node is checked, and one boundary node fails the definition.
    for (int i = 1; i <= count; ++i)
      if (gar_thermalnodestatuses(h.powerNodes(i)) == "B")
        define_fails("Heat load application nodes cannot be boundary nodes@Defining a Heater.@@", 7, context);
    h.numPowerNodes = count;
    h.powerNodeSpec = powerNodeSpec;
  }

  std::array<int, kIntpMaxDims> dims{};
  // Views the local array, so APARS writes the dimensions into dims.
  const plat::Vec1<int> dimv(dims.data(), kIntpMaxDims);
  int ipos = 0, rpos = 0, ndim = 0, nvalues = 0, count = 0, type = 0, status = 0;

  // Power factors: a one-dimensional real array, one value per power node.
  if (factorArray == 0) {
    h.factorArrayStart = 0;
  } else {
    // Negative references are refused before the upper bound check, each with its own code.
    if (factorArray < 0)
      define_fails(
          "Invalid NORVEK Thermal array reference for node power factors.@Defining a Heater.@Cannot be a negative "
          "number.@",
          10, context);
    if (factorArray > na)
      define_fails(
          "Invalid NORVEK Thermal array reference for node power factors.@Defining a Heater.@Array not defined.@", 8,
          context);
    APARS(factorArray, ipos, rpos, ndim, dimv, nvalues, count, type, status);
    // Needs one dimension, type 2, and at least one value per power node. rpos, the start of its
    // real values, is what node_weight reads from.
    if (status != 0 || ndim != 1 || type != 2 || nvalues < h.numPowerNodes)
      define_fails(
          "Incorrect definition of power factors array.@Defining a Heater.@Must be a 1D array containing sufficient "
          "values to set the power factor at each heat load application node.@",
          9, context);
    h.factorArrayStart = rpos;
  }

  if (powerType < 0 || powerType > 8)
    define_fails("Invalid Time/Temperature dependence integer option for nominal heat load.@Defining a Heater.@@",
                 11, context);
  h.powerType = powerType;
  h.nominalLoad = nominalLoad;

  if (powerType != 0) {
    if (powerArray < 1 || powerArray > na)
      define_fails(
          "Invalid array reference for Time/Temperature dependent heat load.@Defining a Heater.@Must be an NORVEK "
          "Thermal array reference.@",
          13, context);
    APARS(powerArray, ipos, rpos, ndim, dimv, nvalues, count, type, status);
    // Types 4 and 8 need a two-dimensional table. The others need a 2 x N array.
    if (powerType == 4 || powerType == 8) {
      if (status != 0 || ndim != 2 || type != 4)
        define_fails(
            "Incorrect array definition for Time&Temperature dependent heat load.@Defining a Heater.@Must be a "
            "Table "
            "array with 2 independent variables.@",
            15, context);
    } else if (status != 0 || ndim != 2 || dims[0] != 2 || type != 2) {
      define_fails(
          "Incorrect array definition for Time/Temperature dependent heat load.@Defining a Heater.@Must be a (2xN) "
          "array of Nominal Power vs Time or Temperature.@",
          14, context);
    }
    // With an array the nominal load is ignored and stored as 0.
    h.nominalLoad = 0.0;
    h.powerArray = powerArray;
  } else {
    if (nominalLoad < 0.0)
      define_fails(
          "A negative nominal heat load has been supplied.@Defining a Heater.@No power dependence has been "
          "selected.@",
          12, context);
    h.powerArray = 0;
  }

  // Only cyclic types need a period. The negated test also refuses a NaN.
  if ((powerType == 2 || powerType == 6) && !(cyclicPeriod > 0.0))
    define_fails(
        "Incorrect definition of Cyclic period for time dependent heat load.@Defining a Heater.@Cyclic time period "
        "must be a positive value.@",
        16, context);
  h.cyclicPeriod = cyclicPeriod;
  h.loadMultiplier = loadMultiplier;
  h.steadyMultiplier = steadyMultiplier;
  h.steadyRelaxation = steadyRelaxation;

  if (measurementMethod < 1 || measurementMethod > 3)
    define_fails("Invalid integer option for thermostat temperature measurement method.@Defining a Heater.@@", 17,
                 context);
  h.measurementMethod = measurementMethod;

  // Measured nodes: the power-node list again when the texts agree.
  if (fresh || !plat::text_eq(measuredNodeSpec, h.measuredNodeSpec.view())) {
    int n = 0;
    // Compared with the power node text of this call. Equal texts copy the power node list without
    // a second lookup.
    if (plat::text_eq(measuredNodeSpec, powerNodeSpec)) {
      n = h.numPowerNodes;
      for (int i = 1; i <= n; ++i) h.measuredNodes(i) = h.powerNodes(i);
    } else {
      int ierr = 0;
      LSCHND(model, nt, "THERMAL", 0, kDefine, model, plat::trimmed(measuredNodeSpec), ierr, h.measuredNodes.view(),
             n);
      if (ierr != 0 || n == 0)
        define_fails(
            "Failed to find any nodes matching measured temperature node number string.@Defining a Heater.@At "
            "least one thermal node must be given for the measured temperature.<NL>Thermostat measurement "
            "temperature cannot use fluid nodes or inactive nodes.@",
            18, context);
    }
    h.numMeasuredNodes = n;
    h.measuredNodeSpec = measuredNodeSpec;
  }

  // "Not less than" also refuses a NaN.
  if (!(onTemperature < offTemperature))
    define_fails(
        "Heater thermostat On temperature is not less than thermostat Off temperature.@Defining a Heater.@@", 19,
        context);
  h.onTemperature = onTemperature;
  h.offTemperature = offTemperature;
  h.holdTemperature = holdTemperature;

  // Only on/off thermostats take an initial state. A proportional heater starts at state 0 and
  // gets its state from its first update.
  if (transientMode == 1) {
    if (initialState != 0 && initialState != 1)
      define_fails(
          "Invalid value for Heater initial state@Defining a Heater.@A Heater state can be ON (initialState=1) or "
          "OFF (initialState=0)@",
          20, context);
    h.thermostatState = initialState;
  } else {
    h.thermostatState = 0;
  }
  // Both the current and the previous on-state start off, so the first step that turns the heater
  // on counts one switch.
  h.isOn = 0;
  h.wasOn = 0;
}

void htr_status(std::string_view heaterName, int modelNumber, double& measuredTemperature, int& isOn,
                double& heaterPower, int& numSwitches, double& onTime, double& dutyCycle) {
  constexpr std::string_view routine = "htr_Status";
  // Wide: the magnitude of the most negative number is no overflow.
  const std::int64_t m = std::llabs(static_cast<long long>(modelNumber));
  if (m == 0 || m > number_of_models())
    raise("Invalid model reference@Retrieving a Heater status.@@Heater: " + std::string(heaterName), 4, 1, routine);
  const std::string context = heater_context(heaterName, m);
  if (plat::len_trim(heaterName) > kNameLength)
    raise(too_long("Heater name", kNameLength, "Retrieving a Heater status.") + context, 4, 2, routine);
  // Copies the values last stored by the updates and resets, without measuring.
  if (const htr_HeaterRecord* h = find_heater(heaterName, m)) {
    measuredTemperature = h->measuredTemperature;
    isOn = h->isOn;
    heaterPower = h->heaterPower;
    numSwitches = h->numSwitches;
    onTime = h->onTime;
    dutyCycle = h->dutyCycle;
    return;
  }
  // An undefined heater is severity 3, where a bad model or name is severity 4.
  raise("Requested Heater was not defined@Retrieving a Heater status.@@" + context, 3, 3, routine);
}

void htr_reset(std::string_view heaterName, int modelNumber) {
  constexpr std::string_view routine = "htr_Reset";
  const std::int64_t m = std::llabs(static_cast<long long>(modelNumber));
  if (m == 0 || m > number_of_models())
    raise("Invalid model reference@Resetting a Heater.@@Heater: " + std::string(heaterName), 4, 1, routine);
  // Clears only the counters and times. Power, state and temperatures stay as they are.
  auto clear = [](htr_HeaterRecord& h) {
    h.numSwitches = 0;
    h.onTime = 0.0;
    h.elapsedTime = 0.0;
    h.dutyCycle = 0.0;
  };
  if (plat::is_blank(heaterName)) {
    // Models are numbered depth-first: a model's subtree follows it.
    const std::int64_t last = modelNumber < 0 ? m : m + md_subtreesize(static_cast<int>(m)) - 1;
    for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
      if (h->modelNumber >= m && h->modelNumber <= last) clear(*h);
    return;
  }
  const std::string context = heater_context(heaterName, m);
  if (plat::len_trim(heaterName) > kNameLength)
    raise(too_long("Heater name", kNameLength, "Resetting a Heater.") + context, 4, 2, routine);
  if (htr_HeaterRecord* h = find_heater(heaterName, m)) {
    clear(*h);
    return;
  }
  raise("Requested Heater was not defined@Resetting a Heater.@@" + context, 3, 3, routine);
}

// ---------------------------------------------------------------------------
// Update.

void calcmeasuredtemp(int measurementMethod, int count, plat::Vec1<const std::int32_t> nodes, double& result) {
  // Method 1 averages, 2 takes the lowest and 3 the highest temperature of the first count nodes.
  // Callers in this file check count >= 1 before the update paths reach here.
  switch (measurementMethod) {
    case 1: {
      double sum = 0.0;
      for (int i = 1; i <= count; ++i) sum += gar_thermalnodetemps(nodes(i));
      result = sum / count;
      return;
    }
    case 2: {
      // Starting from the extreme doubles means the first node replaces the start value.
      double t = std::numeric_limits<double>::max();
      for (int i = 1; i <= count; ++i) t = std::min(t, gar_thermalnodetemps(nodes(i)));
      result = t;
      return;
    }
    case 3: {
      double t = std::numeric_limits<double>::lowest();
      for (int i = 1; i <= count; ++i) t = std::max(t, gar_thermalnodetemps(nodes(i)));
      result = t;
      return;
    }
    default: stop("(htr) CalcMeasuredTemp");
  }
}

void htr_update() {
  // With no heaters there is nothing to update. The step start is still closed at VARIABLES2.
  if (mfirstheater == nullptr) {
    // A step start taken while no heater existed ends with its step.
    if (plat::text_eq(GLOC.OPBLOK.view(), "VARIABLES2")) mstepopen = false;
    return;
  }
  const std::string_view kind = GLOC.SOLVER.view().substr(0, 2);
  // The first two characters of the solver name choose the path: CY and TR are transient, SS is
  // steady, and any other solver leaves the heaters alone.
  const bool transient = kind == "CY" || kind == "TR";
  if (!transient && kind != "SS") return;
  const std::string_view block = GLOC.OPBLOK.view();
  if (plat::text_eq(block, "VARIABLES1")) {
    if (transient) update_transient_v1();
    else update_steady_v1();
  } else if (plat::text_eq(block, "VARIABLES2")) {
    if (transient) update_transient_v2();
    else update_steady_v2();
  } else {
    // Only the VARIABLES1 and VARIABLES2 blocks may call the update. Any other block is a
    // consistency stop that names the solver kind.
    stop(transient ? "htr_Update 2" : "htr_Update 1");
  }
}

void HEATER_UPDATE() { htr_update(); }

void htr_clear_for_tests() {
  // Deletes every record, then restores each file-level value to its initial setting, the step
  // rule included.
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr;) {
    htr_HeaterRecord* next = h->nextHeater;
    delete h;
    h = next;
  }
  mfirstheater = nullptr;
  mlastheater = nullptr;
  mlastupdated = nullptr;
  mfirstv1 = 1;
  mstep = HtrStepRule{};
  mstepopen = false;
  mstartmark = 0;
  mrun = 1;
  mheld = false;
}

TNA_PROCESS_STATE("casedata/heaters", htr_clear_for_tests)
