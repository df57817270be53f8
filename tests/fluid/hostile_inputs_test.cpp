// Impossible fluid-loop inputs are refused where they enter: by FINITS when
// it completes a node, and by each fluid-loop solution routine before its
// first step. One table: each row spoils one field of a valid model (a
// pumped water ring with a heated wall and a radiator, or a humid-air duct)
// and names the routine, the box it must end the run with, and its code.
// Every row ends the run with exit status 1 and its one fatal box; no value
// that was a number before the call is a non-number after it, and a
// solution routine refuses before it changes any model array.
//
// The phase warning of the single-phase routines is tested here too: a node
// given as vapour that cools below its saturation temperature is named once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fluid/fluid_services.h"
#include "fluid/input_checks.h"
#include "fluid_fixture.h"
#include "platform/process.h"
#include "properties/properties.h"
#include "thermal/cyclic.h"

namespace fluid_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Spoil = std::function<void(const FlNetwork&)>;

enum class Base { kRing, kHumid };

// The routines a row runs through.
enum Routines : unsigned {
  kFinits = 1,
  kFltnts = 2,
  kFltntf = 4,
  kFltmts = 8,
  kFgenfi = 16,
  kFlt = kFltnts | kFltntf | kFltmts,
  kAll = kFlt | kFgenfi,
};

struct Row {
  const char* field;  // what is spoiled
  unsigned routines;
  Base base;
  Spoil spoil;
  std::vector<std::string> box;     // fragments of the box, in any order
  int code;                         // 0: the routine's code for constants not finite
  const char* reference = nullptr;  // routine of the Reference row, when not the one run
};

struct Routine {
  const char* name;
  unsigned bit;
  void (*call)();
};
const Routine kRuns[] = {{"FLTNTS", kFltnts, FLTNTS},
                         {"FLTNTF", kFltntf, FLTNTF},
                         {"FLTMTS", kFltmts, FLTMTS},
                         {"FGENFI", kFgenfi, FGENFI}};

// Node k of the ring or duct: global node 2 + k (two thermal nodes first).
const std::string kNode2 = "Node 2 in main model";
const std::string kNode3 = "Node 3 in main model";

