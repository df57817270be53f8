// Section loaders of the model database, keys 201..244 of one submodel
// (LOADC3): fluid nodes, mass-flow links and their links between models.
#include "modeldata/entity_loaders.h"

#include <cstdint>
#include <string>

#include "core/char_pool.h"
#include "core/global_records.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/entity_loading.h"
#include "modeldata/global_arrays.h"
#include "modeldata/mdb_readers.h"

using namespace entload;

// ---------------------------------------------------------------------------
// Keys 201..244
// ---------------------------------------------------------------------------

void LOADEF(LoadSection& s, int& status) {
  // Model m's fluid nodes take the slots after md_fluidnodebase(m). The base of model m + 1 is
  // written only once every list has passed, and LOADFN takes the node count from the difference
  // of the two bases. Without list 201 the model holds no fluid nodes, so the next base equals
  // this one.
  status = 0;
  const int m = s.m, nf_all = flag(fw_numfluidnodes);
  const int base = md_fluidnodebase(m);
  if (!s.present(201)) {
    md_fluidnodebase(m + 1) = base;
    return;
  }
  int nf = 0;
  status = read_ints(s, 201, base, nf_all, gar_fluidnodenums.view(), nf);
  if (status != 0) return;
  // The pointer that is set picks the reader: reals, 24-character texts (216, 217), 4-character
  // texts or single letters (218). Each list must hold exactly nf items.
  const NodeList lists[] = {
      {202, &gar_fluidnodeheattransferareas},
      {203, &gar_fluidnodehydraulicdiameters},
      {204, &gar_fluidnodelengths},
      {205, &gar_fluidnodepressures},
      {206, &gar_fluidnodespecenthalpies},
      {207, &gar_fluidnodetemps},
      {208, &gar_fluidnodewallroughnesses},
      {209, &gar_fluidnodeheatsources},
      {210, &gar_fluidnodemassflowsources},
      {211, &gar_fluidnodemasssourcespecenthalpies},
      {212, &gar_fluidnodemasssourcetemps},
      {213, &gar_fluidnodecoordsx},
      {214, &gar_fluidnodecoordsy},
      {215, &gar_fluidnodecoordsz},
      {216, nullptr, &gar_fluidnodefluidtypes},
      {217, nullptr, &gar_fluidnodelabels},
      {218, nullptr, nullptr, nullptr, &gar_fluidnodestatuses},
  };
  for (const auto& l : lists) {
    status = read_node_list(s, l, base, nf_all, nf, "one for each node of list 201");
    if (status != 0) return;
  }
  status = letters_known(s, 218, LetterKind::kFluidNode, "fluid node", gar_fluidnodestatuses, base, nf, [&](int k) {
    return "Node " + std::to_string(gar_fluidnodenums(base + k)) + " of the model";
  });
  if (status != 0) return;
  md_fluidnodebase(m + 1) = base + nf;
}

// The status letters of the `links` mass-flow links after link `base`, read
// from list `key` (223 the model's own links, 228 those to other models):
// every kernel tells an active link ("A") from an inactive one ("I") and
// knows no other letter, so a link left without either (the list missing,
// or a wrong letter) fails the load, the info naming the link and the list.
static bool link_statuses_known(LoadSection& s, int key, int base, int links) {
  // Names link l for the info. List 223 names it by its node pair, words 2(base + l) - 1 and
  // 2(base + l) of list 219 (base 4, l 1: words 9 and 10). List 228 names it by its record.
  auto link = [&](int l) {
    return key == 223
               ? "Link " + std::to_string(l) + " of the model (nodes " +
                     std::to_string(gar_massflowlinkcondnodepairs(2 * (base + l) - 1)) + " to " +
                     std::to_string(gar_massflowlinkcondnodepairs(2 * (base + l))) + ")"
               : "Link " + std::to_string(l) + " between models (record " + std::to_string(l) + " of list 224)";
  };
  // A present list has its letters checked as read; without it, the letters already in the array
  // must do.
  if (s.present(key))
    return letters_known(s, key, LetterKind::kActivity, "link", gar_massflowlinkstatuses, base, links, link) == 0;
  for (int l = 1; l <= links; ++l) {
    if (letter_known(LetterKind::kActivity, gar_massflowlinkstatuses(base + l).c[0])) continue;
    s.set_info(link(l) + " has no status letter: list " + std::to_string(key) + " is missing; list " +
               std::to_string(key) + " gives each link \"A\" (active) or \"I\" (inactive)");
    return false;
  }
  return true;
}

