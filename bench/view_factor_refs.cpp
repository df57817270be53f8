// Speed of the view-factor conductor search of the parameter cases: PARGGV
// (a GV(A,B) reference in a case statement or a row of a CSV table) and the
// heading's enumeration PRHGGV (the columns of a CSV table's GV item).
//
// N thermal nodes (1,000, 10,000 and 100,000, or the sizes given on the
// command line), each the first node of 10 GV conductors to random nodes;
// the reference names every node on both sides (A = B = all nodes, as
// GV(*)). Two tables: the pairs in ascending order, as the loader keeps one
// model's; and several runs, as over ten models whose own pairs are each in
// order, the main model's run also holding one pair from every node of the
// other models (so that the whole range is out of order and the two-key
// bisection finds only some of its pairs). For each size and table the
// program times PARGGV and PRHGGV (writing the heading's names to a unit on
// /dev/null) and, up to 10,000 nodes, the search of every pair of A x B
// with the two-key bisection (SOFNDM) that both give the answer of, and
// checks that all three give the same conductors. The last line gives, for
// the table of several runs (the slower), the ratios at the largest size
// with the reference and the growth of each time between the two largest
// sizes.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/clock.h"
#include "core/search_sort.h"
#include "model/generated_program.h"
#include "parameters/case_refs.h"
#include "parameters/csv_conductors.h"
#include "platform/units.h"
#include "tests/support/small_model.h"

namespace {

using bench::Clock;
using bench::seconds_since;

constexpr int kPartners = 10;
constexpr int kModels = 10;
constexpr int kReferenceLimit = 10000;
constexpr int kUnit = 21;

// Every pair of A x B searched with the two-key bisection, the whole group
// of equal pairs appended.
std::vector<int> by_pairs(const std::vector<int>& pairs, const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> out;
  const int count = static_cast<int>(pairs.size() / 2);
  const plat::Vec1<const int> table(pairs.data(), 2LL * count);
  for (int x : a) {
    for (int y : b) {
      int key[2] = {x, y};
      int st = 0, found = 0, pos = 0;
      SOFNDM(table, 2, count, plat::Vec1<const int>(key, 2), st, found, pos);
      if (st != 0 || found != 1) continue;
      for (int i = pos; i <= count && pairs[2 * i - 2] == x && pairs[2 * i - 1] == y; ++i) out.push_back(i);
    }
  }
  return out;
}

// The GV pairs of N nodes: one ascending run, or kModels runs (see above).
std::vector<int> gv_pairs(int n, bool several) {
  std::mt19937 rng(4242u + static_cast<unsigned>(n) + (several ? 1u : 0u));
  std::uniform_int_distribution<int> node(1, n);
  const int block = std::max(1, n / kModels);
  auto model_of = [&](int a) { return several ? std::min(kModels, (a - 1) / block + 1) : 1; };
  std::vector<std::vector<std::pair<int, int>>> runs(kModels + 1);
  for (int a = 1; a <= n; ++a) {
    for (int k = 0; k < kPartners; ++k) runs[static_cast<std::size_t>(model_of(a))].emplace_back(a, node(rng));
    if (model_of(a) > 1) runs[1].emplace_back(a, std::uniform_int_distribution<int>(1, block)(rng));
  }
  std::vector<int> pairs;
  for (auto& run : runs) {
    std::sort(run.begin(), run.end());
    for (const auto& [a, b] : run) pairs.insert(pairs.end(), {a, b});
  }
  return pairs;
}

// One model of N thermal nodes numbered 1..N holding the GV pairs.
void lay_model(int n, const std::vector<int>& pairs) {
  tna_test::SmallModel m;
  m.models = {{"MAIN", 0}};
  m.thermal.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) m.thermal.push_back({1, i});
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) m.gv.push_back({1, 0.0, nullptr, pairs[k], pairs[k + 1]});
  m.dystor = 16;
  m.lay();
}

struct Times {
  double search = 0, heading = 0, reference = -1;
};

