/*
 * Gathers the thermal network's sizes from the FLAGS counts, plus views onto the global node,
 * conductor and connection arrays, into one ThNetwork value. The temperatures are the only
 * writable view; the rest are read-only.
 */
#include "thermal/thermal_network.h"

#include <algorithm>

#include "core/global_records.h"
#include "modeldata/global_arrays.h"

namespace {

// Read-only view over the array's data pointer and size.
template <class T>
plat::Vec1<const T> ro(plat::Array1<T>& a) {
  return plat::Vec1<const T>(a.data(), a.size());
}

}  // namespace

ThNetwork th_network() {
  ThNetwork n;
  n.nt = flag_count(fw_numthermalnodes);
  n.ngl = flag_count(fw_numlinearconds);
  n.ngf = flag_count(fw_numfluidicconds);
  n.ngr = flag_count(fw_numradiativeconds);
  // Each count with a 1 suffix is at least 1, e.g. zero radiative conductors gives ngr = 0 but
  // ngr1 = 1.
  n.nt1 = std::max(n.nt, 1);
  n.ngl1 = std::max(n.ngl, 1);
  n.ngf1 = std::max(n.ngf, 1);
  n.ngr1 = std::max(n.ngr, 1);
  n.lenthermal = flag_count(fw_lenpcsthermalold);
  n.lencopy = flag_count(fw_lennodecopylist);
  // Taken from the array's size, not from a FLAGS word.
  n.lencompact = static_cast<int>(gar_pcsthermal.size());

  n.t = gar_thermalnodetemps.view();
  n.cap = ro(gar_thermalnodecapacitances);
  n.tstat = ro(gar_thermalnodestatuses);
  n.nums = ro(gar_thermalnodenums);
  n.qa = ro(gar_thermalnodeheatsourcesalbedo);
  n.qe = ro(gar_thermalnodeheatsourcesplanet);
  n.qi = ro(gar_thermalnodeheatsourcesinternal);
  n.qr = ro(gar_thermalnodeheatsourcesother);
  n.qs = ro(gar_thermalnodeheatsourcessolar);

  n.tf = ro(gar_fluidnodetemps);

  n.gl = ro(gar_linearconds);
  n.gr = ro(gar_radiativeconds);
  n.gf = ro(gar_fluidicconds);
  n.glacts = ro(gar_linearcondacts);
  n.gracts = ro(gar_radiativecondacts);
  n.gfacts = ro(gar_fluidiccondacts);

  n.pcs = ro(gar_pcsthermalold);
  n.ptrs = ro(gar_pcsptrsthermalold);
  n.cpcs = ro(gar_pcsthermal);
  n.cptrs = th_cmat(gar_pcsptrsthermal);

  // Pointers rather than values, so later changes to STEFAN and TABS are seen through the network.
  n.stefan_at = &GLOR.STEFAN;
  n.tabs_at = &GLOR.TABS;
  return n;
}
