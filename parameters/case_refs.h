// Parameter-case references: node references to lists of internal node
// numbers (thermal 1..NT, then fluid NT+1..NT+NF), conductor references to
// pairs of node lists with the submodels whose items are searched, the
// searches of conductors and links between two node lists, and the index
// part of array references.
//
// Every routine reports its failures with severity 3, its own name and the
// status as code; statuses of the model-data services it calls pass through.
#pragma once

#include <functional>
#include <string_view>

#include "platform/array.h"

// Node reference [path:]form (number, "*", "*-ONLY", 'label or #list',
// alias, character user constant) in submodel `submodel`, into list(1..count).
// The capacity must be at least NT + NF. status 0..9.
void PARNDS(std::string_view ref, int submodel, int capacity, plat::Vec1<int> list, int& count, int& status);
// Nodes whose label contains `text` ("#" first: a node-number list) in
// submodel `submodel` and its subtree (negative -m: m alone). report 0
// suppresses the diagnostics. status 0..2 or an LNDSZL status.
void NDSOZL(std::string_view text, int submodel, plat::Vec1<int> list, int capacity, int report, int& count,
            int& status);
// "#" node-number list of submodel `submodel`; `caller` begins its messages.
// list(1..capacity) is used as a mask. status 0..4 or an LSMINT status.
void LNDSZL(std::string_view text, int submodel, plat::Vec1<int> list, int capacity, int report,
            std::string_view caller, int& count, int& status);
// A conductor reference as PARCNP parses it: the two node lists in the
// integer work space (na nodes from word ia, nb from word ib), the sequence
// number (0 when absent) and the submodels mfirst..mlast whose items are
// searched.
struct ParCondRef {
  int na = 0, nb = 0, ia = 0, ib = 0, seq = 0, mfirst = 0, mlast = 0;
};
// Conductor reference [path:](nodes1,nodes2[,seq]), [path:]("*") or
// [path:]("*-ONLY"). The two node lists go to core(ia..ia+na-1) and
// core(ib..ib+nb-1) above the stack top `top`, which is left raised past
// them (the caller restores it). status 0..7 or a PARNDS status.
void PARCNP(std::string_view ref, int submodel, int dystor, int nm, int nf, int nt, plat::Vec1<int> core, int& top,
            ParCondRef& parsed, int& status);

// A search of the conductors or links between two node lists: the items
// numbered first..last of a kind that join a node of A (na nodes) to a node
// of B (nb nodes), and of the matches of each node pair the seq-th (0: all).
struct ParCondSearch {
  plat::Vec1<const int> a;
  int na = 0;
  plat::Vec1<const int> b;
  int nb = 0;
  int seq = 0;
  int first = 0, last = 0;
};
// The search a parsed reference asks for among the items of the kind whose
// cumulative bases are in directory slot `slot` (the items of the submodels
// mfirst..mlast), its node lists read from the integer work space.
ParCondSearch par_cond_search(const ParCondRef& ref, int slot);

// Items of thermal sub-list `sublist` (1 GL, 3 GR, 5 GF of the compact lists
// pcs/ptrs) that the search matches, appended to out(nout + 1 ..). status 0.
void PARGNP(const ParCondSearch& search, plat::Vec1<const int> pcs, plat::Mat2<const int> ptrs, int nf, int nt,
            int sublist, plat::Vec1<int> out, int& nout, int& status);
// The same over the fluid connection lists: kind 1 links, 2 GL, 3 GR, 4 GF;
// `slot` the directory slot of the item kind (17, 4, 6, 5). status 0.
void PARGFP(const ParCondSearch& search, plat::Vec1<const int> linkpairs, plat::Vec1<const int> pcsfluid,
            plat::Vec1<const int> ptrsfluid, int kind, int slot, int nf, int nt, plat::Vec1<int> out, int& nout,
            int& status);
// The GV items of the search, whose node pair is (a, b), a in A, b in B, as
// the two-key bisection (SOFNDM) of each pair (a, b) of A x B in that order
// over the items' pairs finds them: from the first of the equal pairs where
// the search ends, the whole group (seq 0) or the seq-th pair from there
// when it is the same pair. Over pairs out of ascending order (a range over
// several models) the bisection misses some pairs; they are missed here too.
// Calls take(item, its sequence number) for each, in that order: the heading
// of a CSV table's GV item and the search of its rows and statements both
// take these. The work grows with the items and the lists (and a sort), not
// with A x B. False, with no call, when the range holds no item (each pair's
// search fails).
bool gv_matches(const ParCondSearch& search, plat::Vec1<const int> gvpairs,
                const std::function<void(int, int)>& take);
// GV items of the search; status 1 when a pair search fails (the range
// holds no GV item).
void PARGGV(const ParCondSearch& search, plat::Vec1<const int> gvpairs, plat::Vec1<int> out, int& nout, int& status);
// Submodel owning item `item` of the kind whose cumulative bases are in
// directory slot `slot`; 0 when none.
int SUBMDE(int item, int slot);
// Index part "(i[,j[,k]])" of a reference to user array `narray`: type (1
// integer, 2 real, 3 character), first value position, number of
// dimensions, dims(1..3), range(1..6) (first and last index of dimension d at
// 2d - 1 and 2d), range flag (1 when an index is "*"). status 0..5 or 7.
void PARAIN(int narray, std::string_view text, int& type, int& first, int& ndim, plat::Vec1<int> dims,
            plat::Vec1<int> range, int& rangeflag, int& status);
