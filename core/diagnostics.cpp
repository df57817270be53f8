#include "core/diagnostics.h"
#include "platform/process_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/control_constants.h"
#include "core/global_records.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/units.h"

long long diag_detail::seterx_calls = 0;

namespace {

// Persistent message counters: raised at the start of every call, so a
// suppressed message still uses up its number (SETERX's is
// diag_detail::seterx_calls, which seterx_count reads).
long long& g_seterx_count = diag_detail::seterx_calls;
long long g_errnew_count = 0;

// The close-down registered by the run driver (FAILUR), or none yet.
FatalEnd g_fatal_end = nullptr;

// The rows of the box printed last on the listing (each ended by "\n"), or
// the unrecoverable-error text; empty when the last box went to the trace
// file or the listing moved on since. One buffer, reused from box to box.
std::string g_last_box;

constexpr int kListingUnit = 6;
constexpr int kTraceUnit = 13;
constexpr std::size_t kLabelWidth = 27;

// The look of one of the two boxes.
struct BoxStyle {
  std::size_t text_width;     // characters of message text per line
  std::size_t top_dashes;     // "-" of row 2 before " | MESSAGE "
  std::size_t bottom_dashes;  // "-" of row 13
  std::string_view part_labels[4];
};

constexpr BoxStyle kDiagnosticStyle{45,
                                    52,
                                    70,
                                    {"@     Problem............: ", "@     Current action.....: ",
                                     "@     Info...............: ", "@     Context............: "}};
constexpr BoxStyle kFileErrorStyle{53,
                                   60,
                                   78,
                                   {"@     Problem............: ", "@     Current action.....: ",
                                    "@     Comment............: ", "@     Additional info....: "}};

// Writes the rows of one box. Every row is built in the one buffer the
// writer keeps, so a box costs one allocation however many rows it has.
class BoxWriter {
 public:
  BoxWriter(int unit, bool count_lines, const BoxStyle& style)
      : unit_(unit), count_lines_(count_lines), style_(style) {
    row_.reserve(kLabelWidth + 128);
  }

  void line(std::string_view text) {
    const int st = plat::io::write_line(unit_, text);
    if (status_ == 0) status_ = st;
    if (count_lines_) PRTINF(2) += 1;
    if (copy_ != nullptr) copy_->append(text).push_back('\n');
  }
  // Every line written from now on is appended to *copy as well.
  void copy_to(std::string* copy) { copy_ = copy; }
  int unit() const { return unit_; }
  // The status of the first line that was not written, 0 when every one was.
  int status() const { return status_; }
  // A row that starts with a 27-character label (cut or blank-padded).
  std::string& labelled(std::string_view label) {
    row_.assign(label.substr(0, std::min(label.size(), kLabelWidth)));
    row_.resize(kLabelWidth, ' ');
    return row_;
  }
  // A row of its own text.
  std::string& plain() {
    row_.clear();
    return row_;
  }
  void write_row() { line(row_); }
  void blank_row() {
    labelled("@");
    write_row();
  }

  // One part of the message: divided into segments at each "<NL>", each
  // segment on new lines of at most text_width characters. The part's label
  // goes on its first printed line; an empty first segment loses it.
  void part(std::string_view text, std::string_view part_label) {
    bool labelled = true;
    for (;;) {
      const std::size_t nl = text.find("<NL>");
      const std::string_view segment = text.substr(0, nl);
      if (segment.empty()) {
        labelled = false;
      } else {
        this->segment(segment, labelled ? part_label : std::string_view("@"));
        labelled = false;
      }
      if (nl == std::string_view::npos) break;
      text.remove_prefix(nl + 4);
    }
  }

