/*
 * Runs one random model under one solver routine and returns what the run saw. run_isolated forks
 * a child that calls run_in_process, sends the RunResult back through a pipe in the Bytes
 * encoding, and turns a signal (CPU limit, crash) or an unreadable result into an end of its own.
 * run_in_process resets the global state, lays the network (lay), sets the control constants,
 * installs the Statements callbacks as VARIABLES1, VARIABLES2 and OUTPUTS, defines the heaters due
 * before the run, and calls the routine. It then reads back the final temperatures, the heater
 * counters, and the boxes and SOLCYC cycle reports from the listing file.
 */
#include "random_models/harness.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "casedata/heaters.h"
#include "casedata/status_flag.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/listing.h"
#include "support/network_builder.h"
#include "support/state_test.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/slgrdj.h"

namespace rmodel {

namespace {

// kSigma is the Stefan–Boltzmann constant in W/(m²K⁴) and kTabs the offset from Celsius to kelvin;
// set_constants stores both in GLOR.
constexpr double kSigma = 5.670374e-8;
constexpr double kTabs = 273.15;

// Reads the whole file as bytes. If the file cannot be opened, nothing is read and the result is
// empty.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Uses process CPU time rather than wall time, so RunResult::seconds measures the same kind of
// time that RLIMIT_CPU bounds in the child.
double cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// GLOI.MODEL is set to 1 before each definition, including definitions made from inside the
// statements during the run.
void define(const Heater& h) {
  GLOI.MODEL = 1;
  htr_define(h.name, h.measured_spec(), h.on, h.off, h.method, h.power_spec(), 0, 0, h.load, 0, 0.0, 1.0, h.mode,
             h.initial, 1, 1.0, 1.0, 0.0);
}

// Linear search of the heater list by name. nullptr means the run never defined the heater, and
// run_in_process then leaves its counters with exists false.
htr_HeaterRecord* find_heater(const std::string& name) {
  for (htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
    if (plat::text_eq(h->heaterName.view(), name)) return h;
  return nullptr;
}

// Everything the statements of one run keep: the model, its conductors'
// global indices, what they saw.
struct Statements {
  const Model* m = nullptr;
  std::vector<int> gl_index, gr_index;  // per model conductor: its global index in its kind
  RunResult* out = nullptr;

  // c is 1-based. The result is a reference into the radiative or linear activity array at the
  // conductor's global index, so assigning to it switches the conductor.
  plat::Text<1>& act(int c) const {
    const Conductor& x = m->conductors[static_cast<std::size_t>(c - 1)];
    return x.radiative ? gar_radiativecondacts(gr_index[static_cast<std::size_t>(c - 1)])
                       : gar_linearcondacts(gl_index[static_cast<std::size_t>(c - 1)]);
  }
  // State 1 means switched away from the start. A node rule counts status 'B' as 1; a conductor
  // rule counts 1 when the letter differs from active0 (a conductor starting active reads 0 at 'A'
  // and 1 at 'I').
  int state(const Rule& r) const {
    if (r.node != 0) return gar_thermalnodestatuses(r.node).c[0] == 'B' ? 1 : 0;
    const bool active = act(r.conductor).c[0] == 'A';
    return active == m->conductors[static_cast<std::size_t>(r.conductor - 1)].active0 ? 0 : 1;
  }
  // The inverse of state. For a conductor with active0 false, s = 1 gives active = (false != true)
  // = true, so 'A'. stat_setstatst(1) then raises the status flag after each change.
  void set(const Rule& r, int s) const {
    if (r.node != 0) {
      gar_thermalnodestatuses(r.node) = s == 1 ? "B" : "D";
    } else {
      const bool active = m->conductors[static_cast<std::size_t>(r.conductor - 1)].active0 != (s == 1);
      act(r.conductor) = active ? "A" : "I";
    }
    stat_setstatst(1);
  }
  // A heater's statement: defines it once `now` reaches its time, its latch
  // letter the memory that it did.
  void maybe_define(std::size_t k, double now) const {
    const Heater& h = m->heaters[k];
    // An 'A' latch means the heater is not yet defined. Setting it to 'I' below stops later calls
    // from defining it again.
    if (act(h.latch).c[0] != 'A' || now < h.defined_at) return;
    define(h);
    act(h.latch) = "I";
    stat_setstatst(1);
    // Keeps only the first definition time; the entry stays NaN until then.
    if (std::isnan(out->defined_at[k])) out->defined_at[k] = now;
  }

  // Runs at each VARIABLES1 at TIMEM. Timed boundaries are set first so that a rule reading a
  // boundary node sees its value at this t, not the previous one.
  void variables1() const {
    ++out->v1_calls;
    const double t = GLOR.TIMEM;
    for (const Node& x : m->nodes)
      if (x.kind == NodeKind::timed_boundary) gar_thermalnodetemps(x.num) = x.boundary.at(t);
    for (const Node& x : m->nodes) {
      if (!x.has_qs) continue;
      // A windowed source gives amplitude a on [from, to) and 0 elsewhere: with a window from 10
      // to 20, t = 20 already gives 0.
      gar_thermalnodeheatsourcessolar(x.num) =
          x.qs_window ? (t >= x.window_from && t < x.window_to ? x.qs.a : 0.0) : x.qs.at(t);
    }
    for (std::size_t k = 0; k < m->heaters.size(); ++k)
      if (m->heaters[k].defined == Defined::variables1) maybe_define(k, t);
    for (const Rule& r : m->rules) {
      const int before = state(r);
      // Rules that read no temperature are passed 0.
      const double temp = r.reads_temperature() ? gar_thermalnodetemps(r.reading) : 0.0;
      const int after = r.decide(t, temp, before);
      // Writes only on a change, so the status flag is raised only when a rule actually switches.
      if (after != before) set(r, after);
    }
  }
  void variables2() const {
    ++out->v2_calls;
    out->max_step = std::max(out->max_step, GLOR.DTIMEU);
    // The relative margin of 1e-12 still counts a period end that falls a rounding short: for a
    // period of 3600 s, any TIMEN ≥ 3600 − 3.6e-9 counts as a cycle.
    if (m->periodic && GLOR.TIMEN >= m->period * (1.0 - 1e-12)) ++out->cycles;
    for (std::size_t k = 0; k < m->heaters.size(); ++k)
      if (m->heaters[k].defined == Defined::variables2) maybe_define(k, GLOR.TIMEN);
  }
  void outputs() const {
    // Each output appends one time and one row of temperatures, nodes 1..node_count in order.
    out->out_time.push_back(GLOR.TIMEN);
    std::vector<double> t;
    for (int i = 1; i <= m->node_count(); ++i) t.push_back(gar_thermalnodetemps(i));
    out->out_temp.push_back(std::move(t));
  }
};

void lay(const Model& m, Statements& s) {
  tna_test::Network net;
  for (const Node& x : m.nodes) {
    // Tied nodes get 'C', fixed and timed boundaries 'B', and every other node 'D'.
    const char status = x.kind == NodeKind::tied                                                   ? 'C'
                        : x.kind == NodeKind::fixed_boundary || x.kind == NodeKind::timed_boundary ? 'B'
                                                                                                   : 'D';
    net.node(x.num, status, x.t0, x.qi);
  }
  std::vector<int> handle;
  for (const Conductor& c : m.conductors)
    handle.push_back(c.radiative ? net.gr(c.a, c.b, c.g, c.active0 ? 'A' : 'I')
                                 : net.gl(c.a, c.b, c.g, c.active0 ? 'A' : 'I'));
  // Each source's group of tied nodes is tied once, at its lowest-numbered member, with every tied
  // node of that source as a target.
  for (const Node& x : m.nodes) {
    if (x.kind != NodeKind::tied) continue;
    bool first = true;
    for (const Node& y : m.nodes)
      if (y.kind == NodeKind::tied && y.source == x.source && y.num < x.num) first = false;
    if (!first) continue;
    std::vector<int> targets;
    for (const Node& y : m.nodes)
      if (y.kind == NodeKind::tied && y.source == x.source) targets.push_back(y.num);
    net.tie(x.source, targets);
  }
  net.build();
  if (!m.events.empty()) {
    std::vector<std::pair<int, std::vector<double>>> arrays;
    // Each event becomes a user array of its type holding its one time.
    for (const Model::Event& e : m.events) arrays.push_back({e.type, {e.time}});
    tna_test::user_arrays(arrays);
  }
  s.gl_index.assign(m.conductors.size(), 0);
  s.gr_index.assign(m.conductors.size(), 0);
  // The global index of each conductor within its kind is what act uses to reach its activity
  // letter.
  for (std::size_t k = 0; k < m.conductors.size(); ++k) {
    if (m.conductors[k].radiative) {
      s.gr_index[k] = net.gr_index(handle[k]);
    } else {
      s.gl_index[k] = net.gl_index(handle[k]);
    }
  }
  // Only diffusion nodes keep their capacitance; every other node gets 0.
  for (const Node& x : m.nodes) gar_thermalnodecapacitances(x.num) = x.kind == NodeKind::diffusion ? x.cap : 0.0;
  const int nt = m.node_count();
  // Dynamic core grows with the square of the node count: 100 nodes give 40000 + 20000 = 60000
  // words in each array.
  const int words = 40000 + 2 * nt * nt;
  gar_dynamiccorereal.allocate(words);
  gar_dynamiccoreint.allocate(words);
  FLAGS(fw_dystor) = words;
  FLAGS(fw_nextdynamiccorereal) = 101;
  FLAGS(fw_nextdynamiccoreint) = 101;
}

void set_constants(const Model& m, Routine r) {
  // SLDINC is called before the assignments below, so the values set here are the ones the run
  // uses.
  SLDINC();
  GLOR.STEFAN = kSigma;
  GLOR.TABS = kTabs;
  GLOI.WIDTH = 132;
  GLOI.LENGTH = 60;
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
  JOBINF.jobname = "RANDOM";
  const Constants& c = m.constants(r);
  GLOR.DAMPT = 1.0;
  GLOR.RELXCA = c.relxca;
  GLOI.NLOOP = c.nloop;
  GLOR.DTIMEI = c.dtimei;
  GLOR.DTMIN = c.dtmin;
  GLOR.DTMAX = c.dtmax;
  GLOR.DTPMAX = c.dtpmax;
  GLOR.DTROCA = c.dtroca;
  GLOR.ARITH = c.arith;
  GLOI.METHOD = 0;
  GLOR.TIMEO = 0.0;
  // A SOLCYC run integrates one period; the other routines run to the model's end time.
  GLOR.TIMEND = r == Routine::solcyc ? m.period : m.timend;
  GLOR.OUTINT = m.outint;
  GLOC.OUTIME = "ALL";
}

void call(const Model& m, Routine r) {
  switch (r) {
    case Routine::slcrnc: SLCRNC(); break;
    case Routine::slfwbk: SLFWBK(); break;
    case Routine::slfrwd: SLFRWD(); break;
    case Routine::slgear: SLGEAR(); break;
    case Routine::slgrdj: SLGRDJ(); break;
    case Routine::solcyc: {
      const double tconv = kCycleTolerance, dtconv = 1e10, period = m.period;
      const int maxcyc = m.maxcyc;
      SOLCYC(name(m.cycled), tconv, dtconv, period, maxcyc, " ", "NONE");
      break;
    }
  }
}

// The child's result as bytes, and back.
struct Bytes {
  // b holds the encoding and at the read position. Plain values are copied raw in host layout,
  // which works because parent and child are the same forked image. Strings and vectors are
  // prefixed with their size_t length.
  std::string b;
  std::size_t at = 0;
  template <class T>
  void put(const T& v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void put(const std::string& s) {
    put(s.size());
    b += s;
  }
  template <class T>
  void put(const std::vector<T>& v) {
    put(v.size());
    for (const T& x : v) put(x);
  }
  template <class T>
  bool get(T& v) {
    // Fails instead of reading past the end.
    if (at + sizeof v > b.size()) return false;
    std::memcpy(&v, b.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
  bool get(std::string& s) {
    std::size_t n = 0;
    if (!get(n) || at + n > b.size()) return false;
    s.assign(b, at, n);
    at += n;
    return true;
  }
  template <class T>
  bool get(std::vector<T>& v) {
    std::size_t n = 0;
    // A length larger than the whole buffer cannot be genuine, so a corrupt count fails before
    // resize instead of allocating for it.
    if (!get(n) || n > b.size()) return false;
    v.resize(n);
    for (T& x : v)
      if (!get(x)) return false;
    return true;
  }
};

void put(Bytes& o, const BoxSeen& x) {
  o.put(x.header);
  o.put(x.problem);
  o.put(x.routine);
  o.put(x.code);
}
bool get(Bytes& o, BoxSeen& x) { return o.get(x.header) && o.get(x.problem) && o.get(x.routine) && o.get(x.code); }

// The field order must match decode exactly. out_temp is written as a row count followed by each
// row as its own vector.
std::string encode(const RunResult& r) {
  Bytes o;
  o.put(static_cast<int>(r.end));
  o.put(r.signal);
  o.put(r.stop);
  o.put(r.boxes.size());
  for (const BoxSeen& x : r.boxes) put(o, x);
  o.put(r.box_text);
  o.put(r.out_time);
  o.put(r.out_temp.size());
  for (const auto& v : r.out_temp) o.put(v);
  o.put(r.final_temp);
  o.put(r.heaters);
  o.put(r.defined_at);
  o.put(r.v1_calls);
  o.put(r.v2_calls);
  o.put(r.cycles);
  o.put(r.cycle_change);
  o.put(r.max_step);
  o.put(r.seconds);
  return o.b;
}

// Returns false as soon as any field runs past the end; run_isolated then reports the run as lost.
bool decode(const std::string& bytes, RunResult& r) {
  Bytes o{bytes, 0};
  int end = 0;
  std::size_t n = 0;
  if (!o.get(end) || !o.get(r.signal) || !o.get(r.stop) || !o.get(n)) return false;
  r.end = static_cast<RunResult::End>(end);
  r.boxes.resize(n);
  for (BoxSeen& x : r.boxes)
    if (!get(o, x)) return false;
  if (!o.get(r.box_text) || !o.get(r.out_time) || !o.get(n)) return false;
  r.out_temp.resize(n);
  for (auto& v : r.out_temp)
    if (!o.get(v)) return false;
  return o.get(r.final_temp) && o.get(r.heaters) && o.get(r.defined_at) && o.get(r.v1_calls) && o.get(r.v2_calls) &&
         o.get(r.cycles) && o.get(r.cycle_change) && o.get(r.max_step) && o.get(r.seconds);
}

}  // namespace

RunResult run_in_process(const Model& m, Routine r) {
  RunResult out;
  // NaN marks a heater that was never defined.
  out.defined_at.assign(m.heaters.size(), std::numeric_limits<double>::quiet_NaN());
  tna_test::reset_process();
  plat::set_exit_throws(true);
  reset_message_counters();
  GLOR = GlorRecord{};
  GLOI = GloiRecord{};
  stat_setstatst(0);
  // The pid and seed in the name keep concurrent runs from sharing a listing file.
  const std::string stem = (std::filesystem::temp_directory_path() /
                            ("tna_random_" + std::to_string(::getpid()) + "_" + std::to_string(m.seed)))
                               .string();
  const std::string listing = stem + ".txt";
  plat::io::open_unit(6, listing, plat::io::Form::Formatted, "UNKNOWN");
  Statements s;
  s.m = &m;
  s.out = &out;
  const double start = cpu_now();
  try {
    lay(m, s);
    set_constants(m, r);
    tna_test::model.variables1 = [&s] { s.variables1(); };
    tna_test::model.variables2 = [&s] { s.variables2(); };
    tna_test::model.outputs = [&s] { s.outputs(); };
    for (const Heater& h : m.heaters)
      if (h.defined == Defined::before) define(h);
    call(m, r);
  } catch (const plat::ProcessExit& e) {
    out.end = e.status == 0 ? RunResult::normal : RunResult::fatal;
    if (e.status == 0) out.stop = "ended the process with status 0";
  } catch (const std::exception& e) {
    out.end = RunResult::fatal;
    out.stop = std::string("exception: ") + e.what();
  }
  out.seconds = cpu_now() - start;
  // Final temperatures and counters are read even after a fatal end.
  for (int i = 1; i <= m.node_count(); ++i) out.final_temp.push_back(gar_thermalnodetemps(i));
  for (const Heater& h : m.heaters) {
    HeaterCounters c;
    if (const htr_HeaterRecord* x = find_heater(h.name)) {
      c.exists = true;
      c.switches = x->numSwitches;
      c.is_on = x->isOn;
      c.on_time = x->onTime;
      c.elapsed = x->elapsedTime;
      c.duty = x->dutyCycle;
    }
    out.heaters.push_back(c);
  }
  plat::io::close_unit(6);
  const std::string text = read_whole(listing);
  std::remove(listing.c_str());
  for (const tna_test::Box& b : tna_test::boxes_of(text))
    out.boxes.push_back({b.header, b.problem, b.routine, b.code});
  out.box_text = tna_test::box_text(text);
  // SOLCYC's report of each cycle: its largest change of a temperature.
  const std::string delta = "Max delta T =";
  // Every "Max delta T =" in the listing is parsed, one per cycle report; strtod skips the blanks
  // after the label.
  for (std::size_t k = text.find(delta); k != std::string::npos; k = text.find(delta, k + 1))
    out.cycle_change.push_back(std::strtod(text.c_str() + k + delta.size(), nullptr));
  // An unrecoverable error (ERROR) prints its lines outside a box.
  const std::size_t at = text.find("Unrecoverable error condition in module");
  // Appends the error line itself, up to its newline.
  if (at != std::string::npos) out.stop += text.substr(at, text.find('\n', at) - at);
  // Clears the callbacks, which capture s by reference, before s goes out of scope.
  tna_test::model.reset();
  plat::set_exit_throws(false);
  return out;
}

RunResult run_isolated(const Model& m, Routine r, double timeout) {
  // For a debugger: the run in this process.
  if (std::getenv("RANDOM_MODELS_IN_PROCESS") != nullptr) return run_in_process(m, r);
  RunResult out;
  // Flushing before fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  const std::string err = (std::filesystem::temp_directory_path() /
                           ("tna_random_err_" + std::to_string(::getpid()) + "_" + std::to_string(m.seed) + ".txt"))
                              .string();
  int fds[2];
  if (::pipe(fds) != 0) {
    out.end = RunResult::lost;
    out.stop = "no pipe";
    return out;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Standard output and error of the child (consistency stops, prints of
    // the library outside the listing) to a file of its own.
    if (std::FILE* f = std::freopen(err.c_str(), "w", stderr)) (void)f;
    ::dup2(::fileno(stderr), 1);
    // Soft CPU limit of ceil(timeout) seconds, hard limit 5 s above it: a 60 s timeout raises
    // SIGXCPU at 60 s and SIGKILL at 65 s, both of which the parent reads as a timeout.
    rlimit cpu{static_cast<rlim_t>(std::ceil(timeout)), static_cast<rlim_t>(std::ceil(timeout)) + 5};
    ::setrlimit(RLIMIT_CPU, &cpu);
    RunResult res = run_in_process(m, r);
    std::fflush(nullptr);
    res.stop += read_whole(err);
    const std::string bytes = encode(res);
    std::size_t done = 0;
    // Loops over partial writes; a failed write stops the loop, and the parent then sees truncated
    // bytes.
    while (done < bytes.size()) {
      const ssize_t w = ::write(fds[1], bytes.data() + done, bytes.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    out.signal = WTERMSIG(status);
    // SIGXCPU or SIGKILL counts as a timeout; any other signal (a crash) counts as killed, with
    // the child's error output as the stop text.
    out.end = out.signal == SIGXCPU || out.signal == SIGKILL ? RunResult::timeout : RunResult::killed;
    out.stop = read_whole(err);
  } else if (!decode(bytes, out)) {
    out = RunResult{};
    out.end = RunResult::lost;
    out.stop =
        "the child's result was lost (exit status " + std::to_string(WEXITSTATUS(status)) + ")\n" + read_whole(err);
  }
  // The error file is removed in every case once its text has been read.
  std::remove(err.c_str());
  return out;
}

}  // namespace rmodel
