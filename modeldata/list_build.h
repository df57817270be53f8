// Pieces the per-model builders of the connection lists and their merge
// share (connection_lists.h states the list formats and the routines): a
// model's node numbers as a slice to look nodes up in, entries bucketed by
// node, and a model's conductor node pairs with the faults of their order.
//
// The builders produce each model's local list in one forward pass with
// per-model scratch only: conductors are bucketed by node (chains or a
// counting pass), never rescanned per node, so a model is built in time
// linear in its nodes and conductors (plus the binary searches of its node
// numbers).
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modeldata/connection_lists.h"
#include "modeldata/node_index.h"
#include "platform/array.h"

namespace listbuild {

inline int sgn(long long x) { return x < 0 ? -1 : 1; }

// Whether list `key` is marked present in a list directory of pairs
// (pair k at words dim1 * (k - 1) + 1, + 2).
inline bool list_present(plat::Vec1<const int> dir, int dim1, int key) {
  const std::int64_t w = static_cast<std::int64_t>(dim1) * (key - 1) + 2;
  return dim1 >= 2 && w >= 1 && w <= dir.size() && dir(w) != 0;
}

// Position (1..n) of node number `key` among the ascending nodes(1..n), 0 when absent.
int find_node(plat::Vec1<const int> nodes, int n, int key);

// A model's node numbers (thermal or fluid) as an ascending slice, with the
// load's index of the slice when a load runs.
struct NodeSlice {
  plat::Vec1<const int> nums;
  int n = 0;
  const NodeIndex* index = nullptr;
  NodeSlice() = default;
  NodeSlice(plat::Vec1<const int> v, int count) : nums(v), n(count), index(load_node_index(v, count)) {}
  // The number's magnitude is looked up (a stored node number may carry a
  // sign); the lowest integer has none and is looked up as it is.
  int find(int key) const {
    key = magnitude(key);
    return index ? index->find(key) : find_node(nums, n, key);
  }
  // Starts fetching what find(key) reads first (nothing without a table).
  void prefetch(int key) const {
    if (index) index->prefetch(magnitude(key));
  }
  static int magnitude(int key) { return key < 0 && key != INT_MIN ? -key : key; }
};

// The thermal and fluid node numbers of the record's model (empty when the
// model has none or the directory does not fit the arrays).
NodeSlice thermal_slice(const ModelLists& l);
NodeSlice fluid_slice(const ModelLists& l);

// Entries bucketed by node, in the order they were added per node
// (a counting pass, then a fill pass).
struct Buckets {
  std::vector<int> start;  // nodes + 2 words: entries of node n at [start[n], start[n+1])
  std::vector<int> data;   // neighbour, conductor, ...
  std::vector<int> fill;
  void init(int nodes) {
    start.assign(static_cast<std::size_t>(nodes) + 2, 0);
    data.clear();
    fill.clear();
  }
  void count(int node) { ++start[static_cast<std::size_t>(node) + 1]; }
  void finish_count() {
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    data.assign(2 * static_cast<std::size_t>(start.back()), 0);
    fill.assign(start.begin(), start.end());
  }
  void add(int node, int neighbour, int cond) {
    const std::size_t at = 2 * static_cast<std::size_t>(fill[static_cast<std::size_t>(node)]++);
    data[at] = neighbour;
    data[at + 1] = cond;
  }
  template <class F>
  void each(int node, F f) const {
    if (start.empty()) return;
    for (int i = start[static_cast<std::size_t>(node)]; i < start[static_cast<std::size_t>(node) + 1]; ++i)
      f(data[2 * static_cast<std::size_t>(i)], data[2 * static_cast<std::size_t>(i) + 1]);
  }
  // Appends the (neighbour, conductor) pairs of a node to a local list.
  void append(int node, std::vector<int>& out) const {
    each(node, [&](int nb, int c) {
      out.push_back(nb);
      out.push_back(c);
    });
  }
};

// Copies a model's finished local list into the list array at fill, within
// the array's first `bound` words, and advances fill. False when it does not fit.
bool store_local_list(const std::vector<int>& loc, int bound, plat::Vec1<int> array, int& fill, int& locallen);

// Pairs of one conductor kind of the model being built: pair k = (p(2k-1), p(2k)).
// The sign a second node's stored number gives an entry's conductor, by
// kind (GL, GR, GF): GF entries carry the flow direction.
inline constexpr int kSign[3] = {1, 1, -1};

struct PairList {
  plat::Vec1<const int> p;
  int n = 0;
  int a(int k) const { return p(2 * k - 1); }
  int b(int k) const { return p(2 * k); }
};

// What the chained builder and the complete-matrix scan find wrong in a
// model's node-pair lists (lists 69, 70, 71, indexed 0, 1, 2 here): the
// first pair out of order, and per kind the conductors found touching a
// fluid node.
struct PairFault {
  enum What { None, Unsorted, Reversed };
  What what = None;
  int kind = 0;    // 0 GL, 1 GR, 2 GF
  int pair = 0;    // its number in its list
  int before = 0;  // Unsorted: the pair it follows
  int fluid[3] = {0, 0, 0};
  void note(What w, int k, int j, int prev) {
    if (what != None) return;
    what = w;
    kind = k;
    pair = j;
    before = prev;
  }
  bool any() const { return what != None || fluid[0] > 0 || fluid[1] > 0 || fluid[2] > 0; }
};

// The order a cursor over a pair list relies on, checked one pair at a
// time: first nodes ascending in the model's node order (pa, the first
// node's position), and for GL and GR the first node before the second.
// Pairs whose first node is not a node of the model are passed by.
struct PairOrder {
  int kind;
  int last_j = 0, last_pa = 0;
  explicit PairOrder(int k) : kind(k) {}
  void see(int j, int pa, int pb, PairFault& fault) {
    if (pa == 0) return;
    if (pa < last_pa) fault.note(PairFault::Unsorted, kind, j, last_j);
    if (kind < 2 && pb != 0 && pa > pb) fault.note(PairFault::Reversed, kind, j, 0);
    last_j = j;
    last_pa = pa;
  }
};

// Node-pair list of a kind, checked against its array.
bool pair_list(plat::Array1<std::int32_t>& arr, int words, PairList& pl);

// The chained form of a model's thermal local list, straight into
// out[0 .. cap) (thermal_list_chained.cpp): each node's GL, GR and GF
// sub-lists, the GR one followed by the node's entries of the complete
// radiative matrix (matrix), each closed by (jump, 0). Each node's first
// word is written to starts[n - 1] as start_base + its local position + 1
// when starts is given. Returns the length, or -1 when it does not fit or
// the pairs are at fault (fault says which).
std::int64_t chained_list(const PairList (&kinds)[3], const int (&counts)[3], const NodeSlice& th,
                          const NodeSlice& fl, const Buckets& matrix, int* out, std::int64_t cap, PairFault& fault,
                          int* starts, int start_base);

// The fatal diagnostic of a failed build: text + the model number in 3
// columns, code 2, with the step (building the lists of model m) and `info`,
// what failed and the counts that decided.
void report_build_failure(std::string_view text, int m, std::string_view routine, const std::string& info);

// The info of a local list that does not fit the words its FLAGS word
// gives: `words` for the model after `fill` of the models before.
std::string list_room_info(const char* kind, int word, std::int64_t fill, std::int64_t words, int nodes,
                           int per_node, std::int64_t bound);

}  // namespace listbuild