 private:
  // A remainder shorter than the width prints whole; a longer one is cut
  // after the last blank among its characters 2..width (the blank ends the
  // line), or hard after `width` characters when there is none.
  void segment(std::string_view rest, std::string_view first_label) {
    const std::size_t width = style_.text_width;
    std::string_view lab = first_label;
    while (!rest.empty()) {
      std::size_t take;
      if (rest.size() <= width - 1) {
        take = rest.size();
      } else {
        const std::size_t b = rest.substr(0, width).rfind(' ');
        take = (b != std::string_view::npos && b >= 1) ? b + 1 : width;
      }
      labelled(lab).append(rest.substr(0, take));
      write_row();
      rest.remove_prefix(take);
      lab = "@";
    }
  }

  int unit_;
  bool count_lines_;
  const BoxStyle& style_;
  std::string row_;
  int status_ = 0;
  std::string* copy_ = nullptr;
};

// The 14-row box shared by SETERX and ERRNEW.
void print_box(BoxWriter& w, const BoxStyle& style, long long counter, std::string_view header,
               std::string_view message, bool problem_only, std::string_view routine, int code) {
  // The box is the last one the listing holds; one on the trace file leaves
  // none there.
  g_last_box.clear();
  if (w.unit() == kListingUnit) w.copy_to(&g_last_box);
  w.blank_row();
  // The number in four columns; a longer one takes the columns it needs from
  // the dashes before it, so that the row keeps its length and every box its
  // own number.
  const std::string number = counter <= 9999 ? plat::int_field(counter, 4) : std::to_string(counter);
  w.plain()
      .append("@")
      .append(style.top_dashes - (number.size() - 4), '-')
      .append(" | MESSAGE ")
      .append(number)
      .append(" |-");
  w.write_row();
  w.blank_row();
  w.labelled(header);
  w.write_row();
  w.blank_row();

  const std::string_view text = plat::trimmed(message);
  std::size_t ats = 0;
  for (const char c : text)
    if (c == '@') ++ats;
  // Rows 7 to 9 carry their own labels only when the message has at least
  // two "@"; with one, the second part continues the Problem.
  std::size_t pos = 0;
  for (int k = 0; k < 4; ++k) {
    const std::size_t at = text.find('@', pos);
    const std::string_view part = text.substr(pos, at == std::string_view::npos ? text.size() - pos : at - pos);
    const std::string_view part_label = (k == 0 || ats >= 2) ? style.part_labels[k] : std::string_view("@");
    w.part(part, part_label);
    if (problem_only || at == std::string_view::npos) break;
    pos = at + 1;
  }

  w.blank_row();
  w.labelled("@     Reference..........: ")
      .append("(")
      .append(routine)
      .append(", ")
      .append(plat::int_field(code, 3))
      .append(")");
  w.write_row();
  w.blank_row();
  w.plain().append("@").append(style.bottom_dashes, '-');
  w.write_row();
  w.blank_row();
}

// ---- Repeated messages.

// What tells the repeats of one message apart: routine, code and either the
// node (a message about a node) or the text (node kTextKey).
constexpr int kTextKey = -1;

struct RepeatKeyView {
  std::string_view routine;
  int code;
  int node;
  std::string_view text;
  bool operator==(const RepeatKeyView&) const = default;
};

struct RepeatKey {
  std::string routine;
  int code;
  int node;
  std::string text;  // empty for a message about a node
};

RepeatKeyView view_of(const RepeatKeyView& k) { return k; }
RepeatKeyView view_of(const RepeatKey& k) { return {k.routine, k.code, k.node, k.text}; }

struct RepeatKeyHash {
  using is_transparent = void;
  template <class K>
  std::size_t operator()(const K& key) const {
    const RepeatKeyView k = view_of(key);
    std::size_t h = std::hash<std::string_view>()(k.routine);
    h = h * 1000003u ^ std::hash<int>()(k.code);
    h = h * 1000003u ^ std::hash<int>()(k.node);
    return h * 1000003u ^ std::hash<std::string_view>()(k.text);
  }
};

struct RepeatKeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view_of(a) == view_of(b);
  }
};