std::vector<Row> rows() {
  // clang-format off
  return {
      // ---- FINITS: the values the descriptor gives, geometry, sources.
      {"VQ 1.5 of P&VQ", kFinits, Base::kRing,
       [](const FlNetwork& n) { gar_fluidnodestatedescriptors(2) = "P&VQ"; n.vq(2) = 1.5; },
       {"Fluid node value out of range", "VQ = 1.50000", "must lie between 0 and 1", kNode2}, 22},
      {"VQ 2 of T&VQ", kFinits, Base::kRing,
       [](const FlNetwork& n) { gar_fluidnodestatedescriptors(2) = "T&VQ"; n.vq(2) = 2.0; },
       {"Fluid node value out of range", "VQ = 2.00000", kNode2}, 22},
      {"VQ -0.5 of VQ&P", kFinits, Base::kRing,
       [](const FlNetwork& n) { gar_fluidnodestatedescriptors(3) = "VQ&P"; n.vq(3) = -0.5; },
       {"Fluid node value out of range", "VQ = -.500000", kNode3}, 22},
      {"P + PABS below zero", kFinits, Base::kRing, [](const FlNetwork& n) { n.p(2) = -3.0e5; },
       {"Fluid node value out of range", "P = -300000.", "P + PABS must be above zero", kNode2}, 22},
      {"T + TABS below zero", kFinits, Base::kRing, [](const FlNetwork& n) { n.tf(3) = -300.0; },
       {"Fluid node value out of range", "T = -300.000", "T + TABS must be above zero", kNode3}, 22},
      {"T not a number", kFinits, Base::kRing, [](const FlNetwork& n) { n.tf(2) = kNaN; },
       {"Fluid node value is not a finite number", "Initialising the fluid state", "T = NaN", kNode2}, 21},
      {"P infinite", kFinits, Base::kRing, [](const FlNetwork& n) { n.p(3) = kInf; },
       {"Fluid node value is not a finite number", "P = Infinity", kNode3}, 21},
      {"FE of P&FE", kFinits, Base::kRing,
       [](const FlNetwork& n) { gar_fluidnodestatedescriptors(2) = "P&FE"; n.fe(2) = kNaN; },
       {"Fluid node value is not a finite number", "FE = NaN", kNode2}, 21},
      {"VQ of T&VQ", kFinits, Base::kRing,
       [](const FlNetwork& n) { gar_fluidnodestatedescriptors(2) = "T&VQ"; n.vq(2) = kNaN; },
       {"VQ = NaN", kNode2}, 21},
      {"FM", kFinits, Base::kRing, [](const FlNetwork& n) { n.fm(2) = kNaN; }, {"FM = NaN", kNode2}, 21},
      {"FQ", kFinits, Base::kRing, [](const FlNetwork&) { gar_fluidnodeheatsources(3) = -kInf; }, {"FQ = -Infinity", kNode3}, 21},
      {"FR of a source", kFinits, Base::kRing,
       [](const FlNetwork& n) { n.fm(2) = 0.01; n.fr(2) = kNaN; }, {"FR = NaN", kNode2}, 21},
      // Geometry is completed by FINITS as far as it goes (it may be called
      // again once statements set it) and refused by the routines that use
      // it, at their start: FLA from an FD of zero, or from an undefined FD,
      // is no flow area.
      {"FD zero, FLA from it", kAll, Base::kRing,
       [](const FlNetwork& n) { n.fd(2) = 0.0; n.fla(2) = tna_test::undefined_real(); FINITS(" ", -1); },
       {"Fluid node geometry impossible", "FLA = 0.00000", "must be above zero", kNode2}, 23},
      {"FD undefined, FLA from it", kAll, Base::kRing,
       [](const FlNetwork& n) {
         n.fd(2) = tna_test::undefined_real();
         n.fla(2) = tna_test::undefined_real();
         FINITS(" ", -1);
       },
       {"Fluid node geometry impossible", "FLA = 0.00000", kNode2}, 23},
      {"FD negative", kAll, Base::kRing, [](const FlNetwork& n) { n.fd(3) = -0.01; },
       {"Fluid node geometry impossible", "FD = -.100000E-01", "must not be negative", kNode3}, 23},
      {"FLA negative", kAll, Base::kRing, [](const FlNetwork& n) { n.fla(3) = -1.0e-4; },
       {"FLA = -.100000E-03", kNode3}, 23},
      {"FD not a number", kFinits, Base::kRing, [](const FlNetwork& n) { n.fd(2) = kNaN; },
       {"Fluid node value is not a finite number", "FD = NaN", kNode2}, 21},
      {"FL infinite", kFinits, Base::kRing, [](const FlNetwork& n) { n.fl(3) = kInf; }, {"FL = Infinity"}, 21},
      {"FLA not a number", kFinits, Base::kRing, [](const FlNetwork& n) { n.fla(2) = kNaN; }, {"FLA = NaN"}, 21},
      {"GP not a number", kFinits, Base::kRing,
       [](const FlNetwork&) { gar_massflowlinkfittinglosses(2) = kNaN; },
       {"Mass-flow link value impossible", "GP = NaN", "must be a finite number", "Link 2 in main model"}, 25},
      {"GP negative", kFinits, Base::kRing, [](const FlNetwork&) { gar_massflowlinkfittinglosses(3) = -1.0; },
       {"Mass-flow link value impossible", "GP = -1.00000", "a fitting loss must not be negative",
        "Link 3 in main model"}, 25},
      {"link to itself", kFinits, Base::kRing, [](const FlNetwork&) { gar_massflowlinkcondnodepairs(4) = 2; },
       {"Mass-flow link joins impossible nodes", "Both ends are node 2", "Link 2 in main model"}, 24},
      {"link to no node", kFinits, Base::kRing, [](const FlNetwork&) { gar_massflowlinkcondnodepairs(1) = 9; },
       {"Mass-flow link joins impossible nodes", "First end no fluid node (index 9 of 4)", "second end node 2",
        "Link 1 in main model"}, 24},
      {"unknown fluid", kFinits, Base::kRing, [](const FlNetwork&) { gar_fluidnodefluidtypes(3) = "WASSER"; },
       {"Unrecognised fluid type.", "Fluid specified: WASSER", kNode3}, 11, "XTEMPS"},
      {"PHI not a number", kFinits, Base::kHumid, [](const FlNetwork& n) { n.phi(2) = kNaN; },
       {"PHI = NaN", kNode2}, 21},
      {"PHI above 1", kFinits, Base::kHumid, [](const FlNetwork& n) { n.phi(2) = 1.5; },
       {"Fluid node value out of range", "PHI = 1.50000", "must lie between 0 and 1", kNode2}, 22},
      {"PHI negative", kFinits, Base::kHumid, [](const FlNetwork& n) { n.phi(3) = -0.1; },
       {"PHI = -.100000", kNode3}, 22},
      {"saturated air hotter than boiling", kFinits, Base::kHumid,
       [](const FlNetwork& n) { n.phi(2) = 1.0; n.tf(2) = 150.0; },
       {"Fluid node value out of range", "W = -", "PHI times the saturation pressure of water reaches P + PABS",
        kNode2}, 22},

      // ---- The solution routines, on the state FINITS completed.
      {"T not a number", kAll, Base::kRing, [](const FlNetwork& n) { n.tf(2) = kNaN; },
       {"Fluid node value is not a finite number", "T = NaN", kNode2}, 21},
      {"P infinite", kAll, Base::kRing, [](const FlNetwork& n) { n.p(3) = kInf; }, {"P = Infinity", kNode3}, 21},
      {"FE not a number", kAll, Base::kRing, [](const FlNetwork& n) { n.fe(2) = kNaN; }, {"FE = NaN", kNode2}, 21},
      {"VQ not a number", kAll, Base::kRing, [](const FlNetwork& n) { n.vq(2) = kNaN; }, {"VQ = NaN", kNode2}, 21},
      {"FM not a number", kAll, Base::kRing, [](const FlNetwork& n) { n.fm(2) = kNaN; }, {"FM = NaN"}, 21},
      {"FQ infinite", kAll, Base::kRing, [](const FlNetwork&) { gar_fluidnodeheatsources(3) = kInf; }, {"FQ = Infinity"}, 21},
      {"FR of a source", kAll, Base::kRing, [](const FlNetwork& n) { n.fm(3) = 0.01; n.fr(3) = kNaN; },
       {"FR = NaN", kNode3}, 21},
      {"VQ 1.5", kAll, Base::kRing, [](const FlNetwork& n) { n.vq(2) = 1.5; },
       {"Fluid node value out of range", "VQ = 1.50000", "must lie between 0 and 1", kNode2}, 22},
      {"P + PABS below zero", kAll, Base::kRing, [](const FlNetwork& n) { n.p(3) = -1.0e6; },
       {"P + PABS must be above zero", kNode3}, 22},
      {"T + TABS below zero", kAll, Base::kRing, [](const FlNetwork& n) { n.tf(2) = -274.0; },
       {"T + TABS must be above zero", kNode2}, 22},
      {"FLA zero", kAll, Base::kRing, [](const FlNetwork& n) { n.fla(2) = 0.0; },
       {"Fluid node geometry impossible", "FLA = 0.00000", kNode2}, 23},
      {"FLA undefined", kAll, Base::kRing, [](const FlNetwork& n) { n.fla(3) = tna_test::undefined_real(); },
       {"Fluid node geometry impossible", "FLA is not defined: FINITS has not completed the node", kNode3}, 23},
      {"FL negative", kAll, Base::kRing, [](const FlNetwork& n) { n.fl(2) = -0.5; }, {"FL = -.500000"}, 23},
      {"link to itself", kAll, Base::kRing, [](const FlNetwork&) { gar_massflowlinkcondnodepairs(3) = 3; },
       {"Mass-flow link joins impossible nodes", "Both ends are node 3", "Link 2 in main model"}, 24},
      {"link to no node", kAll, Base::kRing, [](const FlNetwork&) { gar_massflowlinkcondnodepairs(8) = 0; },
       {"Mass-flow link joins impossible nodes", "second end no fluid node (index 0 of 4)",
        "Link 4 in main model"}, 24},
      {"M not a number", kAll, Base::kRing, [](const FlNetwork& n) { n.m(3) = kNaN; },
       {"Mass-flow link value impossible", "M = NaN", "Link 3 in main model"}, 25},
      {"GP not a number", kAll, Base::kRing, [](const FlNetwork&) { gar_massflowlinkfittinglosses(1) = kNaN; },
       {"GP = NaN", "Link 1 in main model"}, 25},
      {"GP negative", kAll, Base::kRing, [](const FlNetwork&) { gar_massflowlinkfittinglosses(4) = -5.0; },
       {"a fitting loss must not be negative", "Link 4 in main model"}, 25},
      {"pump source", kAll, Base::kRing, [](const FlNetwork& n) { n.psrc(1) = kNaN; },
       {"Mass-flow link value impossible", "Pressure source = NaN", "Link 1 in main model"}, 25},
      {"GL to a fluid node", kAll, Base::kRing, [](const FlNetwork&) { gar_linearconds(1) = kNaN; },
       {"Conductor of a fluid node is not a finite number", "GL = NaN on the conductor to node 100", kNode2}, 26},
      {"GR to a fluid node", kAll, Base::kRing, [](const FlNetwork&) { gar_radiativeconds(1) = kInf; },
       {"Conductor of a fluid node is not a finite number", "GR = Infinity on the conductor to node 101",
        kNode3}, 26},
      {"C of the wall", kAll, Base::kRing, [](const FlNetwork&) { gar_thermalnodecapacitances(1) = kNaN; },
       {"Thermal node next to a fluid node is not a finite number", "C = NaN", "Node 100 in main model"}, 27},
      {"T of the radiator's sink", kAll, Base::kRing, [](const FlNetwork&) { gar_thermalnodetemps(2) = kNaN; },
       {"Thermal node next to a fluid node is not a finite number", "T = NaN", "Node 101 in main model"}, 27},
      {"DAMPM zero", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.DAMPM = 0.0; },
       {"Control constant DAMPM is not in (0, 1]", "DAMPM = 0.00000"}, 28},
      {"DAMPM above 1", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.DAMPM = 1.5; }, {"DAMPM = 1.50000"}, 28},
      {"DAMPM not a number", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.DAMPM = kNaN; }, {"DAMPM = NaN"}, 28},
      {"DAMPM undefined", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.DAMPM = tna_test::undefined_real(); },
       {"DAMPM = undefined"}, 28},
      {"DTIMEI and DTMIN zero", kFltnts | kFltmts | kFgenfi, Base::kRing,
       [](const FlNetwork&) { GLOR.DTIMEI = 0.0; GLOR.DTMIN = 0.0; },
       {"Control constant DTIMEI is not greater than zero", "With DTMIN not greater than zero either"}, 29},
      {"DTIMEI negative", kFltnts | kFltmts, Base::kRing,
       [](const FlNetwork&) { GLOR.DTIMEI = -1.0; GLOR.DTMIN = -1.0; },
       {"Control constant DTIMEI is not greater than zero"}, 29},
      {"DTMAX and DTMIN zero", kFltntf, Base::kRing, [](const FlNetwork&) { GLOR.DTMAX = 0.0; GLOR.DTMIN = 0.0; },
       {"Control constant DTMAX is not greater than zero"}, 29},
      // Constants that are not finite: the routine's refusal of non-finite
      // times (code 0: 10 for FLTNTS, 9 for FLTNTF and FGENFI, 12 for FLTMTS).
      // A constant the routine reads but does not require says so.
      {"GRAVZ not a number", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.GRAVZ = kNaN; },
       {"Control constant GRAVZ is not a finite number", "GRAVZ = NaN"}, 0},
      {"GRAVZ not a number", kFgenfi, Base::kRing, [](const FlNetwork&) { GLOR.GRAVZ = kNaN; },
       {"FGENFI: Control constant gravz is not a finite number"}, 0},
      {"DAMPT infinite", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.DAMPT = kInf; },
       {"Control constant DAMPT is not a finite number", "DAMPT = Infinity"}, 0},
      {"RELXCA not a number", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.RELXCA = kNaN; },
       {"Control constant RELXCA not specified"}, 0},
      {"PABS not a number", kFgenfi, Base::kRing, [](const FlNetwork&) { GLOR.PABS = kNaN; },
       {"Control constant pabs is not a finite number"}, 0},
      {"DTPMAX not a number", kFlt, Base::kRing, [](const FlNetwork&) { GLOR.DTPMAX = kNaN; },
       {"Control constant DTPMAX is not a finite number"}, 0},
      {"RLCOUR not a number", kFltntf, Base::kRing, [](const FlNetwork&) { GLOR.RLCOUR = kNaN; },
       {"FLTNTF: Control constant RLCOUR is not a finite number"}, 0},
      {"PHI not a number", kFlt, Base::kHumid, [](const FlNetwork& n) { n.phi(2) = kNaN; },
       {"Fluid node value is not a finite number", "PHI = NaN", kNode2}, 21},
      {"PHI negative", kFlt, Base::kHumid, [](const FlNetwork& n) { n.phi(3) = -0.5; },
       {"Fluid node value out of range", "PHI = -.500000", "must not be negative", kNode3}, 22},
      {"W negative", kFlt, Base::kHumid, [](const FlNetwork& n) { n.w(2) = -0.01; },
       {"Fluid node value out of range", "W = -.100000E-01", kNode2}, 22},
      {"W not a number", kFlt, Base::kHumid, [](const FlNetwork& n) { n.w(3) = kNaN; }, {"W = NaN", kNode3}, 21},
  };
  // clang-format on
}

