// Generated program of the model UNIT, the worked example of
// docs/PARAMETER_CASES.md: an electronics box (submodel BOX, nodes 1 and 2)
// on a mount held at 20 C (node 99 of the main model), with a panel
// (submodel PANEL) whose foot (PANEL:2) is tied to the box's base (BOX:2)
// and a sensor on the panel (submodel SENSOR of PANEL). The real user
// constant POWER heats the box. Its EXECUTION block solves the steady state;
// the parameter cases of UNIT.PAR change it and tabulate it in UNIT_PAR.csv.
#include <algorithm>
#include <string_view>

#include "tna/model_program.h"

namespace {
constexpr std::string_view kModelName = "UNIT                    ";

// QI of BOX:1 = POWER: node 1 of model 2 (BOX), real user constant 1 of
// model 1.
void box_power() {
  gar_thermalnodeheatsourcesinternal(md_thermalnodebase(2) + 1) =
      gar_userconstvaluesreal(md_realuserconstbase(1) + 1);
}
}  // namespace

void IN0001() {
  GLOC.OPBLOK = "INITIAL";
  GLOI.MODEL = 1;
  bool on = true;
  GM0001(on);
  FINITS(" ", -1);
  // QI:BOX:1 = POWER
  box_power();
  GLOC.OPBLOK = "";
}

void EXECTN() {
  // RELXCA = 0.0001, NLOOP = 500, SOLVFM
  GLOR.RELXCA = 0.0001f;
  GLOI.NLOOP = 500;
  SOLVFM();
}

void V10001() {
  const std::string_view soltyp = plat::trimmed(GLOC.SOLTYP.view());
  bool thermal = soltyp == "THERMAL" || soltyp == "HUMID";
  GLOC.OPBLOK = "VARIABLES1";
  GLOI.MODEL = 1;
  PRMUPD();
  CHKTRM();
  ACDDYU();
  HEATER_UPDATE();
  GLOI.MODEL = 1;
  // QI:BOX:1 = POWER
  box_power();
  GM0001(thermal);
  GLOC.OPBLOK = "";
}

void V20001() {
  GLOC.OPBLOK = "VARIABLES2";
  GLOI.MODEL = 1;
  SSNCNT(FLAGS(fw_lenpcsthermalold), FLAGS(fw_lennodecopylist), std::max(FLAGS(fw_numthermalnodes), 1),
         gar_pcsthermalold, gar_thermalnodetemps);
  GLOI.STEPCT = GLOI.STEPCT + 1;
  PRMUPD();
  HEATER_UPDATE();
  GLOI.MODEL = 1;
  GLOC.OPBLOK = "";
  PARWRT("VARIABLES2");
}

void OUTPUT() {
  if (!plat::text_eq(GLOC.OUTIME.view(), "ALL")) return;
  GLOC.OPBLOK = "OUTPUTS";
  // CALL PRNDTB(' ', 'L, T, QI', 1)
  PRNDTB(" ", "L, T, QI", 1);
  GLOC.OPBLOK = "";
  PARWRT("OUTPUTS");
}

void GM0001(bool& /*flag*/) {}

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

[[noreturn]] void MAIN__() {
  static constexpr int flags[41] = {
      6, 5, 1,  0,  0,  1, 0,   0,    0, 0,  // words 1-10
      2, 0, 49, 25, 16, 1, 92,  0,    0, 0,  // words 11-20
      0, 0, 0,  65, 5,  4, 133, 2000, 1, 0,  // words 21-30
      0, 0, 0,  0,  0,  1, 0,   0,    0, 0,  // words 31-40
      0                                      // word 41
  };
  for (int i = 1; i <= 41; ++i) FLAGS(i) = flags[i - 1];
  SVMNAM(kModelName);
  static constexpr int sprsiz[5] = {1, 3, 0, 0, 0};
  for (int i = 1; i <= 5; ++i) SPRSIZ(i) = sprsiz[i - 1];
  MAINA(kModelName, 24);
  SUCCES();
}

int main() { MAIN__(); }