// Lowest and highest of the values a message reported.
struct ValueSpan {
  bool any = false;
  double lowest = 0.0, highest = 0.0;
  void add(double v) {
    if (!any || v < lowest) lowest = v;
    if (!any || v > highest) highest = v;
    any = true;
  }
};

// One of the values a message reports (OutOfRange): its quantity, unit and
// valid range, and the lowest and highest it was given since the last
// summary and in the whole run.
struct ReportedValue {
  std::string_view quantity, unit;
  double lower = 0.0, upper = 0.0;
  ValueSpan since, total;
};

// The values of one message a summary gives: those of OutOfRange and the
// one it chains (further ones are not kept).
constexpr int kReportedValues = 2;

// One repeated message: its severity, the text of its first call when the
// key does not hold it (a message about a node), how many of its boxes
// were printed on the current listing, how many were not (since the last
// summary, in the whole run) and the values it reported. The counts "since
// the last summary" belong to summary number `generation`; a later call
// finds them stale and starts them again. `period` is the last memory
// period in which it was called.
struct Repeat {
  int severity = 0;
  std::string message;
  long long printed = 0;
  long long held_since = 0, held_total = 0;
  long long generation = 0;
  long long period = 0;
  ReportedValue values[kReportedValues];
};

using RepeatMap = std::unordered_map<RepeatKey, Repeat, RepeatKeyHash, RepeatKeyEqual>;
using RepeatEntry = RepeatMap::value_type;

// Every message seen and remembered. An entry's address stays while it is
// in the map, whatever is added or removed beside it.
RepeatMap g_repeats;
// Messages held back at least once in the run, in the order of their first
// one: the rows of the summary of the run. They are remembered to its end.
std::vector<RepeatEntry*> g_held;
// Messages held back since the last summary, in the order of their first one.
std::vector<RepeatEntry*> g_pending;
long long g_summary_generation = 0;
// Solution routines running, one inside another.
int g_solution_depth = 0;
// The summary of the end of the run has been printed.
bool g_run_summary_printed = false;

// Memory of the messages never held back. Each was printed (it is one of
// the first kRepeatedBoxes boxes of its message), so it needs remembering
// only to count its next calls: a message whose text changes at every call
// (one that gives the time) would otherwise be kept for the whole run, each
// call its own. Such messages are forgotten after kRememberedMessages
// others: the memory goes in periods, and a period ends when that many
// messages were called in it; the messages never held back and not called
// in the period that ends are then forgotten. So one called again within
// kRememberedMessages others is always remembered, and at most twice that
// many are kept. A message forgotten prints its first boxes again when it
// comes back.
constexpr long long kRememberedMessages = 4096;
long long g_period = 0;
long long g_called_in_period = 0;

// Notes a call of `e` in the current memory period.
void remember(Repeat& r) {
  if (r.period == g_period) return;
  r.period = g_period;
  ++g_called_in_period;
}

// Forgets the messages never held back that were not called in the period
// that ends, when it ends, and starts the next one.
void end_period_when_full() {
  if (g_called_in_period < kRememberedMessages) return;
  for (auto it = g_repeats.begin(); it != g_repeats.end();) {
    if (it->second.held_total == 0 && it->second.period != g_period) {
      it = g_repeats.erase(it);
    } else {
      ++it;
    }
  }
  ++g_period;
  g_called_in_period = 0;
}

// The repeat a call counts under: its routine, code and node, or its text.
RepeatEntry* find_repeat(std::string_view routine, int code, int node, std::string_view text) {
  const auto it = g_repeats.find(RepeatKeyView{routine, code, node, text});
  return it == g_repeats.end() ? nullptr : &*it;
}

