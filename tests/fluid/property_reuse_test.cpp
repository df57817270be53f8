// What the kernels of an FGENFI pass hand on to each other in place of
// evaluating a property again (FgReuse, properties/reuse.h): the results
// and the listing stay those of the repeated evaluations, range warnings
// included.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fgenfi_pass.h"
#include "fluid/energy_equation.h"
#include "fluid/fgenfi.h"
#include "fluid/fluid_services.h"
#include "fluid/momentum.h"
#include "fluid/pressure_equation.h"
#include "fluid/state_update.h"
#include "fluid_fixture.h"
#include "fluid_golden.h"
#include "platform/process.h"
#include "properties/properties.h"
#include "two_phase_pipe.h"

namespace fluid_test {
namespace {

class ReuseRun : public FluidTest {
 public:
  void restart_listing() {
    fresh_listing();
    reset_message_counters();
  }
  std::string listing_text() { return listing(); }
};

// FNV-1a over the bits of the values and the bytes of the text.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void byte(unsigned char c) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  void add(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int b = 0; b < 8; ++b) byte(static_cast<unsigned char>(bits >> (8 * b)));
  }
  void add(const std::string& s) {
    for (char c : s) byte(static_cast<unsigned char>(c));
  }
};

// Runs FGENFI on the built model from a fresh listing, with the lines of
// its golden (fluid_golden.h): a line per call of VARIABLES2 and OUTPUTS,
// with `carried` one of every link's carried enthalpy and quality (LH, LX
// <link index>) after the run, and the listing's counts and digest last.
// Counts the boxes of the listing and the messages of the run (printed or
// held back as repeats).
FluidGolden fgenfi_golden(ReuseRun& t, const FlNetwork& net, bool carried, std::size_t& boxes, long long& messages) {
  t.restart_listing();
  FluidGolden golden;
  golden.record();
  try {
    FGENFI();
  } catch (const plat::ProcessExit&) {
    ADD_FAILURE() << "the run ended";
  }
  tna_test::model.reset();
  if (carried) {
    golden.lines.add("TIMEN", GLOR.TIMEN);
    for (int k = 1; k <= net.nl; ++k) {
      golden.lines.add("LH" + std::to_string(k), net.lh(k));
      golden.lines.add("LX" + std::to_string(k), net.lvq(k));
    }
    golden.lines.full("CARRIED");
  }
  const std::string l = t.listing_text();
  boxes = count_boxes(l);
  messages = seterx_count();
  golden.listing(l);
  return golden;
}

// A pumped water ring at 1 bar whose states pass the ends of the property
// tables: node 1 liquid below 0 C (the specific heat, viscosity and density
// tables warn in every evaluation there), node 2 two-phase, node 3
// superheated vapour, node 4 two-phase; heated at node 1, cooled at node 3;
// three steps of FGENFI. Returns the lines of its golden, and counts the
// boxes of the listing and the messages of the run.
FluidGolden ring_run(ReuseRun& t, FlNetwork& net, double pabs, std::size_t& boxes, long long& messages) {
  tna_test::FluidModel fm = heated_ring(true, 200.0, 5.0, 60.0);
  fm.build();
  net = fl_network();
  GLOR.PABS = pabs;
  const int code = net.fluid_code(1);
  const double p = 1.0e5 - pabs;
  two_phase(net, fm, 2, p, 0.3);
  two_phase(net, fm, 4, p, 0.1);
  const double ts = XTEMPS(p, code, 0);
  auto single = [&](int num, double temp, double x) {
    const int k = fm.findex(num);
    net.p(k) = p;
    net.tf(k) = temp;
    net.vq(k) = x;
    net.fe(k) = XENTH(p, temp, x, code, 0);
    net.frg(k) = x == 0.0 ? "LIQ" : "VAP";
  };
  single(1, -3.0, 0.0);
  single(3, ts + 20.0, 1.0);
  gar_massflowlinkpressuresources(1) = 50.0;
  GLOR.TIMEND = 3.0;
  GLOR.OUTINT = 3.0;
  return fgenfi_golden(t, net, false, boxes, messages);
}

