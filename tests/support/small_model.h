// The pieces every hand-made model of the tests is built from: the arrays
// of a network model allocated with their FLAGS words, the columns of the
// model directory set from a list, and the one small model of the output
// and parameter tests, SmallModel, described by what it holds.
//
//   gar_allocate({.mdrows = 18, .nm = 2, .nt = 6});
//   tna_test::set_column(md_level, {0, 1});
//   tna_test::set_column(md_thermalnodebase, {0, 4, 6});
//
// Needs no test framework: the parameter-file fuzz target builds its model
// with it too.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_lists.h"
#include "modeldata/submodel_refs.h"
#include "platform/array.h"
#include "platform/text.h"

namespace tna_test {

// The arrays of a network model: FLAGS cleared (gar_allocate reads its
// control-constant counts from it), gar_allocate with these counts, then
// the FLAGS words of the network's sizes: its nodes, conductors, links
// and models, the lengths of its connection lists (lcopy that of the
// node-copy list at the end of the linked thermal list) and DYSTOR.
inline void allocate_network(const gar_ArraySizes& s, int lcopy) {
  FLAGS = FlagsRecord{};
  gar_allocate(s);
  FLAGS(fw_numthermalnodes) = s.nt;
  FLAGS(fw_numlinearconds) = s.ngl;
  FLAGS(fw_numfluidicconds) = s.ngf;
  FLAGS(fw_numradiativeconds) = s.ngr;
  FLAGS(fw_lenpcsthermalold) = s.lpcsold;
  FLAGS(fw_lennodecopylist) = lcopy;
  FLAGS(fw_numsubmodels) = s.nm;
  FLAGS(fw_dystor) = s.dystor;
  FLAGS(fw_numfluidnodes) = s.nf;
  FLAGS(fw_nummassflowlinks) = s.nl;
  FLAGS(fw_lenpcsfluid) = s.lpcsfluid;
}

// A real whose first 32-bit word holds the undefined marker.
inline double undefined_real() {
  double x = 0.0;
  const std::int32_t w[2] = {2147483647, 0};
  std::memcpy(&x, w, sizeof x);
  return x;
}

// The other form of the undefined real: the marker in both 32-bit words (a
// non-number).
inline double undefined_real_both_words() {
  double x = 0.0;
  const std::int32_t w[2] = {2147483647, 2147483647};
  std::memcpy(&x, w, sizeof x);
  return x;
}

// slot(m) := the m-th value, for m = 1, 2, ...: one column of the model
// directory (a base column holds one value more than there are models).
inline void set_column(const gar_ModelDirectorySlot& slot, std::initializer_list<int> values) {
  int m = 1;
  for (const int v : values) slot(m++) = v;
}

// The user-defined nodal entities of a model, by kind: the names of the
// real, integer and character entities (SPRNOD kinds 1, 2 and 3, as many
// rows per kind as the longest list; SPRSIZ 5, 4 and 3 their counts).
inline void set_user_entities(const std::vector<const char*>& reals, const std::vector<const char*>& ints,
                              const std::vector<const char*>& chars) {
  SPRSIZ = SprsizRecord{};
  SPRNOD = SprnodRecord{};
  SPRSIZ(1) = static_cast<int>(std::max({reals.size(), ints.size(), chars.size()}));
  SPRSIZ(2) = 3;
  SPRSIZ(3) = static_cast<int>(chars.size());
  SPRSIZ(4) = static_cast<int>(ints.size());
  SPRSIZ(5) = static_cast<int>(reals.size());
  int kind = 1;
  for (const auto* names : {&reals, &ints, &chars}) {
    int row = 1;
    for (const char* name : *names) SPRNOD(row++, kind) = name;
    ++kind;
  }
}

// User arrays of one dimension: each (type, values), type 5 or 6 an event
// array. Replaces the model's (empty) arrays.
inline void user_arrays(const std::vector<std::pair<int, std::vector<double>>>& list) {
  const int n = static_cast<int>(list.size());
  int nvals = 0;
  for (const auto& a : list) nvals += static_cast<int>(a.second.size());
  gar_arraynames.allocate(n);
  gar_arrayinfopointers.allocate(n);
  gar_arrayinfolist.allocate(5 * n);
  gar_arrayvaluesreal.allocate(nvals > 0 ? nvals : 1);
  int p = 1, v = 1;
  for (int k = 1; k <= n; ++k) {
    const auto& a = list[static_cast<std::size_t>(k - 1)];
    const int m = static_cast<int>(a.second.size());
    gar_arrayinfopointers(k) = p;
    gar_arrayinfolist(p) = a.first;
    gar_arrayinfolist(p + 1) = m;
    gar_arrayinfolist(p + 2) = v;
    gar_arrayinfolist(p + 3) = 1;
    gar_arrayinfolist(p + 4) = m;
    for (int j = 0; j < m; ++j) gar_arrayvaluesreal(v + j) = a.second[static_cast<std::size_t>(j)];
    p += 5;
    v += m;
  }
  FLAGS(fw_lenarrayinfolist) = 5 * n;
  FLAGS(fw_numallarrays) = n;
}

// A small model tree described by what it holds, laid into the global
// records and arrays in one call as a load leaves them: the counts of FLAGS
// (words 1 to 9, 16, 18 to 22, 26, 32, 33 and 40, word 11 as given, the
// dynamic core's length and its two tops at 1), the sizes of every array,
// the model names and the bases of the model directory, the nodes,
// conductors and mass-flow links, the user constants with their names and
// character pool, the user arrays, the node aliases, the user-defined nodal
// entities and the connection lists word for word. Entities are listed in
// model order, each naming its model (1 the main model; lay() aborts on a
// list out of that order); a text left null stays as gar_allocate leaves
// it. The values the tests read (temperatures, sources, fluid states, ...)
// are the fixture's own, set after lay().
//
//   tna_test::SmallModel m;
//   m.models = {{"MAIN", 0}, {"SUB1", 1}};
//   m.thermal = {{1, 10, "PLATE"}, {1, 20}, {2, 1}};
//   m.gl = {{1, 0.5, "A"}};
//   m.lay();
struct SmallModel {
  struct Model {
    const char* name;
    int level;  // depth in the tree: 0 the main model
  };
  struct Node {
    int model, num;
    const char* label = nullptr;
    const char* status = nullptr;
  };
  struct Conductor {
    int model;
    double value;
    const char* act = nullptr;
    int a = 0, b = 0;  // node pair, stored for GV conductors (the load frees the others')
  };
  struct Link {
    int model, a, b;  // fluid indices of its ends
    double flow = 0.0, loss = 0.0;
    const char* status = nullptr;
  };
  struct Constant {
    int model;
    const char* name;
    double real = 0.0;      // of a real constant
    int integer = 0;        // of an integer constant
    const char* text = "";  // of a character constant
  };
  struct Array {
    int model;
    const char* name;
    std::vector<int> descriptor;  // its words of the descriptor list
  };
  struct Alias {
    int model;
    const char* name;
    int number;
  };