// The code of a routine's refusal of a constant that is not finite.
int finite_code(unsigned routine) {
  switch (routine) {
    case kFltnts: return 10;
    case kFltmts: return 12;
    default: return 9;
  }
}

// Every real of the fluid nodes, links and thermal nodes.
std::vector<double> reals(const FlNetwork& n) {
  std::vector<double> out;
  for (FlReals v : {n.tf,  n.p, n.fe,   n.vq, n.fd,    n.fl,   n.fla,   n.vol, n.fm, n.fr, n.fh, n.fw,
                    n.phi, n.w, n.sink, n.m,  n.lcond, n.psrc, n.psrcd, n.lvq, n.lh, n.t,  n.qr})
    for (int i = 1; i <= v.size(); ++i) out.push_back(v(i));
  for (FlCReals v : {n.fq, n.gp, n.cap, n.gl, n.gr, n.gf})
    for (int i = 1; i <= v.size(); ++i) out.push_back(v(i));
  return out;
}

std::size_t non_numbers(const std::vector<double>& v) {
  std::size_t n = 0;
  for (double x : v) n += std::isfinite(x) ? 0 : 1;
  return n;
}

class HostileInputs : public FluidTest {
 protected:
  // The ring below without its boundary node, to be completed and built
  // by the caller: the water ring of four nodes and its wall, node 100,
  // joined to fluid node 2 by a GL of 5 W/K.
  static tna_test::FluidModel walled_ring() {
    tna_test::FluidModel fm = tna_test::ring(4, true);
    fm.thermal(100, 'D', 30.0, 500.0);
    fm.gl(100, 2, 5.0);
    for (int h = 0; h < 4; ++h) fm.link_spec(h).gp = 1.0e20;
    return fm;
  }
  // A water ring of four nodes (node 1 "J", its pressure held), pumped by
  // 2000 Pa on link 1; thermal node 100 (a wall, 500 J/K, heated by 50 W) by
  // a GL of 5 W/K to fluid node 2, and thermal node 101 (a boundary at 0 C)
  // by a GR of 0.01 m2 to fluid node 3.
  void ring() {
    tna_test::FluidModel fm = walled_ring();
    fm.thermal(101, 'B', 0.0);
    fm.gr(101, 3, 0.01);
    build(fm);
    gar_thermalnodeheatsourcesinternal(1) = 50.0;
    gar_massflowlinkpressuresources(1) = 2000.0;
  }
  // humid_duct(4) of the shapes.
  void humid() {
    tna_test::FluidModel fm = tna_test::humid_duct(4);
    build(fm);
  }
  // Controls for one step of every routine.
  static void controls() {
    tna_test::fluid_controls();
    GLOR.TIMEND = 1.0;
    GLOR.OUTINT = 1.0;
    GLOR.DTIMEI = 1.0;
    GLOR.DTMAX = 1.0;
    GLOR.RLCOUR = 1.0;
    GLOR.DTCOUR = 1.0e38;
    GLOR.DAMPM = 0.5;
  }
  void start(Base base) {
    gar_deallocate_all();
    fresh_listing();
    if (base == Base::kRing) ring();
    else humid();
    controls();
  }
};