TEST_F(ReuseRun, RingThroughTheRangeWarningsKeepsItsResultsAndListing) {
  // The messages are those of the solution before it held any value, which
  // printed each as a box: 1054 and 1067 of them, most of them warnings of
  // the specific heat below 0 C, one for each integral that reads there
  // (1514 when the integral of the specific heat warned at each of its
  // samples outside the table; the run with PABS 1.0E5 takes one pass
  // more). With repeats held back the
  // listing holds the first boxes of each message and the summary of the
  // rest, one count per routine, code and node; the goldens of that listing
  // and the states were taken when repeats came to be held back (as
  // digests, made goldens of every step since), and again when the integral
  // of the specific heat came to confirm its estimates and when it became
  // the exact integral of the table. With PABS 1.0E5 most
  // pressures do not pass unchanged through the absolute scale, and the
  // derived properties are evaluated as before.
  struct Row {
    double pabs;
    const char* golden;
    std::size_t boxes;
    long long messages;
  };
  const Row rows[] = {{0.0, "FgenfiRingThroughTheRangeWarnings", 15, 1054},
                      {1.0e5, "FgenfiRingThroughTheRangeWarningsAbsolute", 15, 1067}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pabs);
    gar_deallocate_all();
    SetUp();
    std::size_t boxes = 0;
    long long messages = 0;
    EXPECT_EQ(ring_run(*this, net, r.pabs, boxes, messages).check(r.golden), "");
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(messages, r.messages);
  }
}

// Two networks in one model, solved by FGENFI into their steady two-phase
// flow: water entering node 1 (status "R", quality 0.2) is parted at node 2,
// whose link to node 3 draws wet liquid (separation quality 0.02) and whose
// link to node 4 takes the rest (nodes 3 and 4 of status "J", an inactive
// link between them); node 2 is heated by a wall at 150 C through a GL and
// by one at 400 C through a GR, and joined by a GL to a thermal node of
// status "X"; and R11 entering node 11 ("R", quality 0.1) boils on in node
// 12, heated by its source, on its way to node 13 ("J"). The run's golden
// was taken (as a digest of the final state and the listing) with the
// solution before it read its connection lists once, took the phase figures
// only where a link may separate and read the saturation line at once, and
// again (a run under QTRSOL "NO", whose nodes' densities change) when its
// energy row took the mass and volume of the step's start.
void separating_model(tna_test::FluidModel& fm, FlNetwork& net) {
  for (int i : {1, 2, 3, 4, 11, 12, 13}) {
    tna_test::FluidNodeSpec& n = fm.fluid(i);
    n.fla = 0.01;
    n.fl = 0.01;
    n.vol = 1.0e-4;
    if (i > 10) n.fluid = "R11";
  }
  fm.node(1).status = 'R';
  fm.node(3).status = 'J';
  fm.node(4).status = 'J';
  fm.node(11).status = 'R';
  fm.node(13).status = 'J';
  fm.node(12).fq = 5.0;
  fm.link(1, 2, 0.01);
  fm.link(2, 3, 0.005);
  fm.link(2, 4, 0.005);
  fm.link(3, 4, 0.0, 'I');
  fm.link(11, 12, 0.01);
  fm.link(12, 13, 0.01);
  for (int k = 0; k < fm.nl(); ++k) fm.link_spec(k).gp = 1.0e-6;
  fm.link_spec(1).gp = 1.0e-8;
  fm.thermal(100, 'B', 150.0).thermal(101, 'X', 500.0).thermal(102, 'B', 400.0);
  fm.gl(100, 2, 0.2);
  fm.gl(101, 2, 50.0);
  fm.gr(102, 2, 1.0e-4);
  fm.build();
  net = fl_network();
  two_phase(net, fm, 1, 1.0e5 + 40.0, 0.2);
  for (int i = 2; i <= 4; ++i) two_phase(net, fm, i, 1.0e5, 0.2);
  two_phase(net, fm, 11, 2.0e5 + 40.0, 0.1);
  two_phase(net, fm, 12, 2.0e5 + 20.0, 0.1);
  two_phase(net, fm, 13, 2.0e5, 0.1);
  gar_massflowlinkphasesepflags(1, fm.link_index(1)) = 1;
  gar_massflowlinkphasesepvapquals(1, fm.link_index(1)) = 0.02;
}

FluidGolden separating_run(ReuseRun& t, FlNetwork& net, std::size_t& boxes) {
  tna_test::FluidModel fm;
  separating_model(fm, net);
  GLOC.QTRSOL = "NO";
  GLOR.TIMEND = 20.0;
  GLOR.OUTINT = 20.0;
  long long messages = 0;
  return fgenfi_golden(t, net, true, boxes, messages);
}

