// Node lists: the selection of nodes by a submodel reference and a node
// label specification ZLABEL.
//
// Submodel reference: 1 every model; m in 2..NM model m and its subtree; -m
// model m alone; 0 and values beyond +-NM are invalid.
//
// ZLABEL (at most 512 significant characters): blank selects every node;
// text whose first non-blank character is not "#" selects the nodes whose
// label contains it; "#" starts a node-number list:
//   list    := segment { ";" segment }
//   segment := [ name ":" { name ":" } ] item { "," item }
//   item    := value | value "-" value
//   value   := user node number | node alias of the segment's model
// Blanks outside quotes are ignored. A segment without a submodel prefix
// belongs to the reference model itself (not to its subtree); a prefix is
// resolved relative to the reference model.
#pragma once

#include <string_view>

#include "core/file_services.h"
#include "platform/array.h"

// Whether global node `node` lies in the models selected by `modref` and
// matches `zlabel`. ierr 1 invalid reference, 2 a "#" list longer than 512
// characters, or the code of a list error found by LKFNUM; report non-zero
// prints the diagnostics (severity 3).
bool NDOFZL(int modref, int nm, int nt, int node, int report, std::string_view routine, std::string_view zlabel,
            int& ierr);

// result 1 when the "#" list `zlabel` names global node `node`, whose
// segments without prefix belong to model `model`. ierr 1 an unknown alias or
// a value that is not a 32-bit node number, 2 a range whose second value is
// less than the first, 3 consecutive dashes, 4 a range without upper limit;
// a submodel prefix that does not resolve gives LSMINT's status (1 syntax, 2
// invalid or ambiguous) after LSMINT's own diagnostic. `directory` is the
// model directory (slots words per model), `names` the model names.
void LKFNUM(int model, plat::Vec1<const int> directory, int slots, int nm, int node, int report,
            std::string_view routine, CTextVec1 names, std::string_view zlabel, int& result, int& ierr);

// Global indices of the nodes of kind `kind` ("THERMAL", "FLUID", "BOTH")
// in the models bounded by `subref` that `zlabel` selects (as NDOFZL with
// reference `modref`), into list(1..count): thermal indices ascending, then
// fluid indices (NT + fluid index) ascending. inclx 0 leaves out thermal
// nodes of status "X". The capacity is maxn (never more than list.size()).
// ierr 0; 1 for an invalid reference, a full list or an error in the node
// list (each reported). Successful requests are remembered (up to 100 for
// the run) and answered again from memory without evaluating any node; a
// remembered list that leaves out inactive nodes is evaluated again, in its
// place, once the status generation (modeldata/status_changes.h) has moved.
// A successful request warns of the items of a "#" list that select no
// node (warn_unnamed_nodes, once per list text and routine).
void LSCHND(int modref, int maxn, std::string_view kind, int inclx, std::string_view routine, int subref,
            std::string_view zlabel, int& ierr, plat::Vec1<int> list, int& count);

// Code of the warning of an unnamed node in its Reference row.
inline constexpr int kUnnamedNodeCode = 41;

// A "#" list is a filter: an item whose number no node carries selects
// nothing and the rest of the list stands. Such an item is most often a
// slip (a node number mistyped, a node of another model or of another
// kind), so the routines that take a "#" list say so: for the "#" list
// `zlabel` of a request of `routine` (references and kind as LSCHND's; a
// label text, a blank list or a list the request refuses says nothing), a
// warning (severity 2, code kUnnamedNodeCode, `routine` in its Reference
// row) names every item (a number, an alias or a range, with its segment's
// submodel prefix) that no node of the kind in the models the request
// takes carries, once per list text and routine for the run:
//
//   Problem: Node list names no thermal node: 55, SUB1:60-70
//   Current action: Taking the nodes the rest of the list names
//   Info: No thermal node of the main model or its submodels carries any
//         of the numbers
//   Context: htr_Define called with: ZLABEL = #9,55;SUB1:60-70
//
// Inactive nodes carry their numbers: a list that leaves them out does not
// warn of them. True when the list names such an item (warned of now or
// before).
bool warn_unnamed_nodes(int modref, int subref, std::string_view kind, std::string_view routine,
                        std::string_view zlabel);

// The same for a routine that reads one list once for each model first..
// last, with that model alone as the reference (PRNDTB): an item is
// warned of when it selects no node in any of them.
void warn_unnamed_nodes_per_model(int first, int last, std::string_view kind, std::string_view routine,
                                  std::string_view zlabel);

// While one is alive LSCHND gives no warning of unnamed nodes (the routine
// that holds it reads its list per model and warns once for all of them).
struct UnnamedNodeWarningsHeld {
  UnnamedNodeWarningsHeld();
  ~UnnamedNodeWarningsHeld();
  UnnamedNodeWarningsHeld(const UnnamedNodeWarningsHeld&) = delete;
  UnnamedNodeWarningsHeld& operator=(const UnnamedNodeWarningsHeld&) = delete;
};

// Forgets every remembered request. Only tests call this, between models.
void lschnd_reset_for_tests();