void LOADFF(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nl = flag(fw_nummassflowlinks);
  const int base = md_massflowlinkbase(m);
  if (!s.present(219)) {
    md_massflowlinkbase(m + 1) = base;
    return;
  }
  int words = 0;
  // Each link is a node pair of two integers, so the read starts at word 2·base with room for
  // 2·nl; any reader failure becomes status 1.
  if (read_ints(s, 219, 2 * base, 2 * nl, gar_massflowlinkcondnodepairs.view(), words) != 0) {
    status = 1;
    return;
  }
  // The next base is written before the other lists are read: base 4 and 6 words give base 7 and 3
  // links. LOADGF places the links between models from it.
  md_massflowlinkbase(m + 1) = (2 * base + words) / 2;
  const int links = words / 2;
  int count = 0;
  status = read_reals(s, 220, base, nl, gar_massflowlinkflowrates, count);
  // checked keeps the reader's status, or gives 1 when the count differs from links.
  status = checked(s, status, 220, count, links, "one for each node pair of list 219");
  if (status != 0) return;
  status = skip_lists(s, 221, 221);
  if (status != 0) return;
  if (s.present(222)) {
    status = read_reals(s, 222, base, nl, gar_massflowlinkfittinglosses, count);
    status = checked(s, status, 222, count, links, "one for each node pair of list 219");
    if (status != 0) return;
  }
  if (s.present(223)) {
    status = read_texts(s, 223, base, nl, 1, gar_massflowlinkstatuses, count);
    status = checked(s, status, 223, count, links, "one for each node pair of list 219");
    if (status != 0) return;
  }
  // Runs whether or not list 223 was read, so every link must end with a known letter.
  if (!link_statuses_known(s, 223, base, links)) status = 1;
}

void LOADGF(LoadSection& s, int& status) {
  using namespace ldh;
  status = 0;
  const int m = s.m, nl = flag(fw_nummassflowlinks);
  // Reset first, so a model without list 224 leaves no links between models behind.
  s.lists.mf_link_words = 0;
  if (!s.present(224)) return;
  const std::int64_t at = std::int64_t{hw(kMfStart)} + hw(kMfWaiting);
  plat::Vec1<int> area = core_from(at, 5 * std::int64_t{nl} + 1);
  int st = 0;
  SCOMII(0, static_cast<int>(area.size()), 224, s.unit, area, s.lists.mf_link_words, st);
  // Each record takes four words of the list and five of the work space, which must end by the
  // limit word. With limit 120 and at 100 there is room for 4 links, so 24 words (6 links) fail.
  // The info is written here only when the reader itself succeeded.
  if (st != 0 || area.size() == 0 || hw(kMfLimit) < at + 5 * (s.lists.mf_link_words / 4)) {
    if (st == 0)
      s.set_info("List 224 holds " + items(s.lists.mf_link_words / 4, "link") + " between models, room for " +
                 std::to_string(std::max<std::int64_t>(0, (hw(kMfLimit) - at) / 5)) +
                 " in the load's work space (FLAGS word 33 = " + std::to_string(nl) + ")");
    status = 1;
    return;
  }
  // These links follow the model's own, from the base that LOADFF wrote for model m + 1.
  const int base = md_massflowlinkbase(m + 1);
  int count = 0;
  if (s.present(225) && read_reals(s, 225, base, nl, gar_massflowlinkflowrates, count) != 0) status = 1;
  if (status == 0 && skip_lists(s, 226, 226) != 0) status = 1;
  if (status == 0 && s.present(227) && read_reals(s, 227, base, nl, gar_massflowlinkfittinglosses, count) != 0) {
    status = 1;
  }
  if (status == 0 && s.present(228) && read_texts(s, 228, base, nl, 1, gar_massflowlinkstatuses, count) != 0) {
    status = 1;
  }
  // Only the links that fit the arrays after base are checked: nl 10, base 7 and 6 links check 3.
  if (status == 0 && !link_statuses_known(s, 228, base, std::min(s.lists.mf_link_words / 4, nl - base))) status = 1;
}

void LOADFN(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nf_all = flag(fw_numfluidnodes);
  const int base = md_fluidnodebase(m);
  // The count comes from the bases LOADEF wrote. With no nodes, lists 231..239 are not read, but
  // 240..244 are always skipped.
  const int nf = md_fluidnodebase(m + 1) - base;
  if (nf != 0) {
    const NodeList lists[] = {
        {231, &gar_fluidnodevapourqualities},
        {232, nullptr, nullptr, &gar_fluidnodeflowregimes},
        {233, &gar_fluidnodeflowareas},
        {234, &gar_fluidnodevolumes},
        {235, &gar_fluidnoderelhumidities},
        {236, &gar_fluidnodemasssourcespechumidities},
        {237, &gar_fluidnodecompliances},
        {238, &gar_fluidnodevolumechangerates},
        {239, nullptr, nullptr, &gar_fluidnodestatedescriptors},
    };
    for (const auto& l : lists) {
      if (read_node_list(s, l, base, nf_all, nf, "one for each node of list 201") != 0) {
        status = 1;
        return;
      }
    }
  }
  if (skip_lists(s, 240, 244) != 0) status = 1;
}

void LOADC3(LoadSection& s, int& status) {
  status = 0;
  Group g{s, status, 24};
  // The chain stops at the first step that returns false. The order matters, since LOADGF and
  // LOADFN read the next model's bases that LOADFF and LOADEF write. Width 24 fits the longest
  // context, the skip's 24 characters.
  g.step(LOADEF, "FLUID NODE PROPS") && g.step(LOADFF, "FLUID CONDUCTORS") &&
      g.step(LOADGF, "FLUID INTER-MODEL LINKS") && g.skip(229, 230, "SKIP LISTS 229-230 FLUID") &&
      g.step(LOADFN, "NEW FLUID NODE ENTITIES");
}
