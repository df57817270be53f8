// Numbered diagnostics and the fatal-error path.
//
// A message is one text whose parts are separated by "@": Problem, Current
// action, Info, Context (text after a fourth "@" is dropped); "<NL>" inside a
// part forces a new line. Trailing blanks of the message are ignored.
//
// The control constants MLEVEL (boxes of severity <= MLEVEL are not printed;
// a value outside 0..3 is reset to 0), MSHORT (1: Problem part only) and
// TRACE (1: boxes go to the trace file, unit 13, while it is open) are read at
// every call.
//
// A write to the trace file that fails ends the run: the box (or summary) it
// was writing is printed again on the listing, every later one goes there,
// and the run ends through fatal_end, whose close-down prints the file-error
// box naming the trace file (trace_failure_routine). What the trace file
// held unwritten when it failed is lost with it.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "platform/text.h"

// Prints the numbered diagnostic box; severity 1 diagnostic, 2 warning,
// 3 failure, 4 (or any other value) fatal: the run ends through fatal_end.
//
// Repeated messages: of the boxes of one message that is printed again and
// again (same routine, code and text), only the first kRepeatedBoxes are
// printed on each listing; the later ones are counted, and the counts are
// printed when the outermost solution routine returns
// (SolutionRoutineSummary) and at the end of the run
// (print_repeated_messages_of_run). The message counter counts every call,
// printed or not; a fatal box is always printed; a box that MLEVEL
// suppresses is neither printed nor counted as a repeat.
//
// The memory of the counts is bounded: a message is remembered as long as
// fewer than kRememberedMessages (4096) other messages came since its last
// call, or, once one of its calls was held back, to the end of the run. A
// message forgotten (each call of one whose text gives the time, say)
// prints its first boxes again should it come back.
//
// The box number is right-aligned in four columns; a larger number takes
// the columns it needs from the dashes before it, so the row keeps its
// length.
void SETERX(std::string_view message, int severity, int code, std::string_view routine);

// Boxes printed of one repeated message before its repeats are only counted.
inline constexpr int kRepeatedBoxes = 5;

// The value a message reports (out of its valid range, most often), for
// the summary of its repeats: "<quantity> <lowest> to <highest> <unit>,
// valid range <lower> to <upper> <unit>", lowest and highest over the calls
// summed up; a bound that is not a number is not stated ("valid up to
// <upper> <unit>", "valid from <lower> <unit>", or no range at all). A
// message that gives two values chains the second through `next`. quantity
// and unit are texts that live as long as the program (literals).
struct OutOfRange {
  std::string_view quantity;  // "temperature", "pressure"
  std::string_view unit;      // "K", "Pa"
  double value = 0.0;
  double lower = std::numeric_limits<double>::quiet_NaN();
  double upper = std::numeric_limits<double>::quiet_NaN();
  const OutOfRange* next = nullptr;
};

// SETERX for a message about node `node` (a global node number, 0 for
// none): its repeats are those of the same routine, code and node, whatever
// numbers its text holds (the text of its first call stands for them in the
// summary). `range`, when given, is the value out of range, for the summary.
void SETERX(std::string_view message, int severity, int code, std::string_view routine, int node,
            const OutOfRange* range = nullptr);

// For a caller whose message about a node costs to compose: when the call
// of SETERX with this severity, code, routine and node would print no box
// (MLEVEL suppresses it, or it is a repeat held back), counts it as that
// call would and returns true: the caller need not compose the message.
// False when SETERX is to be called.
bool seterx_without_box(int severity, int code, std::string_view routine, int node,
                        const OutOfRange* range = nullptr);

// SETERX(message, severity, code, routine) made `count` times over, as many
// calls would (numbers, boxes printed, repeats counted), at the cost of the
// boxes it prints: for a failure that stands for each of a large set (every
// pair of two node lists), which would otherwise take a call per member.
void SETERX(std::string_view message, int severity, int code, std::string_view routine, long long count);

// Held by a solution routine for the length of its call: when the outermost
// one returns, the repeated messages not printed since the last summary are
// summed up, one line each (routine, code, severity, how many not printed,
// the message, the range when one was given), on the unit the boxes go to.
// Nothing is printed when there are none, nor when the routine is left by an
// exception.
//
// A summary that fails on the trace file ends the run as any failed trace
// write does, from the destructor (hence noexcept(false): under a test
// harness the fatal end throws).
class SolutionRoutineSummary {
 public:
  explicit SolutionRoutineSummary(std::string_view routine);
  ~SolutionRoutineSummary() noexcept(false);
  SolutionRoutineSummary(const SolutionRoutineSummary&) = delete;
  SolutionRoutineSummary& operator=(const SolutionRoutineSummary&) = delete;