// Counts one call of repeat `e` with the values it reports. Whether its box
// is printed (one of its first kRepeatedBoxes) or held back.
bool count_call(RepeatEntry& e, const OutOfRange* range) {
  Repeat& r = e.second;
  remember(r);
  if (r.generation != g_summary_generation) {
    r.generation = g_summary_generation;
    r.held_since = 0;
    for (ReportedValue& v : r.values) v.since = ValueSpan{};
  }
  for (int k = 0; k < kReportedValues && range != nullptr; ++k, range = range->next) {
    ReportedValue& v = r.values[k];
    v.quantity = range->quantity;
    v.unit = range->unit;
    v.lower = range->lower;
    v.upper = range->upper;
    v.since.add(range->value);
    v.total.add(range->value);
  }
  if (r.printed < kRepeatedBoxes) {
    ++r.printed;
    return true;
  }
  if (r.held_since++ == 0) g_pending.push_back(&e);
  if (r.held_total++ == 0) g_held.push_back(&e);
  return false;
}

// Notes one call of a message whose box MLEVEL lets through; whether its box
// is printed.
bool note_repeat(std::string_view message, int severity, int code, std::string_view routine, int node,
                 const OutOfRange* range) {
  const std::string_view text = node == kTextKey ? plat::trimmed(message) : std::string_view();
  RepeatEntry* e = find_repeat(routine, code, node, text);
  if (e == nullptr) {
    end_period_when_full();
    Repeat r;
    r.severity = severity;
    if (node != kTextKey) r.message = plat::trimmed(message);  // a text key holds the text itself
    r.generation = g_summary_generation;
    r.period = g_period - 1;  // called in no period yet
    e = &*g_repeats.emplace(RepeatKey{std::string(routine), code, node, std::string(text)}, std::move(r)).first;
  }
  return count_call(*e, range);
}

// The text a repeat stands under in a summary: its key's, or its first call's.
std::string_view message_of(const RepeatEntry& e) {
  return e.first.node == kTextKey ? std::string_view(e.first.text) : std::string_view(e.second.message);
}

// Severity 1 to 4 (any other value counts as 4); MLEVEL set to 0 when it is
// out of its range.
int checked_severity(int severity) {
  if (GLOI.MLEVEL < 0 || GLOI.MLEVEL > 3) GLOI.MLEVEL = 0;
  return (severity >= 1 && severity <= 4) ? severity : 4;
}

// The routine whose write to the trace file failed first, empty when none.
std::string g_trace_failed_in;

// The unit the boxes go to: the trace file once it is open when TRACE is 1
// (and until a write to it fails), else the listing.
int box_unit() {
  const bool trace = GLOI.TRACE == 1 && plat::io::is_open(kTraceUnit) && plat::io::failure(kTraceUnit) == 0;
  return trace ? kTraceUnit : kListingUnit;
}

// Prints with print(BoxWriter&) on the unit the boxes go to. When that is
// the trace file and a write to it fails, prints the same again on the
// listing and returns true: the run is to end (what the trace file held
// unwritten is lost with it).
template <class Print>
bool print_where_boxes_go(Print print) {
  BoxWriter w(box_unit(), true, kDiagnosticStyle);
  print(w);
  if (w.unit() != kTraceUnit || w.status() == 0) return false;
  if (g_trace_failed_in.empty()) g_trace_failed_in = "SETERX";
  BoxWriter again(kListingUnit, true, kDiagnosticStyle);
  print(again);
  return true;
}

// Text left-justified in `width` columns (a longer one whole, then a blank).
std::string left_aligned(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(std::max(width, s.size() + (s.size() >= width ? 1 : 0)), ' ');
  return s;
}

