// The update of a model's mass-flow links (LOADUP, with SGVNOD) and the
// merge of its local lists into the global ones (SIMPCS), with the
// mass-flow links between models entered as their nodes are written.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/diagnostics.h"
#include "core/global_records.h"
#include "core/search_sort.h"
#include "modeldata/connection_lists.h"
#include "modeldata/global_arrays.h"
#include "modeldata/intermodel_links.h"
#include "modeldata/list_build.h"
#include "modeldata/mdb_readers.h"
#include "modeldata/node_index.h"

using namespace listbuild;

namespace {

// Next word of a list read by the reading rule, within 1..len; false at a
// position outside the list.
inline bool in_list(std::int64_t p, std::int64_t len) { return p >= 1 && p <= len; }

}  // namespace

void SGVNOD(plat::Vec1<int> words, int nwords, plat::Vec1<const int> nodenums, int nnodes, int base, int& status,
            int* missing) {
  status = 0;
  if (nwords > words.size()) {
    status = 1;
    return;
  }
  const NodeIndex* index = load_node_index(nodenums, nnodes);
  for (int i = 1; i <= nwords; ++i) {
    const int p = index ? index->find(words(i)) : find_node(nodenums, nnodes, words(i));
    if (p == 0) {
      status = 1;
      if (missing != nullptr) *missing = i;
      return;
    }
    words(i) = p + base;
  }
}

namespace {

constexpr int kRec = 5;

// The inter-model mass-flow link records waiting in the integer core:
// core(9) first word, core(10) words in use.
int link_records(plat::Vec1<int> core) { return core.size() >= 11 ? core(10) / kRec : 0; }

bool link_area_valid(plat::Vec1<int> core) {
  if (core.size() < 11) return false;
  const std::int64_t first = core(9), used = core(10);
  return first >= 1 && used >= 0 && used % kRec == 0 && first + used - 1 <= core.size();
}

// Moves the record at `from` (1-based record number among n) forward past
// the records that do not compare greater, keeping the area sorted.
void SOMSRT(plat::Vec1<int> area, int n, int from) {
  int rec[kRec];
  for (int w = 0; w < kRec; ++w) rec[w] = area(kRec * (from - 1) + 1 + w);
  int to = from;
  LoopGuard guard("SOMSRT");
  while (to < n) {
    guard.pass();
    int cmp = 0, st = 0;
    SCOMPX(plat::Vec1<const int>(area.data() + kRec * to, kRec), plat::Vec1<const int>(rec, kRec), kRec, cmp, st);
    if (cmp > 0) break;
    for (int w = 0; w < kRec; ++w) area(kRec * (to - 1) + 1 + w) = area(kRec * to + 1 + w);
    ++to;
  }
  for (int w = 0; w < kRec; ++w) area(kRec * (to - 1) + 1 + w) = rec[w];
}

// Enters the waiting inter-model mass-flow link records of fluid node `node`
// (global fluid index) into its sub-list 1 at list(w..).
bool SADFLN(int node, plat::Vec1<int> core, plat::Vec1<int> list, int& w, int limit) {
  if (!link_area_valid(core)) return true;
  LoopGuard guard("SADFLN");
  for (;;) {
    guard.pass();
    const int n = link_records(core);
    if (n == 0) return true;
    plat::Vec1<int> area = core.from(core(9), static_cast<std::int64_t>(n) * kRec);
    if (area(1) != 0 || area(2) != node) return true;
    const int k = area(5) < 0 ? -area(5) : area(5);
    if (w + 1 >= limit) return false;
    if (area(3) >= 0) {
      // First end: a placeholder waits for the far end's node.
      const int p = w;
      list(w) = -1;
      list(w + 1) = k;
      w += 2;
      if (area(5) > 0 && k >= 1 && 2LL * k <= gar_massflowlinkcondnodepairs.size())
        gar_massflowlinkcondnodepairs(2 * k - 1) = -gar_massflowlinkcondnodepairs(2 * k - 1);
      const int m2 = area(3), n2 = area(4);
      area(3) = -p;
      area(4) = area(2);
      area(1) = m2;
      area(2) = n2;
      SOMSRT(area, n, 1);
    } else {
      // Far end: fill the placeholder, enter the link here, drop the record.
      const int p = -area(3);
      if (p >= 1 && p <= list.size()) list(p) = node;
      list(w) = area(4);
      list(w + 1) = k;
      w += 2;
      core(9) += kRec;
      core(10) -= kRec;
    }
  }
}

}  // namespace

