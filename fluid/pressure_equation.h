// Pressure equation of the two-phase iteration: one linear mass balance per
// fluid node in the new pressures, from the linearised link flows (FCMOMK)
// and the linearised new densities rho*(n) + drdp(n) p(n), with rho*(n) =
// (hnew - h) drdh + RHO - P drdp. Nodes of status "J" and "R" hold their
// pressure.
#pragma once

#include "fluid/fgenfi_work.h"
#include "fluid/fluid_network.h"

// Assembles amat and bvec (amat cleared by the previous solution): a held
// node's row is its pressure; every other node's row comes from FSUMGP. With
// the loop-mass flag, the last row of every loop without a held pressure is
// replaced by the loop's linearised mass balance, its density and its
// volume change in the new pressures (fg_volume_mass): sum over the loop of
// -(drdp VOL + coef DTIMEU) p = sum of (VOL rho* - coef DTIMEU P) -
// (loopmass + DTIMEU sum of FM). Once the pass has converged the loop's mass
// sum of rho VOL is its mass at the start of the step (loopmass, sum of
// RHOOLD volold) and what its mass sources brought in. The loop scan
// carries the pass guard ("FGFIPS").
void FGFIPS(const FlNetwork& net, const FgPass& w);

// Row of free node i: its density storage VOL (rho_new - RHOOLD) /
// DTIMEU (none for a node of status "H" or with the loop-mass flag) and the
// mass its volume change moves (fg_volume_mass: the user's volume change VDT
// and the compliance), the mass source, and each active link (momentum: both
// ends' pressures and densities; evaporative: the flow lnkc0 - lnkcp p2 of
// its second node).
// A row with no coefficient left (every link inactive or closed, no
// compliance, a density that does not change with pressure) keeps the
// node's pressure: diagonal 1, right-hand side P.
// Another link type ends the run: "Unrecognised mass flow link type@Allowed
// types: momentum, evaporative." (severity 4, code 1, "FSUMGP"). The
// node's links come from w.lists when it has them, else from a walk of the
// fluid list, which carries the pass guard ("FSUMGP").
void FSUMGP(const FlNetwork& net, const FgPass& w, int i);
