/*
 * The four exported walks forward to the inline walks of list_walks.h and drop the length and size
 * arguments, which they do not read; STUNPK calls list_walk_next itself, so an overlong walk is
 * reported under its own name. nonfinite_origin searches breadth first from a node whose
 * temperature is not finite. It crosses both connection lists and passes only through nodes whose
 * temperatures are also not finite. It stops at the nearest such thermal node of status "B".
 */
#include "modeldata/list_walks.h"

#include <cmath>
#include <vector>

#include "core/global_records.h"
#include "modeldata/global_arrays.h"

void SUNPAK(int incl, int /*len*/, int nt, int node, plat::Vec1<const plat::Text<1>> statuses,
            plat::Vec1<const std::int32_t> list, plat::Vec1<const std::int32_t> ptrs, int& sublist, int& pos,
            int& cond, int& neighbour) {
  sunpak_next(incl, nt, node, statuses, list, ptrs, sublist, pos, cond, neighbour);
}

void STUNPK(int incl, int /*len*/, int nt, int node, plat::Vec1<const plat::Text<1>> statuses,
            plat::Vec1<const std::int32_t> list, plat::Vec1<const std::int32_t> ptrs, int& sublist, int& pos,
            int& cond, int& neighbour) {
  list_walk_next(incl, nt, node, list, ptrs, sublist, pos, cond, neighbour, "STUNPK", ListWalkStatusKeep{statuses});
}

void SUNPAK2(int incl, plat::Vec1<const std::int32_t> mask, int /*len*/, int nt, int node,
             plat::Vec1<const std::int32_t> list, plat::Vec1<const std::int32_t> ptrs, int& sublist, int& pos,
             int& cond, int& neighbour) {
  sunpak2_next(incl, mask, nt, node, list, ptrs, sublist, pos, cond, neighbour);
}

void SFUNPK(int incl, int /*size1*/, int /*size2*/, int /*size3*/, int node,
            plat::Vec1<const plat::Text<1>> statuses, plat::Vec1<const int> pcsfluid,
            plat::Vec1<const int> ptrsfluid, int& kind, int& pos, int& cond, int& neighbour) {
  sfunpk_next(incl, node, statuses, pcsfluid, ptrsfluid, kind, pos, cond, neighbour);
}

namespace {

// A read-only view over a whole global array, in the form the walks take.
template <class T>
plat::Vec1<const T> ro(plat::Array1<T>& a) {
  return plat::Vec1<const T>(a.data(), a.size());
}

}  // namespace

int nonfinite_origin(int node) {
  const int nt = flag_count(fw_numthermalnodes), nf = flag_count(fw_numfluidnodes);
  // A node outside the global range 1..nt+nf is returned at once, with no search.
  if (node < 1 || node > nt + nf) return node;
  // Global index: temperature(nt + 3) reads fluid node 3.
  const auto temperature = [nt](int k) { return k <= nt ? gar_thermalnodetemps(k) : gar_fluidnodetemps(k - nt); };
  // Only thermal nodes can be boundaries, so a fluid node never ends the search.
  const auto held = [nt](int k) { return k <= nt && gar_thermalnodestatuses(k).c[0] == 'B'; };
  if (held(node) && !std::isfinite(temperature(node))) return node;
  const auto statuses = ro(gar_thermalnodestatuses);
  const auto pcs = ro(gar_pcsthermalold), ptrs = ro(gar_pcsptrsthermalold);
  const auto fpcs = ro(gar_pcsfluid), fptrs = ro(gar_pcsptrsfluid);
  // Indexed by global node, with slot 0 unused; each node is queued at most once.
  std::vector<char> seen(static_cast<std::size_t>(nt + nf) + 1, 0);
  std::vector<int> queue{node};
  seen[static_cast<std::size_t>(node)] = 1;
  // Breadth first: the boundary nearest to the node that reported it.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const int u = queue[next];
    int found = 0;
    const auto visit = [&](int v) {
      if (found != 0 || v < 1 || v > nt + nf || seen[static_cast<std::size_t>(v)] != 0) return;
      // A finite neighbour stops the spread and is left unmarked.
      if (std::isfinite(temperature(v))) return;
      seen[static_cast<std::size_t>(v)] = 1;
      if (held(v)) found = v;
      else queue.push_back(v);
    };
    int sublist = 0, pos = 0, cond = 0, neighbour = 0;
    if (u <= nt) {
      if (ptrs(u) < 1) continue;  // no list (a node of status "C")
      do {
        // incl = 1 walks every entry, including neighbours of status "X" or "C".
        sunpak_next(1, nt, u, statuses, pcs, ptrs, sublist, pos, cond, neighbour);
        if (pos != 0) visit(neighbour);
      } while (pos != 0 && found == 0);
    } else {
      do {
        sfunpk_next(1, u - nt, statuses, fpcs, fptrs, sublist, pos, cond, neighbour);
        // Links join fluid nodes by their fluid indices, conductors name
        // global nodes.
        if (pos != 0) visit(sublist == 1 ? nt + neighbour : neighbour);
      } while (pos != 0 && found == 0);
    }
    if (found != 0) return found;
  }
  // No non-finite boundary was reached, so the search ends at the starting node.
  return node;
}
