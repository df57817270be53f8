// htr_HeaterManager_m: the thermostatic heaters of a run.
//
// A heater measures one temperature over its measured nodes (mean, minimum
// or maximum), decides by its thermostat rule whether and how strongly it
// heats, and adds its power to the internal heat source (QI) of its power
// nodes. Users define heaters from their operation blocks (htr_define), query
// them (htr_status) and clear their counters (htr_reset); the generated
// VARIABLES1 and VARIABLES2 blocks run the update through HEATER_UPDATE for
// the block named in OPBLOK and the run kind in SOLVER.
//
// The heaters form a singly linked list in definition order; a heater is
// identified by its name (133 characters, trailing blanks ignored) and the
// number of the model that defined it. Records are never removed: the list
// lives until the process ends and is not part of the state snapshot.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/array.h"
#include "platform/text.h"

struct htr_HeaterRecord {
  plat::Text<133> heaterName;
  std::int32_t modelNumber = 0;
  std::int32_t numMeasuredNodes = 0;
  plat::Text<512> measuredNodeSpec;
  plat::Array1<std::int32_t> measuredNodes;  // room for NT global thermal-node numbers
  double onTemperature = 0.0;
  double offTemperature = 0.0;
  std::int32_t measurementMethod = 0;  // 1 mean, 2 minimum, 3 maximum
  std::int32_t numPowerNodes = 0;
  plat::Text<512> powerNodeSpec;
  plat::Array1<std::int32_t> powerNodes;  // room for NT global thermal-node numbers
  std::int32_t factorArrayStart = 0;      // first factor in gar_arrayvaluesreal; 0 = equal shares
  std::int32_t powerType = 0;             // 0 constant, 1..8 power laws
  double nominalLoad = 0.0;
  std::int32_t powerArray = 0;
  double cyclicPeriod = 0.0;
  double loadMultiplier = 0.0;
  double demandPower = 0.0;
  std::int32_t transientMode = 0;  // 1 on/off with hysteresis, 2 proportional
  std::int32_t steadyMode = 0;     // 1 multiplier, 2 relaxed proportional, 3 hold temperature
  double steadyMultiplier = 0.0;
  double steadyRelaxation = 0.0;
  double holdTemperature = 0.0;
  double measuredTemperature = 0.0;
  std::int32_t thermostatState = 0;
  std::int32_t isOn = 0;
  std::int32_t wasOn = 0;
  double heaterPower = 0.0;
  std::int32_t numSwitches = 0;
  double elapsedTime = 0.0;
  double onTime = 0.0;
  double dutyCycle = 0.0;
  htr_HeaterRecord* nextHeater = nullptr;
  // The step that the next VARIABLES2 update counts, for the routines that
  // say where their steps start (htr_step_start): isOn and the measured
  // temperature at its start, the lowest and highest measured temperature
  // of its updates so far, and the number of that start (0: the heater was
  // not yet defined at it).
  std::int32_t startOn = 0;
  double stepStart = 0.0, stepLow = 0.0, stepHigh = 0.0;
  std::int64_t startMark = 0;
  // The run in which a band crossed within one step was last reported.
  std::int64_t crossingRun = 0;
};

// The list: first and last record (null while no heater is defined).
extern htr_HeaterRecord* mfirstheater;
extern htr_HeaterRecord* mlastheater;
// 1 when the next VARIABLES1 update is the first since the last VARIABLES2
// update (or of the run); steady mode 3 holds its power nodes only then.
extern std::int32_t mfirstv1;

// Defines a heater, or changes the heater of the same name defined by the
// running model (MODEL). Every invalid argument is a fatal diagnostic
// ("htr_Define", codes 1 to 20).
void htr_define(std::string_view heaterName, std::string_view measuredNodeSpec, double onTemperature,
                double offTemperature, int measurementMethod, std::string_view powerNodeSpec, int factorArray,
                int powerType, double nominalLoad, int powerArray, double cyclicPeriod, double loadMultiplier,
                int transientMode, int initialState, int steadyMode, double steadyMultiplier,
                double steadyRelaxation, double holdTemperature);

// The state of heater (name, |modelNumber|); the results are written only
// when the heater exists (otherwise a severity-3 diagnostic).
void htr_status(std::string_view heaterName, int modelNumber, double& measuredTemperature, int& isOn,
                double& heaterPower, int& numSwitches, double& onTime, double& dutyCycle);

// Clears the switch count, the on-time, the elapsed time and the duty cycle
// of heater (name, |modelNumber|); a blank name clears every heater of model
// -modelNumber alone (negative) or of model modelNumber and its subtree.
void htr_reset(std::string_view heaterName, int modelNumber);

// The heater update of the running block (OPBLOK) and run kind (SOLVER).
//
// While the on/off thermostats are held (htr_hold_on_off), a heater whose
// transient rule is the on/off thermostat (mode 1) heats in a transient
// VARIABLES1 update by the thermostat state it has and keeps that state:
// the routine that holds it decides the switches itself
// (htr_thermostat_decision) and writes the state it solves its step with.
// Its power and the counters of VARIABLES2 follow the state it heated by.
void htr_update();
// Called by the generated VARIABLES1 and VARIABLES2 blocks.
void HEATER_UPDATE();

