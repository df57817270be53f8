// The two-phase fluid-loop solution FGENFI (declared with the other
// fluid-loop routines in fluid/fluid_services.h): its frame (ordering of the
// node equations, initial states), its step loop and step control, and the
// coupled iteration of one step. The kernels of a pass are in
// energy_equation.h, momentum.h, pressure_equation.h, continuity.h,
// state_update.h and thermal_update.h.
//
// Work space of FGENFI, from the dynamic core, in this order. Integer: the
// event list (E words), then perm, pos, ju, ir, id, jl, loopend (nf each) and
// lnkflg (nl). Real: drdp, drdh, rhoold, rho, mold (nl), pold, pnew, hold,
// hnew, flaold, fmold, amat (lprof), bvec, loopmass (nlp), hlold (nl), tfold,
// drdpold, drdhold, vqold, lnkcp, lnkc2, lnkc1, lnkc0 (nl each), volold,
// vrate, tthold, qthold, gflprv, qflprv, tthprv (nt each); nf words where no
// count is given. Sizes: E + 7 nf + nl integers, 17 nf + 6 nl + nlp + lprof +
// 5 nt reals. The step loop adds, on the heap, the conductor and node masks,
// t3 and t4 (nt), the saved hydraulic diameters (nf) and the values the
// kernels of a pass hand on (FgReuse, nf each).
#pragma once

#include <cstdint>
#include <vector>

#include "fluid/fgenfi_work.h"
#include "fluid/fluid_network.h"

// Breadth-first ordering of the fluid nodes along their links (sub-list 1 of
// the fluid list, every link whatever its status), loop by loop, starting at
// fluid node 1; each new loop starts at the lowest-numbered node not yet
// placed. Fills perm, pos, ju (the position from which a node was reached;
// its own for the first node of a loop), ir, id, jl and loopend of w, and
// w.nlp, w.lprof and w.form (the form of elimination of the profile). Row r of the profile holds columns jl(r)..ir(r), the
// diagonal at id(r); the last row of every loop starts at the loop's first
// column. A profile that would pass 2,147,483,647 elements holds that value
// from there on, so that the real work space is reported short. nf >= 1. The
// walk and the scan carry the pass guard ("FPNTER").
void FPNTER(const FlNetwork& net, FgPass& w);

// Reads the fluid list of every fluid node (every entry, thermal
// neighbours of status "X" included) into start, nlinks and entries and
// binds lists to them (FgLists). The walk of each node carries the pass
// guards of the kernels that walked it in each pass: "PHSCHK" over its
// links, "FCNGTK" over the rest.
void fg_read_lists(const FlNetwork& net, std::vector<std::int32_t>& start, std::vector<std::int32_t>& nlinks,
                   std::vector<FlEntry>& entries, FgLists& lists);

// Initial densities: rho, drdh and drdp of every fluid node from XDRHO at
// its FE, P, VQ and T.
void FGFIIN(const FlNetwork& net, const FgPass& w);

// Initial carried state of every link from the node it leaves (its first
// node when M >= 0, its second when M < 0): the node's FE and VQ, or, for a
// momentum link with the separation flag of that end set, the separation
// quality x of that end and the saturated mixture enthalpy x hv + (1 - x) hl
// at the node's pressure. The walk carries the pass guard ("MHXINI").
void MHXINI(const FlNetwork& net);

// Initial stability figure: CSGMIN := 1e38, then the smallest C / G over the
// thermal nodes of status "D" with |C| >= 1e-37 and |G| >= 1e-37 (G the
// linearised conductance sum SRGSUM at the current temperatures), NCSGMN its
// node (first on a tie). The loop carries the pass guard ("SCKCSG").
void SCKCSG(const FlNetwork& net);

// The step loop: from TIMEO to TIMEND, FFITST decides on the step just
// computed and sets up the next; a step of positive length then gets the
// thermal pre-step (TSTAB2 after VARIABLES1 with SOLTYP "THERMAL", when there
// are thermal nodes), the volume change VDT x DTIMEU (CVOLST) and the coupled
// iteration (FGFITR). The loop runs while TIMEO + 0.1 DTIMEU < TIMEND, and
// not at all without fluid nodes (lprof < 1). hnew := FE and pnew := P at
// the start; SOLTYP blank at the end. th brings the driver's thermal blocks
// (tthold ... tthprv); the step loop binds the rest of th and sv.fdold to
// its heap scratch.
void FGFIIT(const FlNetwork& net, const FgPass& w, FgSaved sv, FgThermal th, FgLoop& loop);