TEST_F(HostileInputs, ValidBasesRunOneStepOfEveryRoutineWithoutABox) {
  for (Base base : {Base::kRing, Base::kHumid}) {
    for (const Routine& r : kRuns) {
      if (base == Base::kHumid && r.bit == kFgenfi) continue;
      SCOPED_TRACE(r.name);
      start(base);
      FINITS(" ", -1);
      r.call();
      EXPECT_EQ(GLOR.TIMEO, 1.0);
      EXPECT_EQ(listing().find("@@@@"), std::string::npos) << listing();
      EXPECT_EQ(non_numbers(reals(net)), 0u);
    }
  }
}

TEST_F(HostileInputs, EachIsRefusedWhereItEntersWithItsBox) {
  for (const Row& row : rows()) {
    for (const Routine& r : kRuns) {
      const bool finits = row.routines == kFinits;
      if (!finits && (row.routines & r.bit) == 0) continue;
      if (finits && r.bit != kFltnts) continue;  // once
      const std::string routine = finits ? "FINITS" : r.name;
      SCOPED_TRACE(routine + ": " + row.field);
      start(row.base);
      if (!finits) FINITS(" ", -1);
      ASSERT_EQ(listing().find("@@@@"), std::string::npos) << listing();
      row.spoil(net);
      const std::vector<double> before = reals(net);
      int status = -1;
      try {
        if (finits) FINITS(" ", -1);
        else r.call();
      } catch (const plat::ProcessExit& e) {
        status = e.status;
      }
      EXPECT_EQ(status, 1);
      const std::string out = listing();
      EXPECT_EQ(count_boxes(out), 1u) << out;
      EXPECT_NE(out.find("@@@@  FATAL ERROR"), std::string::npos) << out;
      for (const std::string& part : row.box) EXPECT_TRUE(has_message(out, part)) << part << "\n" << out;
      const int code = row.code != 0 ? row.code : finite_code(r.bit);
      EXPECT_TRUE(has_reference(out, row.reference != nullptr ? row.reference : routine, code)) << out;
      const std::vector<double> after = reals(net);
      EXPECT_EQ(non_numbers(after), non_numbers(before));
      // A solution routine refuses before it changes any model array.
      if (!finits) {
        EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(double)), 0);
      }
    }
  }
}

