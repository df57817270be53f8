// The generated blocks of the test model program. The frames are those every
// generated program has; only the user statements come from tna_test::model.
#include "support/test_model.h"

#include <algorithm>

#include "casedata/acd_solution.h"
#include "casedata/heaters.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "executive/progress_monitor.h"
#include "executive/run_driver.h"
#include "fluid/fluid_services.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_copies.h"
#include "parameters/parameter_cases.h"
#include "platform/process.h"
#include "platform/text.h"
#include "properties/properties.h"

namespace tna_test {

// The one shared model whose callbacks the blocks below call; a test sets its members and calls
// reset() between uses.
TestModel model;

// Assigning a default-constructed TestModel clears every callback, the record flag and the
// recorded calls.
void TestModel::reset() { *this = TestModel(); }

namespace {
void note(const char* block) {
  // Block names are appended in call order, and only while record is set.
  if (model.record) model.calls.emplace_back(block);
}
}  // namespace

}  // namespace tna_test

using tna_test::model;

void IN0001() {
  tna_test::note("INITIAL");
  // OPBLOK names the running block while its statements run and is emptied at the end, as in each
  // block below.
  GLOC.OPBLOK = "INITIAL";
  GLOI.MODEL = 1;
  bool on = true;
  // The hook may change the flag through its reference; here it starts true.
  GM0001(on);
  FINITS(" ", -1);
  if (model.initial) model.initial();
  GLOC.OPBLOK = "";
}

void EXECTN() {
  tna_test::note("EXECUTION");
  if (model.execution) model.execution();
}

void V10001() {
  tna_test::note("VARIABLES1");
  const std::string_view soltyp = plat::trimmed(GLOC.SOLTYP.view());
  // thermal is true only for a trimmed SOLTYP of THERMAL or HUMID; it reaches the hook after the
  // user statements.
  bool thermal = soltyp == "THERMAL" || soltyp == "HUMID";
  GLOC.OPBLOK = "VARIABLES1";
  GLOI.MODEL = 1;
  PRMUPD();
  CHKTRM();
  ACDDYU();
  HEATER_UPDATE();
  // MODEL is set again after the updates, so the user statements see 1.
  GLOI.MODEL = 1;
  if (model.variables1) model.variables1();
  GM0001(thermal);
  GLOC.OPBLOK = "";
}

void V20001() {
  tna_test::note("VARIABLES2");
  GLOC.OPBLOK = "VARIABLES2";
  GLOI.MODEL = 1;
  // The thermal node count passed is at least 1, so a network without thermal nodes still gives
  // SSNCNT a count of 1.
  SSNCNT(FLAGS(fw_lenpcsthermalold), FLAGS(fw_lennodecopylist), std::max(FLAGS(fw_numthermalnodes), 1),
         gar_pcsthermalold, gar_thermalnodetemps);
  // STEPCT goes up once per VARIABLES2 call.
  GLOI.STEPCT = GLOI.STEPCT + 1;
  PRMUPD();
  HEATER_UPDATE();
  GLOI.MODEL = 1;
  if (model.variables2) model.variables2();
  GLOC.OPBLOK = "";
  PARWRT("VARIABLES2");
}

void OUTPUT() {
  // The block runs, and is noted, only when OUTIME reads ALL; otherwise nothing is recorded.
  if (!plat::text_eq(GLOC.OUTIME.view(), "ALL")) return;
  tna_test::note("OUTPUTS");
  GLOC.OPBLOK = "OUTPUTS";
  if (model.outputs) model.outputs();
  GLOC.OPBLOK = "";
  PARWRT("OUTPUTS");
}

void GM0001(bool& flag) {
  if (model.hook) model.hook(flag);
}

// Reference list: never called; names every property function so that all
// of them are part of the program.
void SYMREF() {
  double p = 0.0, t = 0.0, h = 0.0, x = 0.0;
  int ifluid = 0, node = 0;
  XCOND(p, t, x, ifluid, node);
  XCONDS(p, t, x, ifluid, node);
  XCP(p, t, x, ifluid, node);
  XCPS(p, t, x, ifluid, node);
  XENTH(p, t, x, ifluid, node);
  XENTHS(p, t, x, ifluid, node);
  XJT(p, t, x, ifluid, node);
  XJTS(p, t, x, ifluid, node);
  XKT(p, t, x, ifluid, node);
  XKTS(p, t, x, ifluid, node);
  XPRES(p, t, x, ifluid, node);
  XPRESS(t, ifluid, node);
  XRHO(p, t, x, ifluid, node);
  XRHOS(p, t, x, ifluid, node);
  XSIG(p, t, ifluid, node);
  XSIGS(p, t, ifluid, node);
  XTEMP(p, h, x, ifluid, node);
  XTEMPS(p, ifluid, node);
  XVISC(p, t, x, ifluid, node);
  XVISCS(p, t, x, ifluid, node);
  FTYPEC(ifluid);
  FTYPEI("");
  plat::exit_process(0);
}