// Decision and time bookkeeping, once per pass of the step loop:
//  - a step longer than 1.000001 DTMIN is accepted when it converged, else
//    rejected; a shorter one is accepted (minstep := 1), with the warning
//    "Non-convergence in FGENFI@Timestep at minimum, solution cannot converge
//    within NLOOP iterations@Step to TIMEN = <G12.6>: largest correction
//    <name> = <G12.6> against <criterion> = <G12.6>@<node or link>"
//    (severity 2, code 1, "FFITST"; its repeats counted as one message,
//    whatever their numbers) when it did not converge, naming of FRLXCC
//    (node NFRLXC), RELXMC (link NRLXMC) and RELXCC (thermal node NRLXCC) the
//    one of the largest ratio to its criterion (FRLXCA, RELXMA, RELXCA);
//  - a run held short: kFgStuckSteps accepted steps in a row held by the
//    step control (accepted after a rejection before the step could grow
//    freely again, or at the minimum without converging) whose mean length
//    is at most kFgNearMinimum x DTMIN. At every such step the steps left
//    to TIMEND at that mean decide. More than kFgHeldStepsLeft end the run
//    with "FGENFI: No progress, the time step is held at the
//    minimum@Ending the run: <n> steps in a row since TIMEO = <G12.6> were
//    held at <G12.6> s on average (DTMIN = <G12.6>), as no longer step
//    converges within NLOOP iterations; at that pace TIMEND = <G12.6> is
//    <G12.6> steps away@Out of reach: <name> = <G12.6> against <criterion>
//    = <G12.6> (<G12.6> times it), the largest correction in the last
//    iteration of the last step that did not converge; never below <G12.6>
//    times its criterion in the steps since TIMEO = <G12.6> that did not
//    converge@<node or link>" (severity 4, code 2, "FFITST"). With fewer
//    the run goes on, and the first time in the call it says
//    "Non-convergence in FGENFI@Timestep at minimum for <n> steps in a row:
//    no longer step converges within NLOOP iterations, and the run goes on
//    at DTMIN = <G12.6>@Since TIMEO = <G12.6>: <G12.6> s of the run at the
//    minimum step (said once)" (severity 2, code 2, "FFITST"; the time the
//    held steps began, and TIMEN less that time);
//  - accepted: the state is saved as the start of the next step, DTCOUR
//    (SFICOU, 0 without links), VARIABLES2 after a real step (the first call
//    of a run sets DTIMEU := 1e38 instead), the next step h (DTIMEI when
//    defined, else RLCOUR x DTCOUR with links, else DTMAX; then at most
//    DTMAX and at least DTMIN; after a rejection at most 1.5 x the step just
//    accepted until the free choice is within that bound), OUTPUTS when
//    TIMEN has reached the next output time (and then the next output time
//    from the reference time, OUTINT, TIMEND and the event arrays), TIMEO :=
//    TIMEN;
//  - rejected: h := max(DTMIN, DTIMEU / 2) and the state at the start of the
//    step back (P, FE, T, densities and derivatives, VQ, VOL with the flow
//    area or length that follows it, the hydraulic diameter, link flows and
//    carried enthalpies, thermal temperatures);
//  - both: the step end TIMEN placed by the clock's rule (sol_place_step:
//    at most the next output time; two equal steps when between h and 2 h
//    remain; pulled back onto an event time), DTIMEU := TIMEN - TIMEO and
//    TIMEM in the middle.
// A step that would not advance the clock before TIMEND ends the run:
// "FGENFI: Time step of zero length at TIMEO = <G12.6>@Check control
// constants DTIMEI, DTMIN, DTMAX, RLCOUR and OUTINT" (severity 4, code 11,
// "FGENFI").
void FFITST(const FlNetwork& net, const FgPass& w, const FgSaved& sv, const FgThermal& th, FgLoop& loop);

// Courant-type limit: the shortest time in which a link's flow (|M| >=
// 1e-37, every link whatever its status) replaces the fluid of the mean
// volume of its two end nodes, with densities XRHO at their P, T and VQ
// (those held for those bits in held, when given); 1e38 when no link
// qualifies; a value that is not a number is ignored.
double SFICOU(const FlNetwork& net, const FgReuse* held = nullptr);