// A fluid node whose state FINITS never completed keeps the undefined
// values the model database gave it (here VQ, FE and VOL of "P&T" nodes;
// their flow areas given). The INITIAL frame completes the main model's
// own fluid nodes only: a loop in a submodel whose INITIAL statements do
// not call FINITS for it is such a loop, and so is a main-model node whose
// descriptor FINITS does not recognise. Every fluid-loop routine, directly
// and repeated by SOLCYC, refuses the first such node before it solves
// anything, naming the value, the node and the call of FINITS that
// completes it; with that call the model runs. (Before: every routine ran
// on and ended at its first step with "Mass-flow link resistance is not a
// number ... Dn = NaN".)
TEST_F(HostileInputs, NodeWhoseStateFinitsNeverCompletedIsRefused) {
  struct Case {
    const char* what;
    bool in_submodel;
    std::vector<std::string> box;  // fragments of the box
    const char* remedy;            // what makes the model run
  };
  const Case cases[] = {
      {"loop of a submodel",
       true,
       {"Fluid node state not initialised", "VQ is not defined: FINITS has not completed the node's state",
        "Call FINITS(\" \", -2) for its model in the INITIAL statements",
        "the INITIAL frame completes the main model's own fluid nodes only", "Node 1 in model LOOP"},
       "FINITS(\" \", -2) in INITIAL"},
      {"main-model node of an unrecognised descriptor",
       false,
       {"Fluid node state not initialised", "VQ is not defined: its state descriptor FST = 'P T '",
        "is none of P&T, P&FE, P&VQ and T&VQ (or their reversed forms), so FINITS completes nothing of the "
        "node's state",
        "Give FST the pair of values the node has, or set T, P, VQ and FE in the INITIAL statements",
        "Node 3 in main model"},
       "FST of node 3 corrected"},
  };
  // The loop: four water nodes (node 1 "J"), pumped by 2000 Pa on link 1,
  // and the wall, thermal node 100 of the main model, joined to fluid node
  // 2 by a GL of 5 W/K; then the INITIAL frame's FINITS, and the remedy
  // unless `spoiled`.
  auto build_loop = [&](const Case& c, bool spoiled) {
    gar_deallocate_all();
    fresh_listing();
    tna_test::FluidModel fm;
    fm.thermal(100, 'D', 30.0, 500.0);
    const int model = c.in_submodel ? fm.submodel("LOOP") : 1;
    for (int i = 1; i <= 4; ++i) {
      tna_test::FluidNodeSpec& n = fm.fluid(i, model);
      n.fla = 7.5e-5;
      n.vq = n.fe = n.vol = tna_test::undefined_real();
    }
    fm.node(1).status = 'J';
    if (!c.in_submodel && spoiled) fm.node(3).fst = "P T";
    for (int i = 1; i <= 4; ++i) fm.link_spec(fm.link(i, i % 4 + 1, 0.01)).gp = 1.0e20;
    fm.gl(100, 2, 5.0);
    build(fm);
    gar_massflowlinkpressuresources(1) = 2000.0;
    controls();
    FINITS(" ", -1);  // the INITIAL frame
    if (c.in_submodel && !spoiled) FINITS(" ", -2);
  };
  struct Run {
    std::string name;
    const char* routine;  // of the box
    bool cyclic;          // SOLCYC, which puts TIMEO back at its end
    std::function<void()> call;
  };
  std::vector<Run> runs;
  for (const Routine& r : kRuns) {
    runs.push_back({r.name, r.name, false, r.call});
    runs.push_back({std::string("SOLCYC with ") + r.name, r.name, true, [name = r.name] {
                      const double tconv = 1.0e-6, dtconv = 1.0e10, period = 1.0;
                      const int maxcyc = 1;
                      SOLCYC(name, tconv, dtconv, period, maxcyc, " ", "NONE");
                    }});
  }
  for (const Case& c : cases) {
    for (const Run& r : runs) {
      SCOPED_TRACE(r.name + ": " + c.what);
      build_loop(c, true);
      const std::size_t earlier = listing().size();  // FINITS's own box of a descriptor it does not know
      const std::vector<double> before = reals(net);
      int status = -1;
      try {
        r.call();
      } catch (const plat::ProcessExit& e) {
        status = e.status;
      }
      EXPECT_EQ(status, 1);
      const std::string out = listing().substr(earlier);
      EXPECT_EQ(count_boxes(out), 1u) << out;
      EXPECT_NE(out.find("@@@@  FATAL ERROR"), std::string::npos) << out;
      for (const std::string& part : c.box) EXPECT_TRUE(has_message(out, part)) << part << "\n" << out;
      // A descriptor that no call of FINITS can complete is not sent there.
      if (!c.in_submodel) {
        EXPECT_FALSE(has_message(out, "FINITS(")) << out;
      }
      EXPECT_TRUE(has_reference(out, r.routine, kFlCheckUninitialised)) << out;
      // The routine refuses before it changes any model array (SOLCYC has
      // set up its cycle by then).
      const std::vector<double> after = reals(net);
      if (!r.cyclic) {
        EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(double)), 0);
      }

      SCOPED_TRACE(c.remedy);
      build_loop(c, false);
      r.call();
      EXPECT_EQ(GLOR.TIMEO, r.cyclic ? 0.0 : 1.0);
      EXPECT_EQ(listing().find("FATAL"), std::string::npos);
      EXPECT_EQ(non_numbers(reals(net)), 0u);
    }
  }
}

