// random_models: runs random valid thermal models (a range of seeds) under
// every transient routine against the CVODE reference and summarises the
// failures by class.
//
//   random_models --from 1 --count 5000 --jobs 3
//   random_models --seed 1234 --routine SLGEAR          (one run, its listing)
//   random_models --seed 1234 --routine SLGEAR --reduce (a small reproducer)
//
// Options: --from N (first seed, 1), --count K (seeds, 100), --routine NAME
// (SLCRNC, SLFWBK, SLFRWD, SLGEAR, SLGRDJ, SOLCYC; all by default), --jobs J
// (parallel workers, 1), --timeout S (processor seconds a run may take, 60),
// --trace (with --seed: every output against the reference, the heaters'
// counters and the reference's switches), --records FILE (every run's record kept there: seed, routine, verdict,
// class, detail, features, seconds, error over bound), --reduce (with
// --seed: shrink the model while the failure keeps its
// class, and print the smallest), --plain (the models without their rules
// and heaters: the routines' accuracy without switches), --quiet (the
// summary only).
// A failure of a kind the guides state as a limit of the routine's method
// (check.h) is listed apart and does not count as failed.
// Exit status 0 when every model passed, 1 when one failed, 2 on bad use.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "random_models/check.h"

using namespace rmodel;

namespace {

struct Options {
  std::uint64_t from = 1, count = 100, seed = 0;
  bool one = false, reduce = false, quiet = false, plain = false, trace = false;
  std::vector<Routine> routines{std::begin(kRoutines), std::end(kRoutines)};
  int jobs = 1;
  std::string records;  // where to keep every run's record (tab-separated), when given
  double timeout = 60.0;
};

bool routine_of(const std::string& s, Routine& r) {
  for (Routine x : kRoutines)
    if (s == name(x)) {
      r = x;
      return true;
    }
  return false;
}

std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\t') c = ' ';
  return s;
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

// One record line: seed, routine, verdict, class, detail, features, seconds.
std::string record(const Model& m, Routine r, const Checked& c) {
  std::ostringstream o;
  o << m.seed << '\t' << name(r) << '\t'
    << (c.verdict.rejected ? "rejected"
        : c.verdict.pass   ? "pass"
        : c.verdict.limit  ? "limit"
                           : "fail")
    << '\t' << one_line(c.verdict.cls) << '\t' << one_line(c.verdict.detail) << '\t' << join(features(m)) << '\t'
    << c.run.seconds << '\t' << c.verdict.ratio << '\t' << c.run.v2_calls << '\t' << c.run.v1_calls << '\n';
  return o.str();
}

int run_one(const Options& o) {
  int failed = 0;
  Model m = generate(o.seed);
  if (o.plain) {
    m.rules.clear();
    m.heaters.clear();
  }
  const std::string why = validate(m);
  if (!why.empty()) {
    std::printf("seed %llu gives an invalid model: %s\n", static_cast<unsigned long long>(o.seed), why.c_str());
    return 2;
  }
  for (Routine r : o.routines) {
    if (r == Routine::solcyc && !m.periodic) continue;
    Checked c = check_model(m, r, o.timeout);
    std::printf("%s", listing(m, r).c_str());
    std::printf("  run: %ld VARIABLES1 calls, %ld steps, largest step %g s, %.3f s\n", c.run.v1_calls,
                c.run.v2_calls, c.run.max_step, c.run.seconds);
    if (!c.run.cycle_change.empty()) {
      // The cycles' largest changes: the first ten and the last ten.
      const std::vector<double>& d = c.run.cycle_change;
      std::printf("  cycles' changes (K):");
      for (std::size_t k = 0; k < d.size(); ++k)
        if (k < 10 || k + 10 >= d.size()) std::printf("%s %.3g", k == 10 && d.size() > 20 ? " ..." : "", d[k]);
      std::printf("\n");
    }
    if (o.trace && r != Routine::solcyc) {
      // Each output against the reference, and the heaters' counters.
      std::vector<double> times = c.run.out_time;
      for (double& t : times) t = std::min(std::max(t, 0.0), m.timend);
      const Reference ref = solve(m, times, m.timend, c.run.defined_at);
      for (std::size_t k = 0; k < times.size() && ref.failed.empty(); ++k) {
        if (ref.out_temp[k].empty()) continue;
        std::printf("  t %-12g", times[k]);
        for (int i = 1; i <= m.node_count(); ++i)
          if (m.node(i).kind != NodeKind::fixed_boundary)
            std::printf(" %d:%.4g/%.4g", i, c.run.out_temp[k][static_cast<std::size_t>(i - 1)],
                        ref.out_temp[k][static_cast<std::size_t>(i - 1)]);
        std::printf("\n");
      }
      for (std::size_t k = 0; k < m.heaters.size() && ref.failed.empty(); ++k)
        std::printf("  heater %s: switches %d/%d, on-time %g/%g, elapsed %g/%g, defined at %g, in its band %g s\n",
                    m.heaters[k].name.c_str(), c.run.heaters[k].switches, ref.heaters[k].switches,
                    c.run.heaters[k].on_time, ref.heaters[k].on_time, c.run.heaters[k].elapsed,
                    ref.heaters[k].elapsed, c.run.defined_at[k], ref.in_band[k]);
      for (const Switch& x : ref.switches)
        std::printf("  switch at %g: %s (jump %g K/s)\n", x.t, x.what.c_str(), x.jump);
      for (const Crossing& x : ref.crossings)
        std::printf("  crossing at %g: heater %s, its reading at %g K/s\n", x.t, m.heaters[x.heater].name.c_str(),
                    x.rate);
    }
    std::printf("  verdict: %s%s%s\n\n",
                c.verdict.rejected ? "rejected"
                : c.verdict.pass   ? "pass"
                : c.verdict.limit  ? "LIMIT (a failure of a kind the guides state)"
                                   : "FAIL",
                c.verdict.cls.empty() ? "" : (": " + c.verdict.cls).c_str(),
                c.verdict.detail.empty() ? "" : ("\n    " + c.verdict.detail).c_str());
    if (!c.verdict.pass && !c.verdict.rejected && !c.verdict.limit) ++failed;
    if (!c.verdict.pass && !c.verdict.rejected) {
      if (o.reduce) {
        Model small = m;
        const std::string cls = c.verdict.cls;
        int tries = 0;
        bool shrunk = true;
        while (shrunk && tries < 400) {
          shrunk = false;
          for (const Model& x : reductions(small)) {
            ++tries;
            const Checked y = check_model(x, r, o.timeout);
            if (!y.verdict.pass && !y.verdict.rejected && y.verdict.cls == cls) {
              small = x;
              shrunk = true;
              break;
            }
          }
        }
        const Checked y = check_model(small, r, o.timeout);
        std::printf("smallest model keeping \"%s\" (%d runs tried):\n%s  verdict: %s\n    %s\n\n", cls.c_str(),
                    tries, listing(small, r).c_str(), y.verdict.cls.c_str(), y.verdict.detail.c_str());
      }
    }
  }
  return failed == 0 ? 0 : 1;
}

// Worker w of `jobs`: every jobs-th seed from w, its records to `file`.
void work(const Options& o, int w, const std::string& file) {
  std::ofstream out(file);
  for (std::uint64_t k = static_cast<std::uint64_t>(w); k < o.count; k += static_cast<std::uint64_t>(o.jobs)) {
    Model m = generate(o.from + k);
    if (o.plain) {
      m.rules.clear();
      m.heaters.clear();
    }
    if (!validate(m).empty()) {
      out << m.seed << "\t-\tinvalid\tgenerator\t" << validate(m) << "\t\t0\n";
      continue;
    }
    ReferenceCache cache;
    for (Routine r : o.routines) {
      if (r == Routine::solcyc && !m.periodic) continue;
      out << record(m, r, check_model(m, r, o.timeout, &cache)) << std::flush;
    }
  }
}

struct Row {
  std::string seed, routine, verdict, cls, detail, features;
  double seconds = 0.0, ratio = 0.0;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string x;
  while (std::getline(ss, x, sep)) v.push_back(x);
  return v;
}

int run_many(const Options& o) {
  const std::string stem =
      (std::filesystem::temp_directory_path() / ("random_models_" + std::to_string(::getpid()))).string();
  std::vector<pid_t> workers;
  if (o.jobs == 1) work(o, 0, stem + "_0.tsv");
  for (int w = 0; w < o.jobs && o.jobs > 1; ++w) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      work(o, w, stem + "_" + std::to_string(w) + ".tsv");
      std::fflush(nullptr);
      ::_exit(0);
    }
    workers.push_back(pid);
  }
  for (pid_t p : workers) {
    int st = 0;
    ::waitpid(p, &st, 0);
  }
  std::vector<Row> rows;
  std::ofstream kept;
  if (!o.records.empty()) kept.open(o.records);
  for (int w = 0; w < o.jobs; ++w) {
    const std::string file = stem + "_" + std::to_string(w) + ".tsv";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (kept.is_open()) kept << line << '\n';
      const auto f = split(line, '\t');
      if (f.size() < 7) continue;
      rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], std::atof(f[6].c_str()),
                      f.size() > 7 ? std::atof(f[7].c_str()) : 0.0});
    }
    std::filesystem::remove(file);
  }
  std::map<std::string, std::vector<const Row*>> classes, limits;
  std::map<std::string, int> verdicts, runs;
  double seconds = 0.0;
  std::set<std::string> seeds, failing_seeds;
  for (const Row& r : rows) {
    ++verdicts[r.verdict];
    seconds += r.seconds;
    seeds.insert(r.seed);
    if (r.verdict == "pass" || r.verdict == "fail" || r.verdict == "limit") ++runs[r.routine];
    if (r.verdict == "limit") limits[r.cls].push_back(&r);
    if (r.verdict == "fail") {
      classes[r.cls].push_back(&r);
      failing_seeds.insert(r.seed);
      if (!o.quiet)
        std::printf("FAIL seed %s %s: %s\n    %s\n", r.seed.c_str(), r.routine.c_str(), r.cls.c_str(),
                    r.detail.c_str());
    }
  }
  std::printf(
      "\n%zu models (seeds %llu to %llu), %zu runs: %d pass, %d fail, %d within a stated limit, %d rejected (no "
      "reference), %d invalid; %zu models with a failure; %.1f s in the routines\n",
      seeds.size(), static_cast<unsigned long long>(o.from), static_cast<unsigned long long>(o.from + o.count - 1),
      rows.size(), verdicts["pass"], verdicts["fail"], verdicts["limit"], verdicts["rejected"], verdicts["invalid"],
      failing_seeds.size(), seconds);
  std::printf("runs checked per routine:");
  for (const auto& [r, n] : runs) std::printf(" %s %d", r.c_str(), n);
  std::printf("\n");
  // How close the passing runs come to their bound: the quantiles of the
  // largest |T - Tref| / bound of each run, per routine.
  std::map<std::string, std::vector<double>> ratios;
  for (const Row& r : rows)
    if (r.verdict == "pass") ratios[r.routine].push_back(r.ratio);
  std::printf("passing runs, largest error over bound (median, 90 %%, 99 %%, largest):\n");
  for (auto& [r, v] : ratios) {
    std::sort(v.begin(), v.end());
    auto q = [&](double p) { return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))]; };
    std::printf("  %-7s %.3g  %.3g  %.3g  %.3g\n", r.c_str(), q(0.5), q(0.9), q(0.99), v.back());
  }
  // Each class by its count, with its smallest-listed seeds and the
  // features every model of it has.
  auto summary = [](const char* title, const std::map<std::string, std::vector<const Row*>>& by) {
    std::vector<std::pair<std::size_t, std::string>> order;
    for (const auto& [c, v] : by) order.push_back({v.size(), c});
    std::sort(order.rbegin(), order.rend());
    std::printf("\n%s (count, class, smallest-listed seeds, features every model of the class has):\n", title);
    for (const auto& [n, c] : order) {
      const auto& v = by.at(c);
      std::set<std::string> common;
      bool first = true;
      for (const Row* r : v) {
        const auto f = split(r->features, ',');
        std::set<std::string> s(f.begin(), f.end());
        if (first) {
          common = s;
          first = false;
        } else {
          std::set<std::string> keep;
          for (const std::string& x : common)
            if (s.count(x)) keep.insert(x);
          common = keep;
        }
      }
      std::string some;
      for (std::size_t k = 0; k < v.size() && k < 6; ++k) some += (k ? " " : "") + v[k]->seed;
      std::printf("%6zu  %s\n        seeds: %s\n        common: %s\n", n, c.c_str(), some.c_str(),
                  join(std::vector<std::string>(common.begin(), common.end())).c_str());
    }
  };
  summary("failures by class", classes);
  if (!limits.empty()) summary("failures within a limit the guides state, by class", limits);
  return classes.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--from") {
      o.from = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--count") {
      o.count = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--seed") {
      o.seed = std::strtoull(value().c_str(), nullptr, 10);
      o.one = true;
    } else if (a == "--routine") {
      Routine r;
      if (!routine_of(value(), r)) {
        std::fprintf(stderr, "unknown routine %s\n", argv[i]);
        return 2;
      }
      o.routines = {r};
    } else if (a == "--jobs") {
      o.jobs = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--timeout") {
      o.timeout = std::atof(value().c_str());
    } else if (a == "--reduce") {
      o.reduce = true;
    } else if (a == "--records") {
      o.records = value();
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--plain") {
      o.plain = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      std::fprintf(
          stderr,
          "usage: random_models [--from N] [--count K] [--routine NAME] [--jobs J] [--timeout S] [--quiet]\n"
          "       random_models --seed N [--routine NAME] [--reduce]\n");
      return 2;
    }
  }
  if (!reference_available()) {
    std::fprintf(stderr, "random_models: built without SUNDIALS, no reference to check against\n");
    return 2;
  }
  return o.one ? run_one(o) : run_many(o);
}
