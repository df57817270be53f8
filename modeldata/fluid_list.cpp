// The fluid local list of one model (SFPCSA): per fluid node its mass-flow
// links, then the GL, GR and GF conductors that touch it.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/global_records.h"
#include "modeldata/connection_lists.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_build.h"

using namespace listbuild;

void SFPCSA(ModelLists& l, int& status) {
  const int m = l.m;
  int& fill = l.flfill;
  int& locallen = l.fllen;
  const plat::Vec1<const int> fluidcounts(l.fluid_touch, 3);
  status = 0;
  locallen = 0;
  const NodeSlice th = thermal_slice(l);
  const NodeSlice fl = fluid_slice(l);
  const int nfm = fl.n;
  l.flwords = 5 * std::max(nfm, 0);  // a node without entries: its four terminators
  if (nfm <= 0) return;

  auto fail = [&](const std::string& info) {
    report_build_failure("Failed to create FPCS for model ", m, "SFPCSA", info);
    status = 4;
  };

  // The directory's words come from the database: their difference (and
  // the counts' sum) is taken wide, so that no word can overflow it.
  const int lbase = l.directory(md_massflowlinkbase, m);
  const long long links_wide = static_cast<long long>(l.directory(md_massflowlinkbase, m + 1)) - lbase;
  const int nlm = static_cast<int>(std::clamp<long long>(links_wide, INT_MIN, INT_MAX));
  int touch[3] = {0, 0, 0};
  for (int k = 1; k <= 3 && k <= fluidcounts.size(); ++k) touch[k - 1] = std::max(0, fluidcounts(k));
  if (nlm <= 0 && touch[0] == 0 && touch[1] == 0 && touch[2] == 0) return;
  const long long lend = static_cast<long long>(lbase) + nlm;
  if (nlm < 0 || lbase < 0 || 2LL * lend > gar_massflowlinkcondnodepairs.size()) {
    fail("The model's mass-flow links " + std::to_string(lbase + 1LL) + " to " + std::to_string(lend) +
         " lie beyond the " + std::to_string(gar_massflowlinkcondnodepairs.size() / 2) +
         " links of FLAGS word 33");
    return;
  }
  PairList kinds[3];
  if (!pair_list(gar_linearcondnodepairs, l.pair_words[0], kinds[0]) ||
      !pair_list(gar_radiativecondnodepairs, l.pair_words[1], kinds[1]) ||
      !pair_list(gar_fluidiccondnodepairs, l.pair_words[2], kinds[2])) {
    fail("Lists 69 to 71 (GL, GR, GF node pairs) hold " + std::to_string(l.pair_words[0]) + ", " +
         std::to_string(l.pair_words[1]) + " and " + std::to_string(l.pair_words[2]) +
         " integers: 2 for each conductor");
    return;
  }

  int errors = 0;
  // One end of a link or conductor at fluid node `at` (its place among the
  // model's fluid nodes), in the two passes that fill the buckets: counted
  // in the first, entered with the other end and the conductor in the
  // second. An other end that is no node of the model (0) is an error,
  // counted once.
  auto enter = [&errors](Buckets& b, int pass, int at, int other, int cond) {
    if (!other) {
      if (pass == 0) errors += 5;
    } else if (pass == 0) {
      b.count(at);
    } else {
      b.add(at, other, cond);
    }
  };
  // Sub-list 1: the model's own mass-flow links, in index order, at both ends.
  Buckets links;
  {
    const PairList lp{plat::Vec1<const int>(gar_massflowlinkcondnodepairs.data() + 2LL * lbase, 2LL * nlm), nlm};
    std::vector<int> pa(static_cast<std::size_t>(nlm) + 1), pb(static_cast<std::size_t>(nlm) + 1);
    for (int l = 1; l <= nlm; ++l) {
      pa[l] = fl.find(lp.a(l));
      pb[l] = fl.find(lp.b(l));
    }
    links.init(nfm);
    for (int pass = 0; pass < 2; ++pass) {
      for (int l = 1; l <= nlm; ++l) {
        if (pb[l]) enter(links, pass, pb[l], pa[l], l);
        if (pa[l] && pa[l] != pb[l]) enter(links, pass, pa[l], pb[l], l);
      }
      if (pass == 0) links.finish_count();
    }
  }
  // Sub-lists 2..4: conductors touching a fluid node, scanned in index order
  // until the given number of them has been seen.
  Buckets sub[3];
  for (int k = 0; k < 3; ++k) {
    const PairList& pl = kinds[k];
    sub[k].init(nfm);
    for (int pass = 0; pass < 2; ++pass) {
      int left = touch[k];
      for (int c = 1; c <= pl.n && left > 0; ++c) {
        const int fa = fl.find(pl.a(c)), fb = fl.find(pl.b(c));
        if (!fa && !fb) continue;
        --left;
        if (fa) enter(sub[k], pass, fa, th.find(pl.b(c)), c * sgn(static_cast<long long>(pl.b(c)) * kSign[k]));
        if (fb && fb != fa) enter(sub[k], pass, fb, th.find(pl.a(c)), c * sgn(pl.a(c)));
      }
      if (pass == 0) sub[k].finish_count();
    }
  }
  if (errors > 10) {
    fail(std::to_string(errors / 5) +
         " mass-flow links (list 219) or conductors (lists 69 to 71) join a fluid node of the model to a node it "
         "does not hold; more than 2 are refused");
    return;
  }

  std::vector<int> loc;
  for (int j = 1; j <= nfm; ++j) {
    links.append(j, loc);
    const int p = static_cast<int>(loc.size()) + 1;
    loc.push_back(-(p + 1));
    loc.push_back(0);
    for (int k = 0; k < 3; ++k) {
      sub[k].append(j, loc);
      loc.push_back(0);
    }
  }
  const std::int64_t bound = std::min<std::int64_t>(FLAGS(fw_lenpcsfluid), gar_pcsfluid.size());
  if (!store_local_list(loc, FLAGS(fw_lenpcsfluid), gar_pcsfluid.view(), fill, locallen)) {
    fail(list_room_info("fluid", 35, fill, static_cast<std::int64_t>(loc.size()), nfm, 5, bound));
    return;
  }
  l.flwords = static_cast<int>(loc.size());
}