  std::vector<Model> models;
  std::vector<Node> thermal, fluid;
  std::vector<Conductor> gl, gr, gf, gv;
  std::vector<Link> links;
  std::vector<Constant> reals, ints, texts;  // user constants by kind
  std::vector<Array> arrays;
  std::vector<double> array_reals;
  std::vector<int> array_ints;
  std::vector<std::string> array_texts;  // each followed by a NUL in the pool
  std::vector<Alias> aliases;
  std::vector<const char*> real_entities, int_entities, char_entities;
  // Connection lists: the linked thermal list and its node starts, the
  // compact list and per node its six pointer words, the fluid list and its
  // node starts.
  std::vector<int> linked, linked_starts, compact, fluid_list, fluid_starts;
  std::vector<std::array<int, 6>> compact_pointers;
  int dystor = 100;
  int local_int_constants = 0;  // per model in LOCI (FLAGS word 11; 2 for NODES and NODESM)

  void lay() const;
};

// Writes `texts` one after another, each followed by a NUL, into a pool of
// 133-character elements from element `first`; returns the elements used.
inline int fill_pool(plat::Array1<plat::Text<133>>& pool, const std::vector<std::string>& texts, int first = 1) {
  std::string all;
  for (const auto& t : texts) {
    all += t;
    all.push_back('\0');
  }
  for (std::size_t i = 0; i < all.size(); ++i) pool(first + static_cast<int>(i / 133)).c[i % 133] = all[i];
  return static_cast<int>((all.size() + 132) / 133);
}

inline void SmallModel::lay() const {
  const int nm = static_cast<int>(models.size());
  // Per-model counts of a list of entities, as cumulative bases (nm + 1 values).
  auto bases = [nm](const auto& list) {
    std::vector<int> b(static_cast<std::size_t>(nm) + 1, 0);
    int last = 1;
    for (const auto& e : list) {
      if (e.model < last || e.model > nm) std::abort();  // out of model order
      last = e.model;
      ++b[static_cast<std::size_t>(e.model)];
    }
    for (int m = 1; m <= nm; ++m) b[static_cast<std::size_t>(m)] += b[static_cast<std::size_t>(m - 1)];
    return b;
  };
  auto column = [nm](const gar_ModelDirectorySlot& slot, const std::vector<int>& b) {
    for (int m = 1; m <= nm + 1; ++m) slot(m) = b[static_cast<std::size_t>(m - 1)];
  };
  const std::vector<int> br = bases(reals), bi = bases(ints), bc = bases(texts);
  // Each model's character constants from a new element of the pool.
  std::vector<std::vector<std::string>> pools(static_cast<std::size_t>(nm) + 1);
  for (const Constant& c : texts) pools[static_cast<std::size_t>(c.model)].push_back(c.text);
  std::vector<int> elements(static_cast<std::size_t>(nm) + 1, 0);
  for (int m = 1; m <= nm; ++m) {
    std::size_t chars = 0;
    for (const auto& t : pools[static_cast<std::size_t>(m)]) chars += t.size() + 1;
    elements[static_cast<std::size_t>(m)] =
        elements[static_cast<std::size_t>(m - 1)] + static_cast<int>((chars + 132) / 133);
  }
  std::size_t array_chars = 0;
  for (const auto& t : array_texts) array_chars += t.size() + 1;
  int descriptor_words = 0;
  for (const Array& a : arrays) descriptor_words += static_cast<int>(a.descriptor.size());
  const int nuc = static_cast<int>(reals.size() + ints.size() + texts.size());

  gar_deallocate_all();
  FLAGS = FlagsRecord{};
  FLAGS(fw_numthermalnodes) = static_cast<int>(thermal.size());
  FLAGS(fw_numlinearconds) = static_cast<int>(gl.size());
  FLAGS(fw_numfluidicconds) = static_cast<int>(gf.size());
  FLAGS(fw_numradiativeconds) = static_cast<int>(gr.size());
  FLAGS(fw_numvfacconds) = static_cast<int>(gv.size());
  FLAGS(fw_numrealuserconstants) = static_cast<int>(reals.size());
  FLAGS(fw_numintegeruserconstants) = static_cast<int>(ints.size());
  FLAGS(fw_numcharuserelements) = elements.back();
  FLAGS(fw_numcharuserconstants) = static_cast<int>(texts.size());
  FLAGS(fw_numcclocalint) = local_int_constants;
  FLAGS(fw_numalluserconstants) = nuc;
  FLAGS(fw_lenarrayinfolist) = descriptor_words;
  FLAGS(fw_numallarrays) = static_cast<int>(arrays.size());
  FLAGS(fw_numrealarrayelements) = static_cast<int>(array_reals.size());
  FLAGS(fw_numintegerarrayelements) = static_cast<int>(array_ints.size());
  FLAGS(fw_numchararrayelements) = static_cast<int>((array_chars + 132) / 133);
  FLAGS(fw_numsubmodels) = nm;
  FLAGS(fw_dystor) = dystor;
  FLAGS(fw_nextdynamiccorereal) = 1;
  FLAGS(fw_numfluidnodes) = static_cast<int>(fluid.size());
  FLAGS(fw_nummassflowlinks) = static_cast<int>(links.size());
  FLAGS(fw_nextdynamiccoreint) = 1;
  FLAGS(fw_numnodealiases) = static_cast<int>(aliases.size());
  gar_ArraySizes s;
  s.larrinfo = FLAGS(fw_lenarrayinfolist);
  s.dystor = dystor;
  s.mdrows = 18;
  s.lpcsfluid = static_cast<int>(fluid_list.size());
  s.lpcsth = static_cast<int>(compact.size());
  s.lpcsold = static_cast<int>(linked.size());
  s.narrays = FLAGS(fw_numallarrays);
  s.nucn = nuc;
  s.ncharel = FLAGS(fw_numchararrayelements);
  s.ncharuc = FLAGS(fw_numcharuserconstants);
  s.ncharpool = FLAGS(fw_numcharuserelements);
  s.ngf = FLAGS(fw_numfluidicconds);
  s.nf = FLAGS(fw_numfluidnodes);
  s.nintel = FLAGS(fw_numintegerarrayelements);
  s.nintuc = FLAGS(fw_numintegeruserconstants);
  s.ngl = FLAGS(fw_numlinearconds);
  s.nl = FLAGS(fw_nummassflowlinks);
  s.nalias = FLAGS(fw_numnodealiases);
  s.ngr = FLAGS(fw_numradiativeconds);
  s.nrealel = FLAGS(fw_numrealarrayelements);
  s.nrealuc = FLAGS(fw_numrealuserconstants);
  s.nm = nm;
  s.nt = FLAGS(fw_numthermalnodes);
  s.nchent = static_cast<int>(char_entities.size());
  s.nintent = static_cast<int>(int_entities.size());
  s.nrealent = static_cast<int>(real_entities.size());
  s.ngv = FLAGS(fw_numvfacconds);
  gar_allocate(s);

  // The tree: levels, subtree sizes (a model and the deeper ones after it),
  // names, statuses.
  for (int m = 1; m <= nm; ++m) {
    const Model& mm = models[static_cast<std::size_t>(m - 1)];
    int size = 1;
    while (m + size <= nm && models[static_cast<std::size_t>(m + size - 1)].level > mm.level) ++size;
    md_level(m) = mm.level;
    md_subtreesize(m) = size;
    gar_modelnames(m) = mm.name;
    gar_submodelnames(m) = mm.name;
    gar_modelstatuses(m) = "A";
  }
  // The bases. The names of a model's constants run real, integer,
  // character, from the end of the names of the models before it.
  std::vector<int> real_names(br.size()), int_names(br.size()), char_names(br.size());
  for (std::size_t k = 0; k < br.size(); ++k) {
    const bool model = k + 1 < br.size();  // the last column holds the totals
    real_names[k] = br[k] + bi[k] + bc[k];
    int_names[k] = real_names[k] + (model ? br[k + 1] - br[k] : 0);
    char_names[k] = int_names[k] + (model ? bi[k + 1] - bi[k] : 0);
  }
  column(md_thermalnodebase, bases(thermal));
  column(md_fluidnodebase, bases(fluid));
  column(md_linearcondbase, bases(gl));
  column(md_radiativecondbase, bases(gr));
  column(md_fluidiccondbase, bases(gf));
  column(md_vfaccondbase, bases(gv));
  column(md_massflowlinkbase, bases(links));
  column(md_realuserconstbase, br);
  column(md_intuserconstbase, bi);
  column(md_charuserconstbase, bc);
  column(md_realnamebase, real_names);
  column(md_intnamebase, int_names);
  column(md_charnamebase, char_names);
  column(md_charelementbase, elements);
  column(md_arraybase, bases(arrays));
  column(md_nodealiasbase, bases(aliases));

  auto text = [](auto& element, const char* t) {
    if (t != nullptr) element = t;
  };
  for (std::size_t i = 0; i < thermal.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    gar_thermalnodenums(n) = thermal[i].num;
    text(gar_thermalnodelabels(n), thermal[i].label);
    text(gar_thermalnodestatuses(n), thermal[i].status);
  }
  for (std::size_t j = 0; j < fluid.size(); ++j) {
    const int n = static_cast<int>(j) + 1;
    gar_fluidnodenums(n) = fluid[j].num;
    text(gar_fluidnodelabels(n), fluid[j].label);
    text(gar_fluidnodestatuses(n), fluid[j].status);
  }
  auto conductors = [&](const std::vector<Conductor>& list, plat::Array1<double>& values,
                        plat::Array1<plat::Text<1>>& acts) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      values(static_cast<int>(k) + 1) = list[k].value;
      text(acts(static_cast<int>(k) + 1), list[k].act);
    }
  };
  conductors(gl, gar_linearconds, gar_linearcondacts);
  conductors(gr, gar_radiativeconds, gar_radiativecondacts);
  conductors(gf, gar_fluidicconds, gar_fluidiccondacts);
  conductors(gv, gar_vfacconds, gar_vfaccondacts);
  for (std::size_t k = 0; k < gv.size(); ++k) {
    gar_vfaccondnodepairs(2 * static_cast<int>(k) + 1) = gv[k].a;
    gar_vfaccondnodepairs(2 * static_cast<int>(k) + 2) = gv[k].b;
  }
  for (std::size_t k = 0; k < links.size(); ++k) {
    const int l = static_cast<int>(k) + 1;
    gar_massflowlinkcondnodepairs(2 * l - 1) = links[k].a;
    gar_massflowlinkcondnodepairs(2 * l) = links[k].b;
    gar_massflowlinkflowrates(l) = links[k].flow;
    gar_massflowlinkfittinglosses(l) = links[k].loss;
    text(gar_massflowlinkstatuses(l), links[k].status);
  }

  // User constants: names model by model, real, integer, character; the
  // character values in the model's own elements of the pool, each pointer
  // the value's first character within them.
  int name = 0;
  std::size_t r = 0, i = 0, c = 0;
  for (int m = 1; m <= nm; ++m) {
    for (; r < reals.size() && reals[r].model == m; ++r) {
      gar_userconstnames(++name) = reals[r].name;
      gar_userconstvaluesreal(static_cast<int>(r) + 1) = reals[r].real;
    }
    for (; i < ints.size() && ints[i].model == m; ++i) {
      gar_userconstnames(++name) = ints[i].name;
      gar_userconstvaluesint(static_cast<int>(i) + 1) = ints[i].integer;
    }
    int at = 1;
    for (; c < texts.size() && texts[c].model == m; ++c) {
      gar_userconstnames(++name) = texts[c].name;
      gar_userconstpointerschar(static_cast<int>(c) + 1) = at;
      at += static_cast<int>(std::string_view(texts[c].text).size()) + 1;
    }
    if (!pools[static_cast<std::size_t>(m)].empty())
      fill_pool(gar_userconstvalueschar, pools[static_cast<std::size_t>(m)],
                elements[static_cast<std::size_t>(m - 1)] + 1);
  }

  // User arrays: descriptors one after another, values as given.
  int word = 1;
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    gar_arraynames(static_cast<int>(k) + 1) = arrays[k].name;
    gar_arrayinfopointers(static_cast<int>(k) + 1) = word;
    for (const int w : arrays[k].descriptor) gar_arrayinfolist(word++) = w;
  }
  for (std::size_t k = 0; k < array_reals.size(); ++k) gar_arrayvaluesreal(static_cast<int>(k) + 1) = array_reals[k];
  for (std::size_t k = 0; k < array_ints.size(); ++k) gar_arrayvaluesint(static_cast<int>(k) + 1) = array_ints[k];
  if (!array_texts.empty()) fill_pool(gar_arrayvalueschar, array_texts);
  for (std::size_t k = 0; k < aliases.size(); ++k) {
    gar_nodealiasnames(static_cast<int>(k) + 1) = aliases[k].name;
    gar_nodealiasnumbers(static_cast<int>(k) + 1) = aliases[k].number;
  }

  // Connection lists.
  for (std::size_t k = 0; k < linked.size(); ++k) gar_pcsthermalold(static_cast<int>(k) + 1) = linked[k];
  for (std::size_t n = 0; n < linked_starts.size(); ++n)
    gar_pcsptrsthermalold(static_cast<int>(n) + 1) = linked_starts[n];
  for (std::size_t k = 0; k < compact.size(); ++k) gar_pcsthermal(static_cast<int>(k) + 1) = compact[k];
  for (std::size_t n = 0; n < compact_pointers.size(); ++n)
    for (int w = 1; w <= 6; ++w)
      gar_pcsptrsthermal(w, static_cast<int>(n) + 1) = compact_pointers[n][static_cast<std::size_t>(w - 1)];
  for (std::size_t k = 0; k < fluid_list.size(); ++k) gar_pcsfluid(static_cast<int>(k) + 1) = fluid_list[k];
  for (std::size_t j = 0; j < fluid_starts.size(); ++j) gar_pcsptrsfluid(static_cast<int>(j) + 1) = fluid_starts[j];

  set_user_entities(real_entities, int_entities, char_entities);
  ndssmd_reset_for_tests();
  lschnd_reset_for_tests();
}

}  // namespace tna_test