Times run(int n, bool several) {
  const std::vector<int> pairs = gv_pairs(n, several);
  lay_model(n, pairs);
  std::vector<int> all(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) all[static_cast<std::size_t>(i)] = i + 1;
  const int items = static_cast<int>(pairs.size() / 2);
  const plat::Vec1<const int> nodes(all.data(), n), table(pairs.data(), 2LL * items);
  const ParCondSearch search{.a = nodes, .na = n, .b = nodes, .nb = n, .seq = 0, .first = 1, .last = items};

  std::vector<int> out(static_cast<std::size_t>(items) + 1);
  std::vector<int> columns;
  int nout = 0, status = 0, ierr = 0, found = 0;
  Times t;
  const int reps = n >= 100000 ? 3 : 10;
  t.search = t.heading = 1e30;
  for (int r = 0; r < reps; ++r) {
    nout = 0;
    const auto t0 = Clock::now();
    PARGGV(search, table, plat::Vec1<int>(out.data(), items + 1), nout, status);
    t.search = std::min(t.search, seconds_since(t0));
  }
  out.resize(static_cast<std::size_t>(nout));
  for (int r = 0; r < reps; ++r) {
    columns.clear();
    const auto t0 = Clock::now();
    PRHGGV(search, table, 1, "GV", kUnit, ierr, found, &columns);
    t.heading = std::min(t.heading, seconds_since(t0));
    plat::io::end_line(kUnit);
  }
  bool same = columns == out;
  if (n <= kReferenceLimit) {
    const auto t0 = Clock::now();
    const std::vector<int> ref = by_pairs(pairs, all, all);
    t.reference = seconds_since(t0);
    same = same && ref == out;
  }
  std::printf("%-12s %8d nodes  %8d GV  found %8d  PARGGV %10.3f ms  PRHGGV %10.3f ms",
              several ? "several runs" : "ascending", n, items, nout, 1e3 * t.search, 1e3 * t.heading);
  if (t.reference >= 0)
    std::printf("  A x B search %10.3f ms  ratios %.4f %.4f", 1e3 * t.reference, t.search / t.reference,
                t.heading / t.reference);
  std::printf("  %s\n", same ? "same conductors" : "DIFFERENT CONDUCTORS");
  std::fflush(stdout);
  if (!same || status != 0 || ierr != 0) std::exit(1);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](int n) { return n < 2; }), sizes.end());
  if (sizes.empty()) return 1;
  std::sort(sizes.begin(), sizes.end());
  if (plat::io::open_unit(kUnit, "/dev/null", plat::io::Form::Formatted, "UNKNOWN") != 0) return 1;
  std::string summary;
  for (const bool several : {false, true}) {
    std::vector<Times> times;
    for (int n : sizes) times.push_back(run(n, several));
    int with_ref = -1;
    for (std::size_t i = 0; i < sizes.size(); ++i)
      if (times[i].reference >= 0) with_ref = static_cast<int>(i);
    const std::size_t l = sizes.size() - 1, p = l > 0 ? l - 1 : 0;
    auto growth = [&](double Times::*part) {
      if (l == 0) return 0.0;
      return std::log(times[l].*part / times[p].*part) / std::log(static_cast<double>(sizes[l]) / sizes[p]);
    };
    char line[400];
    if (with_ref >= 0) {
      const auto w = static_cast<std::size_t>(with_ref);
      std::snprintf(line, sizeof line,
                    "%s: PARGGV / A x B search at %d nodes %.4f, PRHGGV %.4f; time growth PARGGV N^%.2f, "
                    "PRHGGV N^%.2f from %d to %d nodes\n",
                    several ? "several runs" : "ascending", sizes[w], times[w].search / times[w].reference,
                    times[w].heading / times[w].reference, growth(&Times::search), growth(&Times::heading), sizes[p],
                    sizes[l]);
    } else {
      std::snprintf(line, sizeof line, "%s: time growth PARGGV N^%.2f, PRHGGV N^%.2f from %d to %d nodes\n",
                    several ? "several runs" : "ascending", growth(&Times::search), growth(&Times::heading),
                    sizes[p], sizes[l]);
    }
    summary += line;
  }
  plat::io::close_unit(kUnit);
  std::fputs(summary.c_str(), stdout);
  return 0;
}