namespace {

// A mass-flow link read with model m names node `number` of model m, which
// is no fluid node of it: `which` says which link and end. Reported before
// the load's own report ends the run.
void link_end_missing(int m, const std::string& which, int number) {
  const std::string model(gar_modelnames(m).trimmed());
  const std::string text = "Mass-flow link names a node its model does not hold@Loading the fluid links of model " +
                           model + "@" + which + ": node " + std::to_string(number) + " is no fluid node of model " +
                           model;
  SETERX(text, 3, 1, "LOADUP");
}

}  // namespace

void LOADUP(ModelLists& l, int& status) {
  const int m = l.m;
  const plat::Mat2<int> directory = l.directory;
  const int nlinkwords = l.mf_link_words;
  const plat::Vec1<int> core = l.core;
  status = 0;
  auto md = [&](int slot, int model) { return directory(slot, model); };
  const int fbase = md(md_fluidnodebase, m);
  const int nfm = md(md_fluidnodebase, m + 1) - fbase;
  const int lbase = md(md_massflowlinkbase, m);
  const int nlm = md(md_massflowlinkbase, m + 1) - lbase;
  const NodeSlice fl = fluid_slice(l);
  const int nm = static_cast<int>(directory.cols()) - 1;
  auto& pairs = gar_massflowlinkcondnodepairs;

  // 1. The model's own links: node numbers to fluid indices.
  if (nlm > 0) {
    if (lbase < 0 || 2LL * (lbase + nlm) > pairs.size()) {
      status = 1;
      return;
    }
    int st = 0, missing = 0;
    SGVNOD(pairs.from(2LL * lbase + 1, 2LL * nlm), 2 * nlm, fl.nums, nfm, fbase, st, &missing);
    if (st != 0) {
      link_end_missing(m,
                       "Link " + std::to_string((missing + 1) / 2) + " of the model, its " +
                           (missing % 2 == 1 ? "first" : "second") + " end",
                       pairs(2LL * lbase + missing));
      status = 1;
      return;
    }
  }

  // 2. Inter-model links read with this model.
  if (nlinkwords > 0) {
    if (nlinkwords % 4 != 0 || !link_area_valid(core)) {
      status = 1;
      return;
    }
    const int n = nlinkwords / 4;
    const std::int64_t s0 = static_cast<std::int64_t>(core(9)) + core(10);
    const int first = md(md_massflowlinkbase, m + 1) + 1;
    if (s0 + static_cast<std::int64_t>(kRec) * n > std::min<std::int64_t>(core(11), core.size() + 1) ||
        2LL * (first + n - 1) > pairs.size() || first < 1) {
      status = 1;
      return;
    }
    for (int i = 1; i <= n; ++i) {
      const std::int64_t r = s0 + 4LL * (i - 1);
      const int m1 = core(r), n1 = core(r + 1), m2 = core(r + 2), n2 = core(r + 3);
      pairs(2LL * (first + i - 1) - 1) = (m1 < m2 || (m1 == m2 && n2 >= n1)) ? 1 : -1;
    }
    int st = 0;
    DBCOPI(static_cast<int>(core.size()), 4 * n, static_cast<int>(s0), static_cast<int>(s0) + n, core, st);
    if (st != 0) {
      status = 1;
      return;
    }
    plat::Vec1<int> recs = core.from(s0, static_cast<std::int64_t>(kRec) * n);
    SLKMOD(0, n + 1, first, kRec * n, n, m, recs, st);
    if (st != 0) {
      status = 1;
      return;
    }
    // Both ends must lie in this model or one still to be loaded, or they
    // would never be resolved.
    for (int i = 1; i <= n; ++i) {
      const int a = recs(kRec * (i - 1LL) + 1), c = recs(kRec * (i - 1LL) + 3);
      if (a < m || a > nm || c < m || c > nm) status = 1;
    }
    if (status != 0) return;
    directory(md_massflowlinkbase, m + 1) += n;
    core(10) += kRec * n;
  }

  // 3. Resolve the ends that belong to this model.
  const int nrec = link_records(core);
  if (nrec == 0) return;
  if (!link_area_valid(core)) {
    status = 1;
    return;
  }
  plat::Vec1<int> area = core.from(core(9), static_cast<std::int64_t>(nrec) * kRec);
  bool any = false;
  for (int r = 1; r <= nrec; ++r) {
    for (int e = 1; e <= 3; e += 2) {
      const std::int64_t w = kRec * (r - 1LL) + e;
      if (area(w) != m) continue;
      const int p = fl.find(area(w + 1));
      if (p == 0) {
        link_end_missing(m, "A link between models", area(w + 1));
        status = 1;
        return;
      }
      area(w + 1) = p + fbase;
      area(w) = 0;
      any = true;
    }
  }
  if (any) {
    int st = 0, dup = 0;
    SSMSRT(kRec, nrec, area, st, dup);
    if (st != 0) {
      status = 1;
      return;
    }
  }
  // 4. Links with both ends resolved get their node pair in the link's own direction.
  for (int r = 1; r <= nrec; ++r) {
    const std::int64_t o = kRec * (r - 1LL);
    if (area(o + 1) != 0) break;
    if (area(o + 3) > 0 || area(o + 5) <= 0) continue;
    const int k = area(o + 5);
    if (2LL * k > pairs.size()) {
      status = 1;
      return;
    }
    if (pairs(2 * k - 1) == 1) {
      pairs(2 * k - 1) = area(o + 2);
      pairs(2 * k) = area(o + 4);
    } else {
      pairs(2 * k - 1) = area(o + 4);
      pairs(2 * k) = area(o + 2);
    }
    area(o + 5) = -k;
  }
}