TEST_F(ReuseRun, SeparatingAndBoilingFlowsKeepTheirResultsAndListing) {
  // The golden moves with the R11 tables (taken again when they were
  // rebuilt to agree with their saturated enthalpies).
  std::size_t boxes = 0;
  EXPECT_EQ(separating_run(*this, net, boxes).check("FgenfiSeparatingAndBoilingFlows"), "");
  EXPECT_EQ(boxes, 0u);
  // The separator carries its wet liquid, and the R11 boils on.
  EXPECT_EQ(net.lvq(2), 0.02);
  EXPECT_GT(net.vq(6), net.vq(5));
  EXPECT_LT(net.vq(6), 1.0);
}

// The vectors of an FgReuse for nf nodes, nothing held.
struct ReuseStore {
  explicit ReuseStore(int nf)
      : p(static_cast<std::size_t>(nf)),
        hl(p.size()),
        hv(p.size()),
        visc(p.size()),
        rhop(p.size()),
        rhot(p.size()),
        rhox(p.size()),
        rhoval(p.size()),
        rholin(p.size()),
        code(p.size()),
        held(p.size()),
        rhocode(p.size()) {
    auto R = [](std::vector<double>& v) { return FlReals(v.data(), static_cast<std::int64_t>(v.size())); };
    auto I = [](std::vector<std::int32_t>& v) { return FlInts(v.data(), static_cast<std::int64_t>(v.size())); };
    r = FgReuse{R(p),    R(hl),   R(hv),   I(code),   I(held),    0.0,      R(visc),
                R(rhop), R(rhot), R(rhox), R(rhoval), I(rhocode), R(rholin)};
  }
  std::vector<double> p, hl, hv, visc, rhop, rhot, rhox, rhoval, rholin;
  std::vector<std::int32_t> code, held, rhocode;
  FgReuse r;
};

TEST_F(ReuseRun, PassOnItsReadListsIsThePassOnTheWalk) {
  // The energy rows, the phase figures and the pressure rows of a pass over
  // the connection lists read at the start equal those over a walk of the
  // fluid list, bit for bit, also after a user block has changed statuses
  // since: the wall at 150 C is now "X" (passed over), the one of status
  // "X" now "B" (counted), and the link into node 3 inactive.
  tna_test::FluidModel fm;
  separating_model(fm, net);
  PassStore store(net);
  FgPass& w = store.w;
  for (int i = 1; i <= net.nf; ++i) {
    w.rho(i) = w.rhoold(i) = XRHO(net.p(i), net.tf(i), net.vq(i), net.fluid_code(i), 0);
    w.drdp(i) = 1.0e-4 * i;
    w.drdh(i) = -1.0e-6 * i;
    w.pnew(i) = w.pold(i) = net.p(i);
    w.hnew(i) = w.hold(i) = net.fe(i) + 10.0 * i;
    w.flaold(i) = net.fla(i);
  }
  GLOR.DTIMEU = 1.0;
  GLOR.DAMPM = 0.5;
  GLOC.QTRSOL = "NO";
  std::vector<std::int32_t> start, links;
  std::vector<FlEntry> entries;
  FgLists lists;
  fg_read_lists(net, start, links, entries, lists);
  gar_thermalnodestatuses(fm.tindex(100)) = "X";
  gar_thermalnodestatuses(fm.tindex(101)) = "B";
  gar_massflowlinkstatuses(fm.link_index(1)) = "I";
  // One pass's rows over the lists given (or none), digested with the
  // phase figures of every node and the carried link states; with reuse,
  // the values a pass hands on held.
  ReuseStore held(net.nf);
  auto rows = [&](const FgLists* given, FgReuse* reuse = nullptr) {
    FgPass wl = w;
    wl.lists = given;
    wl.reuse = reuse;
    for (int k = 1; k <= net.nl; ++k) net.lh(k) = net.lvq(k) = 0.0;
    std::fill(w.amat.begin(), w.amat.end(), 0.0);
    Digest d;
    FCNGTK(net, wl);
    for (double v : w.amat) d.add(v);
    for (double v : w.bvec) d.add(v);
    for (int k = 1; k <= net.nl; ++k) d.add(net.lh(k)), d.add(net.lvq(k));
    std::fill(w.amat.begin(), w.amat.end(), 0.0);
    FCMOMK(net, wl);
    FGFIPS(net, wl);
    for (double v : w.amat) d.add(v);
    for (double v : w.bvec) d.add(v);
    for (int i = 1; i <= net.nf; ++i) {
      const FgPhases ph = PHSCHT(net, i, net.fe(i), 4.0e5, 2.6e6, 0.1, given);
      for (double v : {ph.la, ph.va, ph.ld, ph.vd}) d.add(v);
      d.add(static_cast<double>(ph.s + 2 * ph.lok + 4 * ph.vok));
    }
    return d.h;
  };
  const std::uint64_t walked = rows(nullptr);
  EXPECT_EQ(rows(&lists), walked);
  // The lists hold every entry; the wall now "X" is passed over as it is
  // met, so that the rows differ from those with the old statuses.
  gar_thermalnodestatuses(fm.tindex(100)) = "B";
  gar_thermalnodestatuses(fm.tindex(101)) = "X";
  EXPECT_NE(rows(&lists), walked);
  EXPECT_EQ(rows(&lists), rows(nullptr));
  EXPECT_EQ(rows(&lists, &held.r), rows(nullptr));
  // No thermal node "X": the lists read straight, every wall counted.
  gar_thermalnodestatuses(fm.tindex(101)) = "B";
  const std::uint64_t all_walls = rows(nullptr);
  EXPECT_NE(all_walls, walked);
  EXPECT_EQ(rows(&lists), all_walls);
  EXPECT_EQ(rows(&lists, &held.r), all_walls);
}