 private:
  std::string_view routine_;
  int exceptions_;
};

// The listing moves on to a file of its own (a parameter case's): every
// message prints its first boxes there again (the counts of the whole run
// go on), and the box printed last stays with the listing it was printed
// on (name_ending_box finds none).
void start_new_listing();

// The summary of the end of the run: every repeated message not printed in
// the whole run, with its count over the run; nothing when there is none.
// Printed once, before what ends the run says why (a fatal box, the
// unrecoverable-error text, the stop by a signal), else by the close-down.
// The run ends anyway then: a failed trace write here leaves the end to
// what called it.
void print_repeated_messages_of_run();

// For a writer to the trace file other than the diagnostics (the cyclic
// solution's report), whose write to it failed (the trace file's status,
// plat::io::failure): records `routine` as the one that failed and ends the
// run through fatal_end. The writer prints what failed again on the listing
// first.
[[noreturn]] void trace_write_failed(std::string_view routine);
// The routine whose write to the trace file failed first ("SETERX" for a
// box or a summary of the diagnostics), empty when none did.
std::string_view trace_failure_routine();
// Prints the file-error box on the listing (unit 6) with its own counter;
// type 1 system, 2 syntax, 3 semantic error, 4 warning (any other value
// counts as 1); never filtered, always returns.
void ERRNEW(std::string_view message, int type, int code, std::string_view routine);
// Unrecoverable condition: prints its text and ends the run through
// fatal_end.
[[noreturn]] void ERROR(std::string_view routine);

// The fatal end of a run: the close-down of the run files, then exit status
// 1. The close-down is the run driver's (FAILUR, executive/run_driver.h),
// which sits above every folder that reports a fatal condition, so the
// driver hands it in here: MAINA registers FAILUR before it does anything
// else, and fatal_end calls it. Before that (a program that never ran MAINA,
// such as a unit test) fatal_end ends with plat::exit_process(1): every unit
// closed, exit status 1, the run files left as they are.
//
// The box that ends the run is repeated on standard error should the
// listing that holds it not be written (a full disk): fatal_end names the
// box printed last on the listing (the fatal box, the box a routine printed
// before it ended the run, or the unrecoverable-error text) through
// name_ending_box, which the run driver also calls when a normal end fails
// its close-down.
using FatalEnd = void (*)();
void set_fatal_end(FatalEnd end);
[[noreturn]] void fatal_end();
// Hands the box printed last on the listing, when there is one, to
// plat::set_ending_report.
void name_ending_box();

// Pass counter of a loop whose number of passes depends on data: after
// 2,000,000,000 passes the run ends through ERROR naming the routine.
class LoopGuard {
 public:
  static constexpr long long kLimit = 2000000000LL;
  explicit LoopGuard(std::string_view routine) : routine_(routine) {}
  void pass() {
    if (++passes_ > kLimit) ERROR(routine_);
  }
  long long passes() const { return passes_; }

 private:
  std::string_view routine_;
  long long passes_ = 0;
};

// A control constant and the value a solution routine is about to use for it.
struct RequiredValue {
  std::string_view name;
  double value = 0.0;
};

// The first of `values` that is not a finite number is refused:
// "<routine>: Control constant <name> not specified@See User Manual
// description of <routine> for a list of required control constants",
// severity 4 with `code`, naming the routine (the run ends). True when every
// value is finite. Shared by the thermal and fluid-loop solution routines.
bool require_finite_constants(std::string_view routine, std::span<const RequiredValue> values, int code);

// The number of SETERX calls so far: the number of the last box, counted
// whether it was printed or not. A caller that evaluates a value once and
// uses it in place of a repeated call compares it before and after the
// evaluation: a repeated call would print again what the first one printed.
namespace diag_detail {
extern long long seterx_calls;  // SETERX calls since the start (or the last reset_message_counters)
// The messages whose repeats are remembered now (the memory the counts take).
std::size_t remembered_messages();
}
inline long long seterx_count() { return diag_detail::seterx_calls; }

// Sets both message counters (SETERX and ERRNEW) back to 0 and forgets the
// repeated messages seen, as at the start of a run. Only tests call this: in
// a run the numbering goes on from the first message to the last.
void reset_message_counters();