namespace {

// The directory's bases of the record's model.
struct ModelBases {
  int nt, tbase, ntm, fbase, nfm, lkbase;
  int cbase[3];  // GL, GR, GF
};
ModelBases model_bases(const ModelLists& l) {
  auto md = [&](int slot, int model) { return l.directory(slot, model); };
  const int m = l.m;
  ModelBases b{};
  b.nt = FLAGS(fw_numthermalnodes);
  b.tbase = md(md_thermalnodebase, m);
  b.ntm = md(md_thermalnodebase, m + 1) - b.tbase;
  b.fbase = md(md_fluidnodebase, m);
  b.nfm = md(md_fluidnodebase, m + 1) - b.fbase;
  b.lkbase = md(md_massflowlinkbase, m);
  b.cbase[0] = md(md_linearcondbase, m);
  b.cbase[1] = md(md_radiativecondbase, m);
  b.cbase[2] = md(md_fluidiccondbase, m);
  return b;
}

// Moves the local list (len words before fill) to the tail of arr(1..total)
// and sets fill back; returns the tail's first word, 0 when there is no
// local list, -1 (with status) when the move fails.
int to_tail(plat::Vec1<int> arr, int total, int len, int& fill, int& status) {
  if (len <= 0) return 0;
  fill -= len;
  const int src = fill + 1, tail = total - len + 1;
  if (src < 1 || tail < src) {
    status = 1;
    return -1;
  }
  if (tail > src) {
    int st = 0;
    DBCOPI(total, len, src, tail, arr, st);
    if (st != 0) {
      status = st;
      return -1;
    }
  }
  return tail;
}

}  // namespace

void SIMPCS(ModelLists& l, int& status) {
  SLKPCS(l, status);
  if (status == 0) SFLPCS(l, status);
}

void SLKPCS(ModelLists& l, int& status) {
  status = 0;
  const auto [nt, tbase, ntm, fbase, nfm, lkbase, cbase] = model_bases(l);
  int& thfill = l.thfill;
  const int thlen = l.thlen;
  const ModelLists::ChainedNote note = l.chained;
  l.chained = {};
  const std::int64_t th_total = std::min<std::int64_t>(l.thsize, gar_pcsthermalold.size());
  if (ntm > 0 && thlen > 0 && note.list == gar_pcsthermalold.data() && note.fill == thfill - thlen &&
      note.len == thlen && note.fill >= 0 && th_total - thlen >= note.fill && tbase >= 0 &&
      tbase + ntm <= gar_pcsptrsthermalold.size()) {
    // The chained local list just built: every sub-list closes with
    // (jump, 0), so the global list has its length and each word takes the
    // place of its local word. Rebasing in place gives what the move to the
    // tail and the rewrite from the front give, the tail cleared included.
    const int total = static_cast<int>(th_total);
    thfill -= thlen;
    const int tail = total - thlen + 1;
    int* a = gar_pcsthermalold.data();
    std::int64_t w = thfill;  // zero-based
    // With every base 0 and the list at the start of the array, the local
    // list is already the global one: only the node starts are taken, and
    // the builder has written them already unless the note says otherwise.
    const bool as_is = thfill == 0 && tbase == 0 && cbase[0] == 0 && cbase[1] == 0 && cbase[2] == 0;
    if (as_is && note.starts) w = thfill + thlen;
    for (int n = 1; n <= ntm && as_is && !note.starts; ++n) {
      gar_pcsptrsthermalold(n) = static_cast<int>(w + 1);
      for (int k = 0; k < 3; ++k) {
        while (a[w] >= 0) w += 2;
        w += 2;
      }
    }
    for (int n = 1; n <= ntm && !as_is; ++n) {
      gar_pcsptrsthermalold(tbase + n) = static_cast<int>(w + 1);
      for (int k = 0; k < 3; ++k) {
        for (;;) {
          const int v = a[w];
          if (v < 0) break;
          const int c = a[w + 1];
          a[w] = v <= ntm ? v + tbase : v - ntm + nt + fbase;
          a[w + 1] = c + sgn(c) * cbase[k];
          w += 2;
        }
        a[w] = -static_cast<int>(w + 2);
        w += 2;
      }
    }
    std::fill(a + (std::max<std::int64_t>(w + 1, tail) - 1), a + total, 0);
    thfill = static_cast<int>(w);
  } else if (ntm > 0) {
    plat::Vec1<int> arr = gar_pcsthermalold.view();
    const int total = static_cast<int>(std::min<std::int64_t>(l.thsize, arr.size()));
    const int tail = to_tail(arr, total, thlen, thfill, status);
    if (tail < 0) return;
    if (tbase < 0 || tbase + ntm > gar_pcsptrsthermalold.size()) {
      status = 1;
      return;
    }
    int r = tail;  // next unread local word (0: no local list)
    const int unread_limit = tail ? tail : total + 1;
    int w = thfill + 1;
    LoopGuard guard("SLKPCS");
    for (int n = 1; n <= ntm; ++n) {
      gar_pcsptrsthermalold(tbase + n) = w;
      for (int k = 0; k < 3; ++k) {
        if (tail) {
          for (;;) {
            guard.pass();
            if (!in_list(r, total)) {
              status = 1;
              return;
            }
            const int v = arr(r);
            if (v > 0) {
              if (r + 1 > total) {
                status = 1;
                return;
              }
              const int c = arr(r + 1);
              r += 2;
              if (w + 1 >= r) {
                status = 1;
                return;
              }
              arr(w) = v <= ntm ? v + tbase : v - ntm + nt + fbase;
              arr(w + 1) = c + sgn(c) * cbase[k];
              w += 2;
            } else if (v < 0) {
              r = tail + (-v) - 1;
            } else {
              ++r;
              break;
            }
          }
        }
        const int limit = tail ? r : unread_limit;
        if (w + 1 >= limit) {
          status = 1;
          return;
        }
        arr(w) = -(w + 1);
        arr(w + 1) = 0;
        w += 2;
      }
    }
    if (tail) std::fill(arr.data() + (std::max(w, tail) - 1), arr.data() + total, 0);
    thfill = w - 1;
  }
}