// A fault that a pass of the coupled iteration cannot go on from, in one
// record: its kind, the fluid node it belongs to (the link, for a flow), the
// value at fault (none for a zero pivot) and the routine that met it (for a
// zero pivot the profile solver's, "FHSFCT" or "FHSSUB"; "Fgupdt" for a
// temperature the state update found that is not a finite number; else
// "Fgfitr").
struct FgFault {
  enum class Kind {
    kEnthalpyPivot,        // zero pivot in the enthalpy solution
    kPressurePivot,        // zero pivot in the pressure solution
    kEnthalpyNotFinite,    // FE, solved or relaxed
    kPressureNotFinite,    // P, solved or relaxed
    kQualityNotFinite,     // VQ of the state update
    kDensityNotFinite,     // density of the state update
    kDerivativeNotFinite,  // a derivative of that density
    kPressureNotAbove,     // P + PABS not above zero
    kTemperatureNotAbove,  // T + TABS not above zero
    kTemperatureRunaway,   // T not a finite number
    kFlowNotFinite,        // an active link's flow
  };
  Kind kind;
  int where = 0;
  double value = 0.0;
  plat::Text<6> routine = "Fgfitr";
};

// Gives up the pass at fault f: in a step longer than 1.000001 DTMIN
// (whose half still moves the clock) the step has not converged, hnew and
// pnew go back to the last iterate and it returns, for the step loop to
// reject, restore and halve the step; at the minimum step the run ends with
// f's box (fg_fault_box).
void fg_give_up(const FlNetwork& net, const FgPass& w, const FgFault& f);

// The box of fault f, severity 4, which ends the run:
//  - a zero pivot: "FGENFI: Zero divide in matrix solution for enthalpy"
//    (code 1) or "FGENFI : Zero divide in matrix solution for pressure"
//    (code 2) + "@Error ocurred in routine " + the solver routine + ".
//    Check boundary node definitions: Model = " + the node's model name (24
//    characters) + ", node =" + its user number (I9), in 250 characters,
//    routine "Fgfitr";
//  - a value: the problem + "@Step from TIMEO = " + TIMEO + " of DTIMEU =
//    " + DTIMEU + "@" + its name + " = " + the value (G12.6) + what it
//    breaks + "@" and the context of its node (MESBLD) or link, in 255
//    characters: "FGENFI: Fluid state is not a finite number" (FE, P, VQ,
//    Density, Density derivative; code 3), "FGENFI: Fluid pressure not
//    above zero" (P, ", P + PABS must be above zero"; code 4), "FGENFI:
//    Fluid temperature not above absolute zero" (T, ", T + TABS must be
//    above zero"; code 6), "FGENFI: Mass flow is not a finite number" (M,
//    the link's context; code 5);
//  - a runaway temperature: "FGENFI: Temperature > 1.0D10 detected@" and
//    the node's context (code 1);
// each but the zero pivot naming the routine of the record.
[[noreturn]] void fg_fault_box(const FlNetwork& net, const FgFault& f);

// The coupled iteration of one step (see the source for the pass):
// energy equation and solution into hnew, momentum, pressure equation and
// solution into pnew, the relaxation factors and DAMPM, new flows,
// under-relaxation, compliance, state update, h := hnew, P := pnew, then the
// thermal passes; until the fluid and the thermal side have converged (with
// at most one thermal pass) or NLOOP passes. loop.converged := 1 when the
// step converged. A zero pivot, or an iterate the properties cannot take
// (below), in a step longer than 1.000001 DTMIN (whose half still moves the
// clock) is a step that did not converge, and at the minimum step the end
// of the run: every such fault goes through fg_give_up (above) as a fault
// record: a zero pivot of either solution; a solved or relaxed enthalpy or
// pressure, or a state derived from them (VQ, density and its
// derivatives), that is not a finite number; an absolute pressure P + PABS
// not above zero; an active link's flow that is not a finite number; a
// fluid temperature that is not a finite number or with T + TABS not above
// zero.
void FGFITR(const FlNetwork& net, const FgPass& w, const FgThermal& th, FgLoop& loop);

// One step of the adaptive relaxation: with dc the current and dq the
// previous signed largest correction, r := dq / dc (same signs) or 0.8 |dq /
// dc| (opposite signs), and factor := factor + 0.5 (min(r factor, 0.9) -
// factor); unchanged when |dc| < 1e-37.
double fg_relax(double factor, double dc, double dq);