TEST_F(ReuseRun, EnergyEquationTakesTheSaturationEnthalpiesOfItsPressureOnly) {
  // Three two-phase water nodes; node 2 at 3.0E7 Pa, above the tables of the
  // saturation enthalpies, which warn there. The state update leaves the
  // saturation enthalpies of the new pressures; the energy equation of the
  // next pass takes those of its own pressures and prints what it printed
  // without them. An entry held for another pressure, another fluid or
  // another PABS is evaluated again; one held for the node's own is taken
  // as it is.
  tna_test::FluidModel fm = tna_test::chain(3);
  build(fm);
  const double ps[] = {2.0e5, 3.0e7, 5.0e5};
  for (int i = 1; i <= 3; ++i) two_phase(net, fm, i, ps[i - 1], 0.4);
  PassStore store(net);
  FgPass& w = store.w;
  for (int i = 1; i <= 3; ++i) {
    w.pnew(i) = w.pold(i) = net.p(i);
    w.hnew(i) = w.hold(i) = net.fe(i);
    w.flaold(i) = net.fla(i);
  }
  GLOR.DTIMEU = 1.0;
  GLOR.DAMPM = 0.5;
  ReuseStore held(net.nf);
  // One assembly with w's reuse: the listing, the equations and the link
  // states (bits), from a zeroed matrix.
  auto assemble = [&](FgReuse* reuse) {
    restart_listing();
    std::fill(w.amat.begin(), w.amat.end(), 0.0);
    FgPass wr = w;
    wr.reuse = reuse;
    FCNGTK(net, wr);
    Digest d;
    d.add(listing_text());
    for (double v : w.amat) d.add(v);
    for (double v : w.bvec) d.add(v);
    for (int k = 1; k <= net.nl; ++k) d.add(net.lh(k)), d.add(net.lvq(k));
    return d.h;
  };
  int converged = 0;
  FgPass wu = w;
  wu.reuse = &held.r;
  FGUPDT(net, wu, converged);
  const std::uint64_t plain = assemble(nullptr);
  EXPECT_EQ(assemble(&held.r), plain);
  EXPECT_EQ(held.held[0], 3);
  EXPECT_EQ(held.held[1], 0);  // warned: evaluated again each time
  EXPECT_EQ(held.held[2], 3);
  EXPECT_EQ(assemble(&held.r), plain);

  // Entries of another pressure (one bit off), fluid and PABS, each with
  // values no property gives: evaluated again. Node 2's warned, so that
  // nothing is held for it.
  const int code = net.fluid_code(1);
  auto poison = [&](int i) {
    const auto k = static_cast<std::size_t>(i - 1);
    held.hl[k] = held.hv[k] = -1.0;
    held.held[k] = i == 2 ? 0 : 3;
    held.code[k] = code;
    held.p[k] = net.p(i);
  };
  for (int i = 1; i <= 3; ++i) poison(i);
  held.p[0] = std::nextafter(net.p(1), 0.0);
  held.code[2] = code + 1;
  EXPECT_EQ(assemble(&held.r), plain);
  EXPECT_EQ(held.hl[0], XENTHS(net.p(1), net.tf(1), 0.0, code, 0));
  EXPECT_EQ(held.hv[2], XENTHS(net.p(3), net.tf(3), 1.0, code, 0));
  for (int i = 1; i <= 3; ++i) poison(i);
  held.r.satpabs = 1.0;
  EXPECT_EQ(assemble(&held.r), plain);
  EXPECT_EQ(held.r.satpabs, GLOR.PABS);
  EXPECT_EQ(held.hl[0], XENTHS(net.p(1), net.tf(1), 0.0, code, 0));
  // One held for the node's own pressure, fluid and PABS is taken (and
  // kept).
  for (int i = 1; i <= 3; ++i) poison(i);
  assemble(&held.r);
  EXPECT_EQ(held.hl[0], -1.0);
  EXPECT_EQ(held.hv[2], -1.0);
}