// How a transient routine's steps apply the heaters' power, and the names
// of its warning about a band crossed within one step.
struct HtrStepRule {
  // The share of the power of a step's start in what the step applies; the
  // rest is that of the step's last VARIABLES1 update: 0.5 under the
  // trapezoid of SLCRNC, 0 where one update heats the whole step (SLFWBK,
  // SLFRWD).
  double start_share = 0.0;
  std::string_view routine;   // the routine whose steps these are (MODULE)
  std::string_view reporter;  // the step loop the warning names
  int code = 0;
  // Per thermal node, 1 where the step applies the power at its end alone
  // (the arithmetic nodes of SLCRNC, balanced with the sources of every
  // pass); read when the step is counted. Empty: no such node.
  plat::Vec1<const std::int32_t> end_only;
};

// A transient routine has made the VARIABLES1 update that starts a step
// (SLFWBK and SLFRWD: each attempt's only one): every heater's isOn and
// measured temperature are taken as the step's start. The next VARIABLES2
// update then counts the step as `rule` applied it: on-time
// dt x (s x start isOn + (1 - s) x isOn), s the start's share over the
// weights of the power nodes not heated at the end alone; a switch for each
// off-to-on change from the last step's end over the start to the end. And
// it reports, once per run (htr_new_run) and heater, a step in which the
// heater measured temperatures on both sides of its band (at its start, in
// a later VARIABLES1 update or at its end): a severity-2 box naming the
// heater, the step and the step length in which the measured temperature
// would move by the band's width at the step's largest swing. Without a
// start the next update counts by isOn alone, as for every other routine.
void htr_step_start(const HtrStepRule& rule);
// The step is made again, shorter, from the same start (SLCRNC): the
// temperatures the rejected attempt measured are forgotten.
void htr_step_again();
// A run starts: each heater's band crossing may be reported once more.
// SOLCYC starts one run for all its cycles; a transient routine starts one
// unless it runs as a cycle.
void htr_new_run();

// Adds to the internal heat source (QI) of each power node of heater h what
// its power changes by when its on/off thermostat goes from state `from` to
// state `to` (0 off, 1 on) at the present TIMEM and temperatures: the
// sources the next transient VARIABLES1 update will give, for a routine that
// needs them before that update. The record is not changed.
void htr_switch_power(const htr_HeaterRecord& h, int from, int to);

// Adds to the internal heat source (QI) of each power node of heater h the
// power its transient rule gives at the present TIMEM and temperatures (an
// on/off thermostat by its state, a proportional one by its factor): the
// sources the next transient VARIABLES1 update will give a heater that the
// last one did not heat by. The record is not changed.
void htr_add_power(const htr_HeaterRecord& h);

// Takes from the internal heat source (QI) of each power node of heater h
// the power the last transient VARIABLES1 update gave it (its heaterPower,
// shared as its demand). The record is not changed.
void htr_remove_power(const htr_HeaterRecord& h);

// The state the on/off thermostat of heater h decides from `state` (0 off,
// 1 on) at the present temperatures; nothing is changed.
int htr_thermostat_decision(const htr_HeaterRecord& h, int state);

// The proportional heaters (transient mode 2) decided again after the
// user's VARIABLES1 statements, for a routine that presents each
// VARIABLES1 as the instant it asks for: a heater whose measured
// temperature the statements moved (a boundary they set from the time)
// heats by the factor of that temperature, its internal heat sources (QI)
// changed by the difference and its record (measured temperature, state,
// powers, isOn) as the update would have left it. A heater whose measured
// temperature they left alone is not touched.
void htr_proportional_after_statements();

// Where the measured temperature of heater h lies against its band at the
// present temperatures, for its proportional rule (transient mode 2): 2 at
// or below the on temperature (the full power), 1 within the band (the
// power falling with the temperature), 0 at or above the off temperature
// (none). Nothing is changed.
int htr_proportional_regime(const htr_HeaterRecord& h);

// The on-state the next VARIABLES2 update counts for a proportional heater
// h, from the regime (htr_proportional_regime) a routine solved its step
// in rather than from the power of the step's last update: off above the
// band, on within or below it while its power law gives power. A routine
// that ends its step where the measured temperature reaches the off
// temperature counts the step by the side it was solved on, whichever side
// its last update's temperatures fell on.
void htr_count_regime(htr_HeaterRecord& h, int regime);

// Whether a heater of the list has the proportional transient rule (mode
// 2), whose power a VARIABLES1 update decides from the temperatures as the
// routine left them.
bool htr_any_proportional();

// Holds the on/off thermostats of every heater, those defined while they
// are held too, or lets them go (see htr_update): a routine that places
// their switches itself holds them for the length of its call.
void htr_hold_on_off(bool held);
// Removes the heaters defined after `last` (every heater when null), for a
// routine that asked VARIABLES1 at a trial instant and puts back what that
// call did.
void htr_forget_after(htr_HeaterRecord* last);
// The heaters defined after `last` (every heater when null) taken out of
// the list, which then ends at `last`: the first of them, linked as they
// were (null when there is none). htr_attach puts such a chain back at the
// end of the list; htr_free deletes one.
htr_HeaterRecord* htr_detach_after(htr_HeaterRecord* last);
void htr_attach(htr_HeaterRecord* chain);
void htr_free(htr_HeaterRecord* chain);

// Measured temperature over nodes(1..count): method 1 mean, 2 minimum,
// 3 maximum; any other method is a consistency stop.
void calcmeasuredtemp(int measurementMethod, int count, plat::Vec1<const std::int32_t> nodes, double& result);

// Frees every heater and restores the start state. Only tests call this: a
// run keeps its heaters until the process ends.
void htr_clear_for_tests();
