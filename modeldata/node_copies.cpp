/*
 * Copies each group's source temperature in t onto its target nodes, following the node-copy list.
 */
#include "modeldata/node_copies.h"

void SSNCNT(int len, int lensn, int /*nt*/, plat::Vec1<const std::int32_t> list, plat::Vec1<double> t) {
  // Groups are applied in list order, so a target named twice ends with the later source's value.
  ssn_each_copy(len, lensn, list, "SSNCNT", [&t](std::int32_t source, std::int32_t target) { t(target) = t(source); });
}