TEST_F(HostileInputs, VapourThatCoolsBelowSaturationIsNamedOnce) {
  // Node 2 of the ring starts at 150 C, vapour at 2 bar (saturation at
  // 120.2 C), among liquid at 20 C: the liquid coming in cools it far below
  // its saturation temperature within the run. The single-phase routines go
  // on with its vapour properties, and say so once for that node.
  for (const Routine& r : kRuns) {
    if (r.bit == kFgenfi) continue;
    SCOPED_TRACE(r.name);
    start(Base::kRing);
    net.tf(2) = 150.0;
    FINITS(" ", -1);
    ASSERT_EQ(net.vq(2), 1.0);
    GLOR.TIMEND = 60.0;
    GLOR.OUTINT = 60.0;
    r.call();
    EXPECT_EQ(GLOR.TIMEO, 60.0);
    EXPECT_LT(net.tf(2), 100.0);
    EXPECT_EQ(net.vq(2), 1.0);  // the quality is kept
    // One phase warning; the property functions' range warnings of the
    // vapour below its range come besides it (per call, as they are made).
    const std::string out = listing();
    const std::string reference = std::string("(") + r.name + ",  30)";
    EXPECT_EQ(out.find(reference), out.rfind(reference)) << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos);
    for (const char* part :
         {"Fluid node leaves the phase of its quality", "the single-phase solution cannot follow a change of phase",
          "VQ = 1.00000", "is liquid", "Node 2 in main model"})
      EXPECT_TRUE(has_message(out, part)) << part << "\n" << out;
    EXPECT_TRUE(has_reference(out, r.name, 30)) << out;
    EXPECT_EQ(non_numbers(reals(net)), 0u);
  }
}

