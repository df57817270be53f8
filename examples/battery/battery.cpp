// Generated program of the model BATTERY, the worked example of
// docs/HEATERS_AND_CYCLES.md: a battery (node 1, 4000 J/K) that dissipates
// 2 W, joined by 0.5 W/K to a radiator (node 2, 1500 J/K) that sees deep
// space (node 99) and absorbs the sun for 3600 s of a 5400 s orbit
// (BATTERY.acd). A thermostatic heater of 10 W switches on when the battery
// falls to 7 C and off when it reaches 9 C (the battery's own 2 W are its
// QR: the heater owns its QI); in the steady state it holds the battery at
// 8 C. Its EXECUTION block solves the orbit-average steady state,
// finds the periodic state with SOLCYC over SLCRNC, follows one more orbit
// with node tables every 900 s and prints the heater's status.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "tna/model_program.h"

namespace {
constexpr std::string_view kModelName = "BATTERY                 ";
}  // namespace

void IN0001() {
  GLOC.OPBLOK = "INITIAL";
  GLOI.MODEL = 1;
  bool on = true;
  GM0001(on);
  FINITS(" ", -1);
  // CALL HTR_DEFINE('BATTERY HEATER', '#1', 7.0, 9.0, 1, '#1', 0, 0, 10.0,
  //                 0, 0.0, 1.0, 1, 0, 3, 1.0, 1.0, 8.0)
  htr_define("BATTERY HEATER", "#1", 7.0f, 9.0f, 1, "#1", 0, 0, 10.0f, 0, 0.0f, 1.0f, 1, 0, 3, 1.0f, 1.0f, 8.0f);
  GLOC.OPBLOK = "";
}

void EXECTN() {
  // RELXCA = 0.01, NLOOP = 200, SOLVFM
  GLOR.RELXCA = 0.01f;
  GLOI.NLOOP = 200;
  SOLVFM();
  // DTIMEI = 10, OUTINT = 900, DTMIN = 1, DTMAX = 60, DTPMAX = 1,
  // DTROCA = 1, DAMPT = 1
  GLOR.DTIMEI = 10.0f;
  GLOR.OUTINT = 900.0f;
  GLOR.DTMIN = 1.0f;
  GLOR.DTMAX = 60.0f;
  GLOR.DTPMAX = 1.0f;
  GLOR.DTROCA = 1.0f;
  GLOR.DAMPT = 1.0f;
  // CALL SOLCYC('SLCRNC', 0.01, 1.0E10, 5400.0, 30, ' ', 'NONE')
  {
    const double tconv = 0.01f, dtconv = 1.0E10f, period = 5400.0f;
    const int maxcyc = 30;
    SOLCYC("SLCRNC", tconv, dtconv, period, maxcyc, " ", "NONE");
  }
  // CALL HTR_RESET('BATTERY HEATER', 1), TIMEND = 5400, SLCRNC
  htr_reset("BATTERY HEATER", 1);
  GLOR.TIMEND = 5400.0f;
  SLCRNC();
  // CALL HTR_STATUS('BATTERY HEATER', 1, TMEAS, ISON, POWER, NSWTCH, TON,
  //                 DUTY), WRITE(6, ...)
  {
    double tmeas = 0.0, power = 0.0, ton = 0.0, duty = 0.0;
    int ison = 0, nswtch = 0;
    htr_status("BATTERY HEATER", 1, tmeas, ison, power, nswtch, ton, duty);
    std::printf(" BATTERY HEATER: %d switch(es) on, on for %.0f s, duty cycle %.3f\n", nswtch, ton, duty);
  }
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
  // CALL PRNDTB(' ', 'L, T, QI, QR, QS', 1)
  PRNDTB(" ", "L, T, QI, QR, QS", 1);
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
      3, 1, 0,  1,  0,  0, 0,   0,    0, 0,  // words 1-10
      2, 0, 49, 25, 16, 0, 92,  0,    0, 0,  // words 11-20
      0, 0, 0,  28, 2,  1, 133, 1000, 1, 0,  // words 21-30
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