TEST_F(ReuseRun, CourantLimitTakesTheDensitiesOfItsStatesOnly) {
  // Four water nodes in a chain, flows through every link: node 1 liquid
  // below 0 C (its density warns), node 2 two-phase, node 3 liquid, node 4
  // vapour. The state update holds the densities of its states but node
  // 1's; the Courant limit takes those and prints what it printed without
  // them. A density held for other bits of P, T or VQ, or another fluid, is
  // evaluated again; one held for the node's own is taken as it is.
  tna_test::FluidModel fm = tna_test::chain(4);
  for (int k = 1; k <= 3; ++k) fm.link_spec(k - 1).flow = 0.01 * k;
  build(fm);
  const int code = net.fluid_code(1);
  two_phase(net, fm, 2, 2.0e5, 0.3);
  const double temps[] = {-3.0, 0.0, 60.0, 150.0}, xs[] = {0.0, 0.0, 0.0, 1.0};
  for (int i : {1, 3, 4}) {
    net.p(i) = 2.0e5 - 1000.0 * i;
    net.vq(i) = xs[i - 1];
    net.fe(i) = XENTH(net.p(i), temps[i - 1], xs[i - 1], code, 0);
  }
  PassStore store(net);
  FgPass& w = store.w;
  for (int i = 1; i <= 4; ++i) {
    w.pnew(i) = net.p(i);
    w.hnew(i) = net.fe(i);
    net.fl(i) = 0.5 * i;
    net.fla(i) = 1.0e-3;
  }
  GLOR.DAMPM = 0.5;
  ReuseStore held(net.nf);
  FgPass wu = w;
  wu.reuse = &held.r;
  int converged = 0;
  FGUPDT(net, wu, converged);
  EXPECT_EQ(held.rhocode, (std::vector<std::int32_t>{0, code, code, code}));
  auto limit = [&](const FgReuse* reuse) {
    restart_listing();
    const double dt = SFICOU(net, reuse);
    return std::pair{dt, listing_text()};
  };
  const auto plain = limit(nullptr);
  EXPECT_NE(plain.second.find("density"), std::string::npos);  // node 1's warning
  EXPECT_EQ(limit(&held.r), plain);

  // A held density no property gives (a negative one) is taken for its own
  // bits only.
  for (int i = 1; i <= 4; ++i) held.rhoval[static_cast<std::size_t>(i - 1)] = -1.0e6;
  held.rhop[2] = std::nextafter(net.p(3), 0.0);
  held.rhocode[3] = code + 1;
  const auto poisoned = limit(&held.r);
  EXPECT_EQ(poisoned.second, plain.second);
  // Only node 2 is taken: links 1 and 2 see -1.0E6 at one end, and the
  // limit with it.
  const double rho1 = XRHO(net.p(1), net.tf(1), net.vq(1), code, 0);
  const double rho3 = XRHO(net.p(3), net.tf(3), net.vq(3), code, 0);
  const double len = 0.5 * (net.fl(1) + net.fl(2)), area = 0.5 * (net.fla(1) + net.fla(2));
  const double t1 = len * (0.5 * (rho1 + -1.0e6)) * area / 0.01;
  const double t2 = (0.5 * (net.fl(2) + net.fl(3))) * (0.5 * (-1.0e6 + rho3)) * (0.5 * (net.fla(2) + net.fla(3))) / 0.02;
  EXPECT_EQ(poisoned.first, std::min(t1, t2));
  EXPECT_LT(poisoned.first, 0.0);
  // Node 2 one bit off in temperature, then in quality: evaluated again.
  held.rhot[1] = std::nextafter(net.tf(2), 1.0e3);
  EXPECT_EQ(limit(&held.r), plain);
  held.rhot[1] = net.tf(2);
  held.rhox[1] = std::nextafter(net.vq(2), 1.0);
  EXPECT_EQ(limit(&held.r), plain);
}

}  // namespace
}  // namespace fluid_test