TEST_F(HostileInputs, SaturatedVapourAtItsSaturationTemperatureStaysVapour) {
  // "P&VQ" with VQ 1 puts the node exactly at its saturation temperature,
  // which the quality test counts as liquid: no warning for it while it
  // stays there (an adiabatic ring of saturated vapour, no flow).
  for (const Routine& r : kRuns) {
    if (r.bit == kFgenfi) continue;
    SCOPED_TRACE(r.name);
    gar_deallocate_all();
    fresh_listing();
    tna_test::FluidModel fm = tna_test::ring(3, true);
    for (int i = 1; i <= 3; ++i) {
      fm.node(i).fst = "P&VQ";
      fm.node(i).vq = 1.0;
    }
    for (int h = 0; h < 3; ++h) fm.link_spec(h).flow = 0.0;
    build(fm);
    controls();
    FINITS(" ", -1);
    r.call();
    EXPECT_EQ(GLOR.TIMEO, 1.0);
    EXPECT_EQ(listing().find("@@@@"), std::string::npos) << listing();
  }
}

// Values a node or link never uses, and undefined values, are no reason to
// refuse a model: each row runs its routines on a model that holds them and
// on its twin without them, and the two end with the same bits. (A spare
// node's undefined volume was refused as a state FINITS never completed.)
TEST_F(HostileInputs, UnusedAndUndefinedValuesRunAsTheirTwins) {
  struct Twin {
    const char* what;
    unsigned routines;
    void (*add)(tna_test::FluidModel&, bool odd);  // before build
    void (*after)(const FlNetwork&, bool odd);     // after FINITS
  };
  // The inactive link of the rows that add one.
  static auto inactive = [](const FlNetwork& n) {
    int l = n.nl;
    while (l > 1 && n.link_active(l)) --l;
    return l;
  };
  // A held node (5) joined by a GL only: no link moves fluid through it and
  // its enthalpy is held, so its flow area and volume are of no use (but
  // to FGENFI's pressure row of a "K" node, and to FLTNTF's first step,
  // below).
  static auto held = [](tna_test::FluidModel& fm, char status, bool odd) {
    tna_test::FluidNodeSpec& r = fm.fluid(5);
    r.status = status;
    r.t = 40.0;
    if (odd) r.fd = 0.0;
    fm.gl(100, 5, 2.0);
  };
  static auto spare_volume = [](const FlNetwork& n, bool odd) {
    if (odd) n.vol(5) = tna_test::undefined_real();
  };
  // clang-format off
  const Twin twins[] = {
      {"held R node of FD 0 joined by a GL only", kFltnts | kFltmts | kFgenfi,
       [](tna_test::FluidModel& fm, bool odd) { held(fm, 'R', odd); }, nullptr},
      {"held K node of FD 0 joined by a GL only", kFltnts | kFltmts,
       [](tna_test::FluidModel& fm, bool odd) { held(fm, 'K', odd); }, nullptr},
      // A spare node whose state the user's statements set, its volume
      // left undefined (FINITS never completed it): a "K" node, which holds
      // its enthalpy, and an "H" node, which stores nothing. (Not in FGENFI:
      // its pressure row of a "K" node holds the volume, and so does the
      // row that keeps the mass of a part no held pressure holds, under
      // QTRSOL "YES" that of a lone "H" node.)
      {"K node of VOL undefined joined by a GL only", kFlt,
       [](tna_test::FluidModel& fm, bool) { held(fm, 'K', false); }, spare_volume},
      {"H node of VOL undefined joined by a GL only", kFlt,
       [](tna_test::FluidModel& fm, bool) { held(fm, 'H', false); }, spare_volume},
      // An inactive link across the ring: every kernel skips it.
      {"inactive link of GP -1", kAll,
       [](tna_test::FluidModel& fm, bool) { fm.link(1, 3, 0.0, 'I'); },
       [](const FlNetwork& n, bool odd) { gar_massflowlinkfittinglosses(inactive(n)) = odd ? -1.0 : 1.0e20; }},
      {"inactive link of GP not a number", kAll,
       [](tna_test::FluidModel& fm, bool) { fm.link(1, 3, 0.0, 'I'); },
       [](const FlNetwork& n, bool odd) { gar_massflowlinkfittinglosses(inactive(n)) = odd ? kNaN : 1.0e20; }},
      {"inactive link of M not a number", kAll,
       [](tna_test::FluidModel& fm, bool) { fm.link(1, 3, 0.0, 'I'); },
       [](const FlNetwork& n, bool odd) { n.m(inactive(n)) = odd ? kNaN : 0.0; }},
      // The clock's times: undefined with the marker in both words, as with
      // 0 in the second (a tiny number: no lower bound on the steps). (An
      // undefined DTMAX, in either form, is refused: frame_contract_test.)
      {"DTMIN undefined, both words the marker", kAll, nullptr,
       [](const FlNetwork&, bool odd) {
         const std::int32_t words[2] = {2147483647, odd ? 2147483647 : 0};
         std::memcpy(&GLOR.DTMIN, words, sizeof words);
       }},
  };
  // clang-format on
  for (const Twin& t : twins) {
    for (const Routine& r : kRuns) {
      if ((t.routines & r.bit) == 0) continue;
      SCOPED_TRACE(std::string(r.name) + ": " + t.what);
      std::vector<std::vector<double>> ends;
      for (const bool odd : {false, true}) {
        gar_deallocate_all();
        fresh_listing();
        tna_test::FluidModel fm = walled_ring();
        if (t.add) t.add(fm, odd);
        build(fm);
        gar_thermalnodeheatsourcesinternal(1) = 50.0;
        gar_massflowlinkpressuresources(1) = 2000.0;
        controls();
        FINITS(" ", -1);
        if (t.after) t.after(net, odd);
        try {
          r.call();
        } catch (const plat::ProcessExit& e) {
          ADD_FAILURE() << "exit " << e.status << "\n" << listing();
        }
        EXPECT_EQ(GLOR.TIMEO, 1.0);
        EXPECT_EQ(listing().find("@@@@"), std::string::npos) << listing();
        // The states and the flows of the active links.
        std::vector<double> v;
        for (FlReals a : {net.tf, net.p, net.fe, net.t}) v.insert(v.end(), a.begin(), a.end());
        for (int l = 1; l <= net.nl; ++l)
          if (net.link_active(l)) v.push_back(net.m(l));
        ends.push_back(v);
      }
      EXPECT_EQ(std::memcmp(ends[0].data(), ends[1].data(), ends[0].size() * sizeof(double)), 0);
    }
  }
}

