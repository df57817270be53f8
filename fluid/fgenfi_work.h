// The work vectors of the two-phase solution (FGENFI): those its pass
// kernels share (FgPass: the energy equation FCNGTK, the momentum
// linearisation FCMOMK, the pressure equation FGFIPS, the new flows and
// continuity FMCALC and the state update FGUPDT), the rest of the state at
// the start of a step (FgSaved), the thermal update's (FgThermal) and the
// values the step loop keeps for the whole run (FgLoop). The driver binds
// the vectors as views of its work space in the dynamic core (the masks and
// the cubes and fourth powers of the thermal update, and the saved hydraulic
// diameters, on the heap of the step loop); the kernels never keep them.
//
// Fluid-node vectors are indexed by fluid node (1..nf), link vectors by link
// (1..nl), amat by profile place (1..lprof), bvec by solver position, the
// loop vectors by loop (1..nlp).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "fluid/fluid_constants.h"
#include "fluid/fluid_network.h"
#include "fluid/input_checks.h"
#include "fluid/profile_solver.h"
#include "solution/clock.h"

// Values one kernel of a pass evaluated that a later one would evaluate
// again at the same arguments (nf each, on the heap of the step loop), so
// that the results stay bit for bit those of evaluating them again; a value
// counts only when its evaluation printed no message (properties/reuse.h).
struct FgReuse {
  // Saturation enthalpies of each node at pressure satp (bits compared),
  // fluid code satcode and PABS satpabs: satheld 1 hl, 2 hv, 3 both. The
  // state update leaves those of each node's new pressure for the energy
  // equation of the next pass, which adds those it evaluates itself.
  FlReals satp, sathl, sathv;
  FlInts satcode, satheld;
  double satpabs = 0.0;
  // Viscosity of each node at its state within one momentum linearisation;
  // not a number where none is held.
  FlReals visc;
  // Density XRHO(rhop, rhot, rhox) of each node with fluid code rhocode, as
  // the state update last found it (0 where it printed a message): the
  // Courant limit of an accepted step takes it for a node whose P, T and VQ
  // still have those bits.
  FlReals rhop, rhot, rhox, rhoval;
  FlInts rhocode;
  // Linearised density of each node within one kernel, found once for all
  // the rows or links that take it: the density constant of the pressure
  // assembly (FGFIPS), then the new density of the new flows (FMCALC).
  FlReals rholin;
};

// Whether a and b have the same bits: the test of a held value's arguments
// (FgReuse), under which +0 and -0 differ and a non-number can match.
inline bool fg_same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The connection lists of the fluid nodes as the kernels of a pass walk
// them (the energy equation with its phase figures, the pressure rows),
// read once from the fluid list for a run of the step loop
// (fg_read_lists): node i's entries are entries(start(i) .. start(i + 1) -
// 1) in list order, its links the first nlinks(i) of them. Every entry is
// kept, a thermal neighbour of status "X" too: the entries of a node pass
// those over as they meet them (fg_entries), as the walk of the list does,
// so that a status a user block changes counts at once.
struct FgLists {
  FlCInts start;   // nf + 1 words
  FlCInts nlinks;  // nf words
  plat::Vec1<const FlEntry> entries;
};

// The entries of fluid node i in lists up to sub-list last_kind (1: the
// links; 4: all), those of a thermal neighbour of status "X" passed over:
// the entries fl_entries gives, without walking the list.
class FgNodeEntries {
 public:
  class iterator {
   public:
    const FlEntry& operator*() const { return *p_; }
    const FlEntry* operator->() const { return p_; }
    iterator& operator++() {
      ++p_;
      skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return p_ == o.p_; }

   private:
    friend class FgNodeEntries;
    iterator(const FlEntry* p, const FlEntry* end, FlCLetters tstat) : p_(p), end_(end), tstat_(tstat) { skip(); }
    // Past the entries of thermal neighbours of status "X".
    void skip() {
      while (p_ != end_ && p_->kind >= 2 && p_->neighbour <= tstat_.size() && tstat_(p_->neighbour).c[0] == 'X')
        ++p_;
    }
    const FlEntry* p_;
    const FlEntry* end_;
    FlCLetters tstat_;
  };
  FgNodeEntries(const FlEntry* begin, const FlEntry* end, FlCLetters tstat) : b_(begin), e_(end), tstat_(tstat) {}
  iterator begin() const { return iterator(b_, e_, tstat_); }
  iterator end() const { return iterator(e_, e_, tstat_); }

 private:
  const FlEntry* b_;
  const FlEntry* e_;
  FlCLetters tstat_;
};

inline FgNodeEntries fg_entries(const FgLists& lists, const FlNetwork& net, int i, int last_kind = 4) {
  const FlEntry* const base = lists.entries.data() - 1;  // base[q] is entries(q)
  const int first = lists.start(i);
  const int end = last_kind == 1 ? first + lists.nlinks(i) : lists.start(i + 1);
  return FgNodeEntries(base + first, base + end, net.tstat);
}

// Entries of fluid node i read straight, none passed over: its links (no
// link is a thermal neighbour), or all its entries while no thermal node
// has status "X" (fg_no_x).
struct FgSpan {
  const FlEntry* b;
  const FlEntry* e;
  const FlEntry* begin() const { return b; }
  const FlEntry* end() const { return e; }
};
inline FgSpan fg_links(const FgLists& lists, int i) {
  const FlEntry* const base = lists.entries.data() - 1;
  const int first = lists.start(i);
  return FgSpan{base + first, base + first + lists.nlinks(i)};
}
inline FgSpan fg_all_entries(const FgLists& lists, int i) {
  const FlEntry* const base = lists.entries.data() - 1;
  return FgSpan{base + lists.start(i), base + lists.start(i + 1)};
}
// Whether no thermal node has status "X", so that fg_entries passes none
// over: a kernel asks once, for the statuses as it starts.
inline bool fg_no_x(FlCLetters tstat) {
  for (const plat::Text<1>& s : tstat)
    if (s.c[0] == 'X') return false;
  return true;
}

