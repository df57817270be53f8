// Inter-model links: reading and widening of the link records, resolution of
// their ends and chaining by end node. Their insertion into the connection
// lists is in link_insertion.cpp, the tied nodes in tied_nodes.cpp, the
// fluid-node model map in fluid_node_models.cpp and the rebasing of array
// descriptors in array_rebasing.cpp.
#include "modeldata/intermodel_links.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "modeldata/global_arrays.h"
#include "modeldata/link_area.h"
#include "modeldata/list_build.h"
#include "modeldata/load_work.h"
#include "modeldata/mdb_readers.h"
#include "modeldata/node_index.h"
#include "platform/text.h"

using namespace linkarea;
using listbuild::find_node;

namespace {

std::string text24(std::string_view s) {
  std::string t(s.substr(0, std::min<std::size_t>(24, s.size())));
  t.resize(24, ' ');
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading and widening.
// ---------------------------------------------------------------------------

void SGTLNK(int worklen, int n, plat::Vec1<int> work, int& status, int orient, int firstcond, int m, int key,
            int unit) {
  status = 0;
  worklen = static_cast<int>(std::min<std::int64_t>(worklen, work.size()));
  if (n < 0 || 5LL * n > worklen) {
    status = 1;
    return;
  }
  int count = 0, st = 0;
  SCOMII(n, worklen, key, unit, work, count, st);
  if (st != 0 || count != 4 * n) {
    status = 1;
    return;
  }
  SLKMOD(orient, n + 1, firstcond, worklen, n, m, work, status);
}

void SLKMOD(int orient, int start, int firstcond, int worklen, int n, int m, plat::Vec1<int> work, int& status) {
  status = 0;
  if (n <= 0) return;
  worklen = static_cast<int>(std::min<std::int64_t>(worklen, work.size()));
  const std::int64_t last = static_cast<std::int64_t>(start) + 4LL * n - 1;
  if (start < 1 || last > worklen || last < 5LL * n) {
    status = 1;
    return;
  }
  // A model number that m would carry beyond the integer range is no model
  // at all: the record is corrupt, and it is refused before any is widened.
  for (int i = 1; i <= n; ++i) {
    const std::int64_t r = start + 4LL * (i - 1);
    for (const std::int64_t model : {std::int64_t{work(r)} + m, std::int64_t{work(r + 2)} + m}) {
      if (model < INT_MIN || model > INT_MAX) {
        status = 1;
        return;
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    const std::int64_t r = start + 4LL * (i - 1);
    int a = work(r) + m, b = work(r + 1), c = work(r + 2) + m, d = work(r + 3);
    int k = firstcond + i - 1;
    if (a > c || (a == c && d < b)) {
      std::swap(a, c);
      std::swap(b, d);
      if (orient != 0) k = -k;
    }
    const std::int64_t o = kRec * (i - 1LL) + 1;
    work(o) = a;
    work(o + 1) = b;
    work(o + 2) = c;
    work(o + 3) = d;
    work(o + 4) = k;
  }
}

// ---------------------------------------------------------------------------
// Resolution of the ends.
// ---------------------------------------------------------------------------

void SLKNDT(int reclen, int nrec, int i, int ntm, int nfm, plat::Vec1<const int> thnums,
            plat::Vec1<const int> flnums, int thbase, int flbase, int nt, plat::Vec1<int> records, int& status) {
  status = 0;
  const NodeIndex* thindex = load_node_index(thnums, ntm);
  const NodeIndex* flindex = load_node_index(flnums, nfm);
  auto find = [](const NodeIndex* index, plat::Vec1<const int> nums, int n, int key) {
    return index ? index->find(key) : find_node(nums, n, key);
  };
  for (int r = 1; r <= nrec; ++r) {
    for (int e = 1; e <= 3; e += 2) {
      const std::int64_t w = static_cast<std::int64_t>(reclen) * (r - 1) + e;
      if (records(w) != i) continue;
      const int node = records(w + 1);
      int p = find(thindex, thnums, ntm, node);
      if (p) {
        records(w + 1) = p + thbase;
      } else if ((p = find(flindex, flnums, nfm, node)) != 0) {
        records(w + 1) = p + flbase + nt;
      } else {
        status = 1;
        return;
      }
      records(w) = 0;
    }
  }
}

void SLKUPD(int i, const ModelLists& lists, int& status) {
  status = 0;
  const plat::Mat2<int> directory = lists.directory;
  const plat::Vec1<const int> thermalnums = lists.thermalnums, fluidnums = lists.fluidnums;
  const plat::Vec1<int> work = lists.core;
  const int worklen = static_cast<int>(work.size()), nt = lists.nt;
  const int tb = directory(md_thermalnodebase, i), ntm = directory(md_thermalnodebase, i + 1) - tb;
  const int fb = directory(md_fluidnodebase, i), nfm = directory(md_fluidnodebase, i + 1) - fb;
  if (ntm <= 0 && nfm <= 0) return;
  if (tb < 0 || tb + std::max(ntm, 0) > thermalnums.size() || fb < 0 || fb + std::max(nfm, 0) > fluidnums.size()) {
    status = 1;
    return;
  }
  const plat::Vec1<const int> th(thermalnums.data() + tb, std::max(ntm, 0));
  const plat::Vec1<const int> fl(fluidnums.data() + fb, std::max(nfm, 0));
  for (int t = 1; t <= 3; ++t) {
    plat::Vec1<int> recs;
    int nrec = 0;
    if (!kind_records(work, worklen, t, recs, nrec)) {
      status = 1;
      return;
    }
    if (nrec == 0) continue;
    SLKNDT(kRec, nrec, i, std::max(ntm, 0), std::max(nfm, 0), th, fl, tb, fb, nt, recs, status);
    if (status != 0) return;
  }
}

void SLKALL(const ModelLists& lists, int& status) {
  status = 0;
  const plat::Mat2<int> directory = lists.directory;
  const plat::Vec1<const int> thermalnums = lists.thermalnums, fluidnums = lists.fluidnums;
  const plat::Vec1<int> work = lists.core;
  const CTextVec1 modelnames(gar_modelnames);
  const int worklen = static_cast<int>(work.size()), nm = lists.nm, nt = lists.nt;
  auto report = [&](int i) {
    const std::string name = (i >= 1 && i <= modelnames.size()) ? text24(modelnames.view(i)) : text24("");
    const std::string msg = "Error in reading model " + name + "(" + plat::int_field(i, 3) + ")@" +
                            "UPDATE INTER-MODEL LINKS" + "  Zerror = " + plat::int_field(status, 2);
    SETERX(msg, 4, 1, "SLKALL");
  };
  // The result of SLKUPD for models 1..nm in turn, in one pass over the
  // records instead of one pass per model: the ends are resolved in the
  // order (model, kind, record, end) up to the first failure, which is
  // found first, and every end after it is left as SLKUPD would leave it.
  struct Model {
    bool skip = true;  // neither thermal nor fluid nodes
    bool bad = false;  // its node slices leave the arrays
    int tb = 0, fb = 0, ntm = 0, nfm = 0;
    // Thermal node numbers that run first, first + 1, ... (as submodels
    // often number their nodes): a number's position is found by subtraction.
    bool th_run = false;
    int th_first = 0;
    const NodeIndex* th = nullptr;
    const NodeIndex* fl = nullptr;
  };
  std::vector<Model> models(static_cast<std::size_t>(std::max(nm, 0)) + 1);
  for (int i = 1; i <= nm; ++i) {
    Model& md = models[static_cast<std::size_t>(i)];
    md.tb = directory(md_thermalnodebase, i);
    md.ntm = directory(md_thermalnodebase, i + 1) - md.tb;
    md.fb = directory(md_fluidnodebase, i);
    md.nfm = directory(md_fluidnodebase, i + 1) - md.fb;
    md.skip = md.ntm <= 0 && md.nfm <= 0;
    if (md.skip) continue;
    md.bad = md.tb < 0 || md.tb + std::max(md.ntm, 0) > thermalnums.size() || md.fb < 0 ||
             md.fb + std::max(md.nfm, 0) > fluidnums.size();
    md.ntm = std::max(md.ntm, 0);
    md.nfm = std::max(md.nfm, 0);
    if (!md.bad && md.ntm > 0) {
      const int* num = thermalnums.data() + md.tb;
      int j = 1;
      while (j < md.ntm && std::int64_t{num[j]} == std::int64_t{num[j - 1]} + 1) ++j;
      md.th_run = j == md.ntm;
      md.th_first = num[0];
    }
  }
  auto thslice = [&](const Model& md) { return plat::Vec1<const int>(thermalnums.data() + md.tb, md.ntm); };
  auto flslice = [&](const Model& md) { return plat::Vec1<const int>(fluidnums.data() + md.fb, md.nfm); };
  // Position (model, kind, record, end) in that order; kind 0 stands for the
  // bounds check that precedes a model's kinds, record 0 for the check of a
  // kind's area that precedes its records.
  using Point = std::array<std::int64_t, 4>;
  const Point none = {std::int64_t{nm} + 1, 0, 0, 0};
  Point fail = none;
  plat::Vec1<int> recs[4];
  int nrec[4] = {0, 0, 0, 0};
  int kinds = 3;  // kinds whose records can be read
  for (int t = 1; t <= 3; ++t) {
    if (!kind_records(work, worklen, t, recs[t], nrec[t])) {
      kinds = t - 1;
      break;
    }
  }
  for (int i = 1; i <= nm && fail == none; ++i) {
    const Model& md = models[static_cast<std::size_t>(i)];
    if (md.skip) continue;
    if (md.bad) fail = {i, 0, 0, 0};
    else if (kinds < 3) fail = {i, kinds + 1, 0, 0};
  }
  // The resolved value of end word w of a record for model i, 0 when i has no such node.
  auto resolve = [&](plat::Vec1<int> r, std::int64_t w, int i) {
    Model& md = models[static_cast<std::size_t>(i)];
    const int node = r(w + 1);
    if (md.th_run) {
      const std::int64_t p = std::int64_t{node} - md.th_first + 1;
      if (p >= 1 && p <= md.ntm) return static_cast<int>(p) + md.tb;
    } else if (md.ntm > 0) {
      if (!md.th) md.th = load_node_index(thslice(md), md.ntm);
      const int p = md.th ? md.th->find(node) : find_node(thslice(md), md.ntm, node);
      if (p) return p + md.tb;
    }
    if (!md.fl && md.nfm > 0) md.fl = load_node_index(flslice(md), md.nfm);
    const int p = md.fl ? md.fl->find(node) : find_node(flslice(md), md.nfm, node);
    return p ? p + md.fb + nt : 0;
  };
  auto reached = [&](int i) { return i >= 1 && i <= nm && !models[static_cast<std::size_t>(i)].skip; };
  // The resolved values, two per record, kept for the second pass.
  std::int64_t words = 0;
  for (int t = 1; t <= kinds; ++t) words += 2LL * nrec[t];
  LoadWords values(LoadArea::Compact, words, LoadFill::Any);
  int* value = values.data();
  for (int t = 1; t <= kinds; ++t) {
    for (int rr = 1; rr <= nrec[t]; ++rr, value += 2) {
      for (int e = 1; e <= 3; e += 2) {
        const std::int64_t w = kRec * (rr - 1LL) + e;
        const int i = recs[t](w);
        if (!reached(i) || Point{i, t, rr, e} >= fail) continue;
        if (models[static_cast<std::size_t>(i)].bad) continue;
        value[e / 2] = resolve(recs[t], w, i);
        if (value[e / 2] == 0) fail = {i, t, rr, e};
      }
    }
  }
  value = values.data();
  for (int t = 1; t <= kinds; ++t) {
    for (int rr = 1; rr <= nrec[t]; ++rr, value += 2) {
      for (int e = 1; e <= 3; e += 2) {
        const std::int64_t w = kRec * (rr - 1LL) + e;
        const int i = recs[t](w);
        if (reached(i) && Point{i, t, rr, e} < fail) {
          recs[t](w + 1) = value[e / 2];
          recs[t](w) = 0;
        }
      }
    }
  }
  if (fail != none) {
    status = 1;
    report(static_cast<int>(fail[0]));
    return;
  }
  // An end naming no model of the tree is never resolved: refuse it here
  // rather than chain a raw node number.
  for (int t = 1; t <= 3; ++t) {
    plat::Vec1<int> recs;
    int nrec = 0;
    if (!kind_records(work, worklen, t, recs, nrec)) status = 1;
    for (int r = 1; r <= nrec && status == 0; ++r) {
      const std::int64_t o = kRec * (r - 1LL);
      if (recs(o + 1) != 0 || recs(o + 3) != 0) status = 1;
    }
    if (status != 0) {
      report(nm);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Chains.
// ---------------------------------------------------------------------------

void SLKNDS(int nnodes, int reclen, int nrec, plat::Vec1<int> records, plat::Vec1<int> head1,
            plat::Vec1<int> head2) {
  for (int e = 1; e <= 3; e += 2) {
    plat::Vec1<int> head = e == 1 ? head1 : head2;
    for (int n = nrec; n >= 1; --n) {
      const std::int64_t o = static_cast<std::int64_t>(reclen) * (n - 1);
      const int v = records(o + e + 1);
      if (v < 1 || v > nnodes) continue;
      if (head(v) != 0) records(o + e) = head(v);
      head(v) = n;
    }
  }
}

void SLKPTS(const ModelLists& lists, int& status) {
  status = 0;
  const plat::Vec1<int> work = lists.core;
  const int worklen = static_cast<int>(work.size());
  const int nn = lists.nt + lists.nf;
  if (!heads_fit(worklen, nn)) {
    status = 1;
    return;
  }
  for (int c = 1; c <= 6; ++c) {
    plat::Vec1<int> h = head_column(work, worklen, nn, c);
    std::fill(h.begin(), h.end(), 0);
  }
  for (int t = 1; t <= 3; ++t) {
    plat::Vec1<int> recs;
    int nrec = 0;
    if (!kind_records(work, worklen, t, recs, nrec)) {
      status = 1;
      return;
    }
    if (nrec == 0) continue;
    SLKNDS(nn, kRec, nrec, recs, head_column(work, worklen, nn, 2 * t - 1), head_column(work, worklen, nn, 2 * t));
  }
}