// FLTNTF's stability figure takes a held node of no volume as one of no
// capacity: C/sum-G is 0 there, and the first step is DTMIN instead of
// DTMAX. The model runs; it is not refused.
TEST_F(HostileInputs, FltntfStartsAtDtminBesideAHeldNodeOfNoVolume) {
  for (const char status : {'R', 'K'}) {
    std::vector<double> steps;
    for (const bool volume : {true, false}) {
      SCOPED_TRACE(std::string(1, status) + (volume ? " with a volume" : " of no volume"));
      gar_deallocate_all();
      fresh_listing();
      tna_test::FluidModel fm = walled_ring();
      tna_test::FluidNodeSpec& r = fm.fluid(5);
      r.status = status;
      if (!volume) r.fd = 0.0;
      fm.gl(100, 5, 2.0);
      build(fm);
      controls();
      GLOR.DTMIN = 0.25;
      FINITS(" ", -1);
      double first = 0.0;
      tna_test::model.variables2 = [&] {
        if (first == 0.0) first = GLOR.TIMEN;
      };
      FLTNTF();
      tna_test::model.variables2 = nullptr;
      EXPECT_EQ(GLOR.TIMEO, 1.0);
      EXPECT_EQ(listing().find("FATAL"), std::string::npos) << listing();
      EXPECT_EQ(non_numbers(reals(net)), 0u);
      steps.push_back(first);
    }
    EXPECT_EQ(steps[0], 1.0);   // DTMAX: the ring's nodes hold far more heat
    EXPECT_EQ(steps[1], 0.25);  // DTMIN
  }
}

// An undefined control constant that a routine reads but does not require
// is taken as it stands, whatever its second word holds: a DTPMAX with the
// marker in both words is a non-number, which limits no step (as a DTPMAX
// of 1E10), one with 0 in its second word a tiny number, which cuts every
// step to DTMIN (as a DTPMAX of 1E-300), with the warning that counts them.
TEST_F(HostileInputs, UndefinedDtpmaxIsTakenAsItStands) {
  auto words = [](std::int32_t second) {
    const std::int32_t w[2] = {2147483647, second};
    double v = 0.0;
    std::memcpy(&v, w, sizeof v);
    return v;
  };
  struct Case {
    const char* what;
    double undefined, twin;
  };
  const Case cases[] = {{"marker in both words", words(2147483647), 1.0e10}, {"marker and 0", words(0), 1.0e-300}};
  for (const Routine& r : kRuns) {
    if (r.bit == kFgenfi) continue;  // it reads no DTPMAX
    std::vector<int> steps_of_case;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + ": " + c.what);
      std::vector<std::vector<double>> ends;
      std::vector<std::string> warnings;
      std::vector<int> steps;
      for (const double dtpmax : {c.undefined, c.twin}) {
        start(Base::kRing);
        GLOR.TIMEND = 20.0;
        GLOR.OUTINT = 20.0;
        GLOR.DTIMEI = 5.0;
        GLOR.DTMAX = 5.0;
        GLOR.DTMIN = 1.0;
        GLOR.DTPMAX = dtpmax;
        FINITS(" ", -1);
        int n = 0;
        tna_test::model.variables2 = [&] { ++n; };
        r.call();
        tna_test::model.variables2 = nullptr;
        EXPECT_EQ(GLOR.TIMEO, 20.0);
        steps.push_back(n);
        const std::string out = listing();
        EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
        warnings.push_back(out.substr(std::min(out.find("DTPMAX exceeded"), out.size())));
        std::vector<double> v;
        for (FlReals a : {net.tf, net.p, net.fe, net.m, net.t}) v.insert(v.end(), a.begin(), a.end());
        ends.push_back(v);
      }
      EXPECT_EQ(std::memcmp(ends[0].data(), ends[1].data(), ends[0].size() * sizeof(double)), 0);
      EXPECT_EQ(steps[0], steps[1]);
      EXPECT_EQ(warnings[0], warnings[1]);
      steps_of_case.push_back(steps[0]);
    }
    EXPECT_LT(steps_of_case[0], 20) << r.name;  // no step cut
    EXPECT_EQ(steps_of_case[1], 20) << r.name;  // every step at DTMIN
  }
}

}  // namespace
}  // namespace fluid_test