void SFLPCS(ModelLists& l, int& status) {
  status = 0;
  // Plain copies, not a structured binding: the lambdas below capture them.
  const ModelBases b = model_bases(l);
  const int tbase = b.tbase, fbase = b.fbase, nfm = b.nfm, lkbase = b.lkbase;
  const int* const cbase = b.cbase;
  int& flfill = l.flfill;
  const int fllen = l.fllen;
  if (nfm <= 0) return;
  plat::Vec1<int> arr = gar_pcsfluid.view();
  const int total = static_cast<int>(std::min<std::int64_t>(l.flsize, arr.size()));
  const int tail = to_tail(arr, total, fllen, flfill, status);
  if (tail < 0) return;
  if (fbase < 0 || fbase + nfm > gar_pcsptrsfluid.size()) {
    status = 1;
    return;
  }
  int r = tail;
  int w = flfill + 1;
  LoopGuard guard("SFLPCS");
  auto limit = [&] { return tail ? r : total + 1; };
  // Copies one local sub-list: kind 0 links, 1..3 conductors.
  auto copy_sub = [&](int k) -> bool {
    for (;;) {
      guard.pass();
      if (!in_list(r, total)) return false;
      const int v = arr(r);
      if (v > 0) {
        if (r + 1 > total) return false;
        const int c = arr(r + 1);
        r += 2;
        if (w + 1 >= limit()) return false;
        if (k == 0) {
          arr(w) = v + fbase;
          arr(w + 1) = c + sgn(c) * lkbase;
        } else {
          arr(w) = v + tbase;
          arr(w + 1) = c + sgn(c) * cbase[k - 1];
        }
        w += 2;
      } else if (v < 0) {
        r = tail + (-v) - 1;
      } else {
        ++r;
        return true;
      }
    }
  };
  for (int j = 1; j <= nfm; ++j) {
    gar_pcsptrsfluid(fbase + j) = w;
    if (tail && !copy_sub(0)) {
      status = 1;
      return;
    }
    if (!SADFLN(fbase + j, l.core, arr, w, limit())) {
      status = 1;
      return;
    }
    if (w + 1 >= limit()) {
      status = 1;
      return;
    }
    arr(w) = -(w + 1);
    arr(w + 1) = 0;
    w += 2;
    for (int k = 1; k <= 3; ++k) {
      if (tail && !copy_sub(k)) {
        status = 1;
        return;
      }
      if (w >= limit()) {
        status = 1;
        return;
      }
      arr(w) = 0;
      ++w;
    }
  }
  if (tail) std::fill(arr.data() + (std::max(w, tail) - 1), arr.data() + total, 0);
  flfill = w - 1;
}