std::string general(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// "<lowest>[ to <highest>] <unit>" and the valid range, when one was given
// ("valid range <lower> to <upper>", or the one bound given), of one
// reported value over the calls `span` summed up.
void append_values(std::string& text, const ReportedValue& v, const ValueSpan& span) {
  const std::string lowest = general(span.lowest), highest = general(span.highest);
  text.append(text.empty() ? "" : "; ").append(v.quantity).append(" ").append(lowest);
  if (highest != lowest) text.append(" to ").append(highest);
  text.append(" ").append(v.unit);
  const bool has_lower = !std::isnan(v.lower), has_upper = !std::isnan(v.upper);
  if (has_lower && has_upper) {
    text.append(", valid range ").append(general(v.lower)).append(" to ").append(general(v.upper));
  } else if (has_lower) {
    text.append(", valid from ").append(general(v.lower));
  } else if (has_upper) {
    text.append(", valid up to ").append(general(v.upper));
  } else {
    return;
  }
  text.append(" ").append(v.unit);
}

// The rows of the summary of the repeats `which`, with their counts `held`
// and the values of the calls `span` (since the last summary, or in the
// whole run), under the heading `title`.
void print_summary_rows(BoxWriter& w, std::string_view title, const std::vector<RepeatEntry*>& which,
                        long long Repeat::*held, ValueSpan ReportedValue::*span) {
  static constexpr std::string_view kSeverities[3] = {"DIAGNOSTIC", "WARNING", "FAILURE"};
  static constexpr std::size_t kTextWidth = 88;
  // Columns: the routine left-justified in nine, or with a blank after a
  // longer name; the code right-aligned in four; the severity
  // left-justified in eleven, the longest ("DIAGNOSTIC") and a blank; the
  // count right-aligned in eleven, or in as many as the longest count has
  // digits; then the message. A column is as wide as its widest row, so
  // that every row starts its message in the column of the heading's.
  std::size_t routine_width = 9, count_width = 11;
  for (const RepeatEntry* e : which) {
    routine_width = std::max(routine_width, e->first.routine.size() + 1);
    count_width = std::max(count_width, std::to_string(e->second.*held).size());
  }
  auto row = [routine_width, count_width](std::string_view routine, std::string_view code, std::string_view severity,
                                          std::string_view count) {
    std::string line = "    " + left_aligned(routine, routine_width);
    line.append(code.size() < 4 ? 4 - code.size() : 0, ' ').append(code).append("  ");
    line += left_aligned(severity, 11);
    line.append(count.size() < count_width ? count_width - count.size() : 0, ' ').append(count).append("  ");
    return line;
  };
  w.line("");
  w.line(title);
  const std::string heading = row("Routine", "Code", "Severity", "Not printed");
  const std::size_t text_column = heading.size();
  w.line(heading + "Message");
  for (const RepeatEntry* e : which) {
    const Repeat& r = e->second;
    const std::string_view message = message_of(*e);
    // The message on one line: its parts joined by "; ", forced line breaks
    // and runs of blanks one blank.
    std::string text;
    bool part_start = true;
    for (std::size_t at = 0; at < message.size(); ++at) {
      char c = message[at];
      if (message.compare(at, 4, "<NL>") == 0) {
        at += 3;
        c = ' ';
      }
      if (c == '@') {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        part_start = true;
        continue;
      }
      if (c == ' ' && (part_start || text.back() == ' ')) continue;
      if (part_start && !text.empty()) text.append("; ");
      part_start = false;
      text.push_back(c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (const ReportedValue& v : r.values)
      if ((v.*span).any) append_values(text, v, v.*span);
    std::string line =
        row(e->first.routine, std::to_string(e->first.code), kSeverities[r.severity - 1], std::to_string(r.*held));
    // Lines of at most kTextWidth characters of text, cut after a blank.
    std::string_view rest = text;
    do {
      std::size_t take = rest.size();
      if (take > kTextWidth) {
        const std::size_t b = rest.substr(0, kTextWidth).rfind(' ');
        take = (b != std::string_view::npos && b >= 1) ? b + 1 : kTextWidth;
      }
      line.append(plat::trimmed(rest.substr(0, take)));
      w.line(line);
      rest.remove_prefix(take);
      line.assign(text_column, ' ');
    } while (!rest.empty());
  }
  w.line("");
}

// The summary of the repeats `which` (nothing when there are none); true
// when it failed on the trace file (printed on the listing then).
bool print_summary(std::string_view title, const std::vector<RepeatEntry*>& which, long long Repeat::*held,
                   ValueSpan ReportedValue::*span) {
  if (which.empty()) return false;
  return print_where_boxes_go([&](BoxWriter& w) { print_summary_rows(w, title, which, held, span); });
}

}  // namespace

SolutionRoutineSummary::SolutionRoutineSummary(std::string_view routine)
    : routine_(routine), exceptions_(std::uncaught_exceptions()) {
  ++g_solution_depth;
}

SolutionRoutineSummary::~SolutionRoutineSummary() noexcept(false) {
  if (--g_solution_depth > 0 || std::uncaught_exceptions() != exceptions_) return;
  const std::string title = "    Repeated messages at the return of " + std::string(routine_) +
                            ", not printed since the last summary (only the first " +
                            std::to_string(kRepeatedBoxes) + " boxes of each are printed):";
  const bool trace_failed = print_summary(title, g_pending, &Repeat::held_since, &ReportedValue::since);
  g_pending.clear();
  ++g_summary_generation;
  if (trace_failed) fatal_end();
}

void print_repeated_messages_of_run() {
  if (g_run_summary_printed) return;
  g_run_summary_printed = true;
  const std::string title =
      "    Repeated messages at the end of the run, not printed in the whole run (only the first " +
      std::to_string(kRepeatedBoxes) + " boxes of each are printed):";
  print_summary(title, g_held, &Repeat::held_total, &ReportedValue::total);
}

std::size_t diag_detail::remembered_messages() { return g_repeats.size(); }

void start_new_listing() {
  // The messages never held back are forgotten, those held back print
  // their first boxes again; their counts of the run stay.
  for (auto it = g_repeats.begin(); it != g_repeats.end();) {
    if (it->second.held_total == 0) {
      it = g_repeats.erase(it);
    } else {
      it->second.printed = 0;
      ++it;
    }
  }
  g_called_in_period = 0;
  g_last_box.clear();
}

void trace_write_failed(std::string_view routine) {
  if (g_trace_failed_in.empty()) g_trace_failed_in = routine;
  fatal_end();
}

std::string_view trace_failure_routine() { return g_trace_failed_in; }

void set_fatal_end(FatalEnd end) { g_fatal_end = end; }

void name_ending_box() {
  if (!g_last_box.empty()) plat::set_ending_report(g_last_box);
}

void fatal_end() {
  name_ending_box();
  if (g_fatal_end != nullptr) g_fatal_end();
  plat::exit_process(1);
}

void reset_message_counters() {
  g_seterx_count = 0;
  g_errnew_count = 0;
  g_repeats.clear();
  g_held.clear();
  g_pending.clear();
  g_period = 0;
  g_called_in_period = 0;
  g_summary_generation = 0;
  g_run_summary_printed = false;
}

namespace {

// SETERX of a message whose repeats are told apart by node, or by text when
// node is kTextKey.
void seterx(std::string_view message, int severity, int code, std::string_view routine, int node,
            const OutOfRange* range) {
  static constexpr std::string_view kHeaders[4] = {"@@@@  DIAGNOSTIC", "@@@@  WARNING", "@@@@  FAILURE",
                                                   "@@@@  FATAL ERROR"};
  ++g_seterx_count;
  const int s = checked_severity(severity);
  // The box that ends the run comes after the summary of the run's
  // repeated messages, so that the reason of the end is the last word.
  if (s == 4) print_repeated_messages_of_run();
  bool trace_failed = false;
  if (s > GLOI.MLEVEL && (s == 4 || note_repeat(message, s, code, routine, node, range))) {
    // The trace file receives the boxes once it is open; a message raised
    // before (while the model database loads) goes to the listing instead of
    // being lost.
    trace_failed = print_where_boxes_go([&](BoxWriter& w) {
      print_box(w, kDiagnosticStyle, g_seterx_count, kHeaders[s - 1], message, GLOI.MSHORT == 1, routine, code);
    });
  }
  if (s == 4 || trace_failed) fatal_end();
}

}  // namespace

void SETERX(std::string_view message, int severity, int code, std::string_view routine) {
  seterx(message, severity, code, routine, kTextKey, nullptr);
}

void SETERX(std::string_view message, int severity, int code, std::string_view routine, int node,
            const OutOfRange* range) {
  seterx(message, severity, code, routine, node < 0 ? 0 : node, range);
}

void SETERX(std::string_view message, int severity, int code, std::string_view routine, long long count) {
  // The calls that may print a box, and the first that may be held back:
  // after them every call of the same message is held back, and the rest
  // are counted in one step.
  long long made = 0;
  for (; made < count && made <= kRepeatedBoxes; ++made) SETERX(message, severity, code, routine);
  const long long rest = count - made;
  if (rest <= 0) return;
  g_seterx_count += rest;
  if (checked_severity(severity) <= GLOI.MLEVEL) return;
  RepeatEntry* found = find_repeat(routine, code, kTextKey, plat::trimmed(message));
  if (found == nullptr) return;
  Repeat& r = found->second;
  r.held_since += rest;
  r.held_total += rest;
}

bool seterx_without_box(int severity, int code, std::string_view routine, int node, const OutOfRange* range) {
  const int s = checked_severity(severity);
  if (s == 4) return false;
  if (s <= GLOI.MLEVEL) {
    ++g_seterx_count;
    return true;
  }
  RepeatEntry* found = find_repeat(routine, code, node < 0 ? 0 : node, std::string_view());
  if (found == nullptr || found->second.printed < kRepeatedBoxes) return false;
  ++g_seterx_count;
  count_call(*found, range);
  return true;
}

void ERRNEW(std::string_view message, int type, int code, std::string_view routine) {
  static constexpr std::string_view kHeaders[4] = {"@@@@  SYSTEM ERROR", "@@@@  SYNTAX ERROR",
                                                   "@@@@  SEMANTIC ERROR", "@@@@  WARNING"};
  ++g_errnew_count;
  const int t = (type >= 1 && type <= 4) ? type : 1;
  BoxWriter w(kListingUnit, false, kFileErrorStyle);
  print_box(w, kFileErrorStyle, g_errnew_count, kHeaders[t - 1], message, false, routine, code);
}

void ERROR(std::string_view routine) {
  print_repeated_messages_of_run();
  std::string named = " @@@@ Unrecoverable error condition in module ";
  named.append(routine).append(" @@@@");
  // The text is the report of the run's end, as a fatal box would be.
  g_last_box.clear();
  for (const std::string_view line :
       {std::string_view(), std::string_view(), std::string_view(), std::string_view(named), std::string_view(),
        std::string_view("             @@@@ Program will terminate @@@@"), std::string_view(), std::string_view(),
        std::string_view("    @@@@ Check log file for further messages and @@@@"), std::string_view(),
        std::string_view("  @@@@ Consult Norvek Program Central Support if required @@@@ ")}) {
    plat::io::write_line(kListingUnit, line);
    g_last_box.append(line).push_back('\n');
  }
  if (plat::io::is_open(1)) plat::io::close_unit(1);
  if (plat::io::is_open(kListingUnit)) plat::io::close_unit(kListingUnit);
  fatal_end();
}

bool require_finite_constants(std::string_view routine, std::span<const RequiredValue> values, int code) {
  for (const RequiredValue& v : values) {
    if (std::isfinite(v.value)) continue;
    const std::string r(routine);
    std::string text = r + ": Control constant " + std::string(v.name) +
                       " not specified@See User Manual description of " + r +
                       " for a list of required control constants";
    text.resize(170, ' ');
    SETERX(text, 4, code, r);
    return false;
  }
  return true;
}

namespace {
void reset_diagnostics() {
  reset_message_counters();
  g_trace_failed_in.clear();
  g_fatal_end = nullptr;
  g_solution_depth = 0;
}
}  // namespace
TNA_PROCESS_STATE("core/diagnostics", reset_diagnostics)