struct FgPass {
  // ---- Ordering of the node equations (solver position r holds node
  // perm(r); node k sits at pos(k)). Row r stores columns jl(r)..ir(r) with
  // the diagonal at id(r); column q is stored from row ju(q) down. Loop g
  // covers the positions loopend(g - 1) + 1 .. loopend(g) (from 1 for g = 1);
  // the last row of every loop starts at the loop's first column.
  FlInts perm, pos, ju, ir, id, jl, loopend;
  int nlp = 0;    // number of loops
  int lprof = 0;  // profile length
  FhsForm form = FhsForm::kUnknown;  // form of elimination of the profile (fhs_form)
  // ---- Link flags of the momentum linearisation: 1 normal, -1 resistance
  // too small (flow from continuity), 0 closed.
  FlInts lnkflg;

  // ---- Node states
  FlReals drdp, drdh;   // derivatives of density at constant enthalpy and pressure
  FlReals rhoold, rho;  // density at the start of the step, and of the iterate
  FlReals pold, pnew;   // pressure at the start of the step, new pressure
  FlReals hold, hnew;   // specific enthalpy at the start of the step, new one
  FlReals vrate;        // volume change rate over the step
  FlReals volold;       // volume at the start of the step (that of FgSaved)
  FlReals flaold;       // flow area at the start of the step
  FlReals fmold;        // mass source at the start of the step
  // ---- Link states and coefficients: m = lnkcp (p1 - p2) + lnkc1 rho1 +
  // lnkc2 rho2 + lnkc0 in the new pressures and densities of the ends.
  FlReals mold;
  FlReals lnkcp, lnkc1, lnkc2, lnkc0;
  // ---- Node equations and loop masses
  FlReals amat, bvec;
  FlReals loopmass;  // mass of each loop at the start of the step
  // Loop-mass flag: 1 when QTRSOL is "YES" (no inertia or density storage;
  // the last row of a loop without held pressure keeps the loop's mass).
  int loopflag = 0;
  // Values handed on between the kernels of a pass; none when null.
  FgReuse* reuse = nullptr;
  // The connection lists as read for the step loop; when null the kernels
  // walk the fluid list itself.
  const FgLists* lists = nullptr;
};

// The rest of the state at the start of a step: written when a step is
// accepted, read back when one is rejected.
struct FgSaved {
  FlReals tfold;    // fluid temperatures (nf)
  FlReals drdpold;  // drdp (nf)
  FlReals drdhold;  // drdh (nf)
  FlReals vqold;    // vapour qualities (nf)
  FlReals volold;   // volumes (nf)
  FlReals fdold;    // hydraulic diameters (nf), which the compliance scales with the volume
  FlReals hlold;    // link carried enthalpies (nl)
};

// Work of the thermal update. Per thermal node (nt): the temperatures at the
// start of the step, the net heat inflow at them, the conductance to fluid
// nodes, its heat-flow sum and the temperature at the previous thermal pass,
// and the cube and fourth power of the absolute temperature. The masks are 1
// for an active ("A") GF, GL and GR conductor, and for a thermal node of
// status "B" or "D".
struct FgThermal {
  FlReals tthold, qthold, gflprv, qflprv, tthprv;
  FlReals t3, t4;
  FlInts gfmask, glmask, grmask, nodemask;
};

// Values the step loop keeps for the whole run and hands to its kernels.
// The largest correction of a pass, by its ratio to its criterion: the
// fluid enthalpies as temperatures (FRLXCC against FRLXCA, at fluid node
// NFRLXC), the link flows (RELXMC against RELXMA, at link NRLXMC) and, with
// thermal nodes, their temperatures (RELXCC against RELXCA, at thermal node
// NRLXCC); none when no correction names a node or link.
struct FgMiss {
  const char* name = nullptr;
  const char* criterion_name = nullptr;
  double value = 0.0, criterion = 0.0;
  double ratio = 0.0;  // value / criterion (infinite against a criterion not above zero)
  int node = 0;        // global node number, or 0
  int link = 0;        // link number, or 0
};

struct FgLoop {
  int converged = 1;   // the step just iterated converged (written by FGFITR)
  int minstep = 0;     // the step being iterated is not longer than 1.000001 DTMIN
  int rejected = 0;    // a step was rejected and the step may not yet grow freely
  double relxh = 0.5;  // relaxation factor of the enthalpies
  double relxp = 0.5;  // relaxation factor of the pressures
  // The run held short (FFITST): the accepted steps in a row that the step
  // control held (after a rejection, before the step could grow freely
  // again; or at the minimum without converging), the time the first of
  // them started, the lengths of the last kFgStuckSteps of them (a ring by
  // the count) and their sum; and the tries that did not converge since
  // the first: the largest correction of the last one's last pass (its
  // name, value, criterion and node or link) and the least of those
  // corrections' ratios to their criteria; whether the run has said that it
  // goes on held short (once a call).
  int stuck = 0;
  double stuck_since = 0.0;
  std::array<double, kFgStuckSteps> stuck_steps{};
  double stuck_span = 0.0;
  FgMiss miss;
  double miss_least = 0.0;
  bool stuck_said = false;
  SolClock clock;  // output times (next the next one, nominal the reference) and event arrays
  // The links made active while the routine runs (fluid/input_checks.h),
  // checked before the kernels of a pass read them; none when null.
  FlRunChecks* checks = nullptr;
};
