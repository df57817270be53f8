// The GFF result file: file life (PARGFF), selection flags (GZBLKS), header
// (GHEADB), full model names (MODNAM), the data-line driver (GRECDB) with the
// nine record writers, and the line assembly shared by them (SETVU, STRSPC).
//
// Line assembly: every field of a data line is written into its own slot of
// a fixed field array (reals through SETVU, integers with the integer
// format, texts in double quotes), STRSPC joins the slots with single blanks
// into a fixed row buffer, and the line is the record-type digit, one blank
// and the joined text. Nothing is allocated per line.
#include "output/gff.h"
#include "platform/process_state.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"

namespace {

// State of PARGFF between calls.
int g_first = 1;
// Case number of the previous PARGFF call, -1 before any call. With g_first and g_prvtim it
// decides whether a call starts a new file or appends data lines to the open one.
int g_parnumold = -1;
// Simulation time of the previous call. In the same case, a time that is not later than this one
// starts the next numbered file.
double g_prvtim = -1.0e20;
// Number of the current file within its case. The first file is 1, and each later file gets this
// number appended to its name.
int g_fcnt = 0;
// Block selection filled by GZBLKS. Slot 1 is non-zero only when the block list is blank, which
// selects all blocks; slots 2..4 select nodes, conductors and constants.
int g_lblks[4] = {0, 0, 0, 0};

// The field array and the row buffers of the record writers.
char g_fields[gff_field_slots * gff_field_length];
// Four wider slots used only by GCUCTS, because a character constant's value does not fit the
// ordinary field slots.
char g_char_fields[4 * gff_char_field_length];
// Joined text of one data line. It is sized for node rows; conductor and constant rows pass the
// shorter gff_row_length to write_row.
char g_row[gff_node_row_length];
// Two extra bytes hold the record-type digit and the blank that precede the joined row.
char g_line[gff_node_row_length + 2];

// Full model names (MODNAM) for the model maps of the header.
char g_fullnames[gff_max_models * gff_fullname_length];

// Each write failure appends its I/O status to one of these texts.
constexpr std::string_view kWriteError = "Error writing data for NORVEK neutral file : Fortran IO status = ";
constexpr std::string_view kViewFactorWriteError =
    "Error writing view factor data for NORVEK neutral file : Fortran IO status = ";

// The unit of a failure that writes to no file (a value formatted into its
// field).
constexpr int kNoFile = -1;

// The fatal box of a failed write: the wording with the status in 6
// columns, and in its Info part the name of the file of `unit` when it is
// connected to one.
void write_failure(std::string_view wording, int status, std::string_view routine, int code, int unit) {
  // The status is right-justified in 6 columns, e.g. status 5 gives "     5".
  std::string m(wording);
  m += plat::int_field(status, 6);
  // "@@" separates the Info part. It is added only when the unit maps to a file name, so kNoFile
  // failures carry just the wording and status.
  if (const std::string file = filesvc::file_name_part(unit); !file.empty()) m.append("@@").append(file);
  SETERX(m, 4, code, routine);
}

// The text without leading and trailing blanks.
std::string_view stripped(std::string_view s) {
  // The loop below removes any leading blanks that the trim leaves.
  s = plat::trimmed(s);
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

// A text field: a double quote, the text without its outer blanks (one blank
// when it is blank), a double quote; blank-padded. A text that does not fit
// the slot gives the internal-write overflow status.
int put_text(plat::TextRef slot, std::string_view text) {
  // A blank or empty text still gives a quoted blank, so the field never vanishes when STRSPC
  // joins the row.
  std::string_view t = stripped(text);
  if (t.empty()) t = " ";
  // The two quotes take two columns, so a 10-column slot holds at most 8 characters of text.
  // Nothing is written on overflow.
  if (t.size() + 2 > slot.size()) return plat::io::kInternalOverflow;
  char* p = slot.data();
  p[0] = '"';
  std::memcpy(p + 1, t.data(), t.size());
  p[t.size() + 1] = '"';
  // The rest of the slot is padded with blanks; STRSPC strips them again.
  std::memset(p + t.size() + 2, ' ', slot.size() - t.size() - 2);
  return 0;
}

// An integer field. The block's integer format "(I10)" is written here
// directly (right-justified in 10 columns, asterisks when it does not fit),
// any other format through the format engine.
int put_int(plat::TextRef slot, std::string_view int_format, long long value) {
  // Only the exact text "(I10)" in a slot of at least 10 columns takes the direct path. A longer
  // slot has its first 10 columns written and the remainder left blank.
  if (int_format != "(I10)" || slot.size() < 10) return plat::write_internal(slot, int_format, value);
  std::memset(slot.data(), ' ', slot.size());
  plat::put_int_field(slot.data(), value, 10);
  return 0;
}

// Position of a letter in a code string (1-based), 0 when absent or blank.
int letter_code(std::string_view letters, std::string_view status) {
  // Example: letters "AI" and status "I" give 2, while "X", empty or blank give 0. Header maps
  // number their letters 1, 2, … in the same order.
  if (status.empty() || status[0] == ' ') return 0;
  const auto p = letters.find(status[0]);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Joins fields(1..count) into the row buffer of the given length and writes
// "<rectype> <row>" on the unit; the write status (0 on success).
int write_row(int rectype, CTextVec1 fields, int count, int row_length, int unit) {
  int len = 0;
  // STRSPC returns in len the length of the joined text, without its trailing blank padding.
  STRSPC(fields, count, plat::TextRef(g_row, static_cast<std::size_t>(row_length)), len);
  // Only the last decimal digit of rectype is written. Example: rectype 3 with row "1.0 5" gives
  // the line "3 1.0 5".
  g_line[0] = static_cast<char>('0' + rectype % 10);
  g_line[1] = ' ';
  std::memcpy(g_line + 2, g_row, static_cast<std::size_t>(len));
  return plat::io::write_line(unit, std::string_view(g_line, static_cast<std::size_t>(len) + 2));
}

// Upper end of model m's items of one kind: the next model's base, or the
// total for the last model.
int upper(const gar_ModelDirectorySlot& slot, int m, int nm, int total) { return m < nm ? slot(m + 1) : total; }

// Every loop over models runs from 1 to this count. The header's model maps use the same range.
int model_count() { return md_subtreesize(1); }

// Real format of one block: "(G12.6)" for FORMAT "*", else "(" FORMAT ")".
void real_format_of(std::string_view format, char (&out)[10]) {
  // The default "*" selects 12-column general format with 6 significant digits.
  if (plat::text_eq(format, "*")) {
    plat::assign_text(out, sizeof out, "(G12.6)");
  } else {
    out[0] = '(';
    // At most 8 characters of FORMAT land in out[1..8]. The closing parenthesis always goes in the
    // last byte, and GRECDB passes all 10 bytes on as the format.
    plat::assign_text(out + 1, 8, format);
    out[9] = ')';
  }
}

// Sequence counter of an internal node (thermal 1..NT, fluid NT + j) in the
// work space: thermal nodes from word 1, fluid nodes after max(1, NT) words.
struct Counters {
  // Work space from PARGFF holding max(1, NT) + max(1, NF) words, so even NT = 0 or NF = 0 leaves
  // each part at least one word.
  plat::Vec1<int> w;
  int nt, nf;
  bool valid(int node) const { return node >= 1 && node <= nt + nf; }
  // Example with NT = 5: node 3 uses w(3), and node 7 (fluid node 2) uses w(5 + 2) = w(7). With NT
  // = 0, fluid node j uses w(1 + j) and word 1 is left unused.
  int& of(int node) const { return node <= nt ? w(node) : w(std::max(1, nt) + node - nt); }
  int& of_fluid(int j) const { return w(std::max(1, nt) + j); }
};

// Walks one sub-list of a connection list from word p by the reading rule (w
// > 0 an entry (w, next word), w < 0 continue at word -w, w = 0 ends the
// sub-list) and calls f(neighbour, conductor) per entry. Returns the word
// after the closing 0, or 0 when the list runs off its array.
template <class F>
int walk_sublist(plat::Vec1<const std::int32_t> list, int p, LoopGuard& guard, F&& f) {
  // Example list [5, 12, -7, x, x, x, 8, 3, 0] from p = 1: the entry (5, 12) is found, word 3
  // jumps to word 7, the entry (8, 3) is found, and word 9 ends the walk, returning 10.
  const std::int64_t n = list.size();
  while (true) {
    guard.pass();
    // A jump or start outside the list ends the walk with 0. Callers treat 0 as "no further
    // sub-lists".
    if (p < 1 || p > n) return 0;
    const int w = list(p);
    if (w == 0) return p + 1;
    if (w < 0) {
      p = -w;
      continue;
    }
    // An entry whose conductor word would lie past the end is not reported.
    if (p + 1 > n) return 0;
    f(w, list(p + 1));
    p += 2;
  }
}

// ok is false when the conductor number is outside its arrays; callers then write no line.
struct CondRef {
  double value;
  std::string_view act;
  bool ok;
};

// Value and activity letter of conductor c of kind 1 GL, 2 GR, 3 GF (a
// negative GF number stands for that conductor in the opposite direction:
// its value negated).
CondRef conductor(int kind, int c) {
  // The magnitude selects the conductor. The sign matters only for GF, where it flips the value.
  const int k = c < 0 ? -c : c;
  const plat::Array1<double>* v = nullptr;
  const plat::Array1<plat::Text<1>>* a = nullptr;
  switch (kind) {
    case 1: v = &gar_linearconds, a = &gar_linearcondacts; break;
    case 2: v = &gar_radiativeconds, a = &gar_radiativecondacts; break;
    default: v = &gar_fluidicconds, a = &gar_fluidiccondacts; break;
  }
  // The range check is made against both the value array and the activity array.
  if (k < 1 || k > v->size() || k > a->size()) return {0.0, {}, false};
  double value = (*v)(k);
  if (kind == 3 && c < 0) value = -value;
  return {value, (*a)(k).view(), true};
}

// One conductor line: its fields from slot 2 on (type, conductor model, from
// model, from number, to model, to number, sequence, then the value (SETVU)
// and the status code), then the row itself. Returns the code of the failing
// write (3..10 a field, 11 the row; 0 none) with its I/O status in status.
int write_conductor(int rectype, TextVec1 f, std::string_view rfmt, std::string_view ifmt, int unit, int type,
                    int cmodel, int fmodel, int fnum, int tmodel, int tnum, int seq, double value,
                    std::string_view act, int& status) {
  // Slot 1 is not touched here. It keeps the time that the calling writer put there once for all
  // its lines.
  const long long ints[7] = {type, cmodel, fmodel, fnum, tmodel, tnum, seq};
  for (int k = 0; k < 7; ++k) {
    status = put_int(f(2 + k), ifmt, ints[k]);
    // Example: a failure on the third integer (from model, k = 2) returns code 5.
    if (status != 0) return 3 + k;
  }
  // The value's own write failure is reported inside SETVU, so it has no code here.
  SETVU(rfmt, value, f(9));
  // Status letter "A" gives 1 and "I" gives 2, matching the header's maps({"A", "I"}).
  status = put_int(f(10), ifmt, letter_code("AI", act));
  if (status != 0) return 10;
  status = write_row(rectype, f, 10, gff_row_length, unit);
  return status != 0 ? 11 : 0;
}

// Whether the field array holds the need slots of a node line; if not, says
// so for the kind of node ("thermal nodes" / "fluid nodes").
bool node_fields_fit(TextVec1 fields, int need, std::string_view kind, std::string_view routine) {
  // Example message: " Size of BUFFER in GRECDB is    30:, need   35 for thermal nodes." No line
  // is written for that record type.
  if (fields.size() >= need) return true;
  std::string m = " Size of BUFFER in GRECDB is ";
  m += plat::int_field(fields.size(), 5) + ":, need" + plat::int_field(need, 5) + " for ";
  m += kind;
  m += ".";
  SETERX(m, 4, 1, routine);
  return false;
}

// Fields 2..5 of a node line: model, node number, code of its status letter
// among letters, label. Returns the code of the failing write (3..6; 0 none)
// with its I/O status in st.
int put_node_head(TextVec1 fields, std::string_view int_format, int model, int number, std::string_view letters,
                  std::string_view status, std::string_view label, int& st) {
  st = put_int(fields(2), int_format, model);
  if (st != 0) return 3;
  st = put_int(fields(3), int_format, number);
  if (st != 0) return 4;
  // The letter's position in letters becomes the Type code listed in the header maps.
  st = put_int(fields(4), int_format, letter_code(letters, status));
  if (st != 0) return 5;
  st = put_text(fields(5), label);
  return st != 0 ? 6 : 0;
}

// The user entity fields of node n from slot s on: nreal reals, nint
// integers, nchar texts. Returns the code of the failing write (int_code for
// an integer, int_code + 1 for a text; 0 none) with its I/O status in st.
template <class Reals, class Ints, class Chars>
int put_user_entities(TextVec1 fields, int s, std::string_view real_format, std::string_view int_format,
                      const Reals& reals, const Ints& ints, const Chars& chars, int n, int nreal, int nint,
                      int nchar, int int_code, int& st) {
  // Real entities are not given a failure code, because SETVU reports its own failures.
  for (int k = 1; k <= nreal; ++k) SETVU(real_format, reals(n, k), fields(s++));
  for (int k = 1; k <= nint; ++k) {
    st = put_int(fields(s++), int_format, ints(n, k));
    if (st != 0) return int_code;
  }
  for (int k = 1; k <= nchar; ++k) {
    // The slot index s keeps rising across all three kinds. Slot order is therefore reals,
    // integers, texts, the same order in which user_entities lists the attributes.
    st = put_text(fields(s++), chars(n, k).view());
    if (st != 0) return int_code + 1;
  }
  return 0;
}

}  // namespace

// Only the state that decides file starts and numbering is reset, so the next PARGFF call acts as
// the first. The buffers are left alone here.
void gff_reset_for_tests() {
  g_first = 1;
  g_parnumold = -1;
  g_prvtim = -1.0e20;
  g_fcnt = 0;
  std::fill(std::begin(g_lblks), std::end(g_lblks), 0);
}

// ---------------------------------------------------------------------------
// Line assembly
// ---------------------------------------------------------------------------

void SETVU(std::string_view real_format, double value, plat::TextRef field) {
  // An exact zero is written as "0.0" rather than through the format. An undefined value, as
  // tested by SLUNDF, becomes the text NULL.
  if (value == 0.0) {
    field = "0.0";
  } else if (SLUNDF(value)) {
    field = "NULL";
  } else {
    const int st = plat::write_internal(field, real_format, value);
    // kNoFile keeps a file name out of the message, since the failed write was into the field, not
    // onto a unit.
    if (st != 0) write_failure(kWriteError, st, "SETVU", 3, kNoFile);
  }
}

void STRSPC(CTextVec1 fields, int count, plat::TextRef row, int& length) {
  const std::size_t room = row.size();
  std::size_t len = 0;
  LoopGuard guard("STRSPC");
  for (int i = 1; i <= count; ++i) {
    guard.pass();
    // Fields are joined without their outer blanks, so slot width does not affect the line.
    const std::string_view t = stripped(fields.view(i));
    if (t.empty()) {
      // A blank field is dropped, except a blank first field, which becomes one blank. Example:
      // fields " ", "B" give "  B", while "A", " ", "B" give "A B".
      if (i == 1 && room > 0) row.data()[len++] = ' ';
      continue;
    }
    // The test uses >=, so the joined text always stays at least one column shorter than the row.
    // On overflow the message is sent and length reports only the fields joined so far, without
    // padding the rest.
    if (len + t.size() >= room) {
      std::string m = " Size of output buffer too small.   Current length = ";
      m += plat::int_field(static_cast<long long>(room), 6);
      SETERX(m, 4, 1, "STRSPC");
      length = static_cast<int>(len);
      return;
    }
    if (len > 0) row.data()[len++] = ' ';
    std::memcpy(row.data() + len, t.data(), t.size());
    len += t.size();
  }
  // The unused tail of the row is blanked. Callers use only the first length bytes.
  if (len < room) std::memset(row.data() + len, ' ', room - len);
  length = static_cast<int>(len);
}

// ---------------------------------------------------------------------------
// Selection flags and model names
// ---------------------------------------------------------------------------

void GZBLKS(std::string_view list, int length, int n, CTextVec1 names, plat::Vec1<int> flags, int& ierr) {
  // ierr is always 0 here.
  ierr = 0;
  const std::string_view text = list.substr(0, static_cast<std::size_t>(std::clamp<int>(length, 0, list.size())));
  LoopGuard guard("GZBLKS");
  // A blank list selects everything: every flag becomes 1, including flag 1, which callers read as
  // "all blocks".
  if (plat::is_blank(text)) {
    for (int i = 1; i <= n; ++i) {
      guard.pass();
      flags(i) = 1;
    }
    return;
  }
  // With a non-blank list, flag 1 stays 0 and name 1 is never tested.
  flags(1) = 0;
  for (int i = 2; i <= n; ++i) {
    guard.pass();
    const std::string_view name = plat::trimmed(names.view(i));
    // The match is a plain substring search. Example: list "NODES CONSTANTS" with names "",
    // "NODES", "CONDUCTORS", "CONSTANTS" gives flags 0, 1, 0, 1. An empty name never matches.
    flags(i) = !name.empty() && text.find(name) != std::string_view::npos ? 1 : 0;
  }
}

void MODNAM(int maxlen, int maxmodels, plat::Mat2<const std::int32_t> directory, int slots, int nm, CTextVec1 names,
            TextVec1 fullnames) {
  (void)slots;
  // Nothing is written to fullnames when there are more models than maxmodels.
  if (nm > maxmodels) {
    SETERX("Too many submodels for TOLMA output routine", 4, 1, "MODNAM");
    return;
  }
  auto strange = [&](int m, int code) {
    std::string msg = "Strange model nesting in submodel : ";
    std::string name(names.view(m));
    // The name in the message is padded or cut to maxlen characters.
    name.resize(static_cast<std::size_t>(maxlen), ' ');
    SETERX(msg + name, 4, code, "MODNAM");
  };
  // Own name up to its first blank.
  auto own = [&](int m) {
    const std::string_view s = names.view(m);
    const auto b = s.find(' ');
    return b == std::string_view::npos ? s : s.substr(0, b);
  };
  // parent[m] is the model that model m is nested in, and 0 for a top-level model. It is filled in
  // model order, so each parent is known before its children.
  int parent[gff_max_models + 1] = {};
  LoopGuard guard("MODNAM");
  for (int m = 1; m <= nm; ++m) {
    guard.pass();
    const int lev = directory(md_level, m);
    const int prev = m > 1 ? directory(md_level, m - 1) : -1;
    // Parents come from the level sequence. Example with levels 0, 1, 2, 1: model 1 has parent 0,
    // model 2 has parent 1, model 3 has parent 2. For model 4, the search goes back to model 2
    // (level 1) and takes its parent, 1.
    if (lev == 0) {
      parent[m] = 0;
    } else if (lev == prev) {
      parent[m] = parent[m - 1];
    } else if (lev == prev + 1) {
      parent[m] = m - 1;
    } else if (lev < prev) {
      int k = m - 1;
      while (k >= 1 && directory(md_level, k) != lev) {
        guard.pass();
        --k;
      }
      // Code 2: no earlier model has the level being returned to.
      if (k < 1) {
        strange(m, 2);
        return;
      }
      parent[m] = parent[k];
    } else {
      // Code 3: the level rose by more than one step from the previous model.
      strange(m, 3);
      return;
    }
    // The full name, built from its end: own name, then each parent's name
    // and ":" in front.
    char buf[gff_fullname_length];
    // A full name can be at most maxlen characters, and never longer than the local buffer.
    const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(maxlen), sizeof buf);
    std::size_t start = room;
    auto put_front = [&](std::string_view s) {
      if (s.size() > start) return false;
      start -= s.size();
      std::memcpy(buf + start, s.data(), s.size());
      return true;
    };
    bool fits = put_front(own(m));
    // Example: model D inside B inside A gives "A:B:D". The loop ends at a parent of 0.
    for (int p = parent[m]; fits && p >= 1; p = parent[p]) {
      guard.pass();
      fits = put_front(":") && put_front(own(p));
    }
    if (!fits) {
      // Code 4: the path does not fit. This and codes 2 and 3 stop the loop, so later models keep
      // whatever full names they held before.
      strange(m, 4);
      return;
    }
    // Only the filled tail of the buffer, from start to room, is copied.
    fullnames(m) = std::string_view(buf + start, room - start);
  }
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

namespace {

// Writes header lines; after the first failed write it writes nothing more.
class HeaderWriter {
 public:
  explicit HeaderWriter(int unit) : unit_(unit) {}
  // True until a header write fails.
  bool ok() const { return status_ == 0; }
  void line(std::string_view s) {
    // After one failed write the rest of the header is skipped, so a failure produces a single
    // message.
    if (status_ != 0) return;
    status_ = plat::io::write_line(unit_, s);
    if (status_ != 0) write_failure(kWriteError, status_, "GHEADB", 1, unit_);
  }
  void key(std::string_view k, std::string_view v) {
    buf_.assign(k).append(": ").append(v);
    line(buf_);
  }
  void comment(std::string_view text) {
    buf_.assign("  Comment: ").append(text);
    line(buf_);
  }
  void numbered(int n) {
    buf_.assign("  Comment: This is record type ").append(plat::int_field(n, 4)).append(" in this file");
    line(buf_);
  }
  void attribute(std::string_view name, std::string_view type) {
    buf_.assign("  Attribute: ").append(name).append("  ").append(type);
    line(buf_);
  }
  void map(int code, std::string_view text) {
    // A code of three digits (model 100) widens its field.
    buf_.assign("        Map: ").append(code < 100 ? plat::int_field(code, 2) : std::to_string(code));
    buf_.append("  \"").append(text).append("\"");
    line(buf_);
  }
  void maps(std::initializer_list<std::string_view> texts) {
    // Codes start at 1 in list order. This is how letter_code positions and conductor type numbers
    // line up with their map entries.
    int code = 0;
    for (std::string_view t : texts) map(++code, t);
  }

 private:
  int unit_;
  int status_ = 0;
  std::string buf_;
};

void model_map(HeaderWriter& h, int nm) {
  // Reads the full names MODNAM stored. GHEADB fills them before any map is written.
  const CTextVec1 full(g_fullnames, gff_max_models, gff_fullname_length);
  // Map code m is the model number that the writers put in the model columns.
  for (int m = 1; m <= nm && m <= gff_max_models; ++m) h.map(m, plat::trimmed(full.view(m)));
}

void floats(HeaderWriter& h, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) h.attribute(n, "FLOAT");
}

void user_entities(HeaderWriter& h) {
  // The section appears only when at least one kind of user entity exists.
  if (SPRSIZ(3) + SPRSIZ(4) + SPRSIZ(5) <= 0) return;
  h.comment("Spare Nodal Entities");
  // Reals, then integers, then texts: the same order in which put_user_entities fills the slots of
  // each node line.
  for (int p = 1; p <= SPRSIZ(5); ++p) h.attribute(SPRNOD(p, 1).trimmed(), "FLOAT");
  for (int p = 1; p <= SPRSIZ(4); ++p) h.attribute(SPRNOD(p, 2).trimmed(), "INTEGER");
  for (int p = 1; p <= SPRSIZ(3); ++p) h.attribute(SPRNOD(p, 3).trimmed(), "STRING");
}

// Attributes 1 and 2 of a conductor record, which match slots 1 and 2 of write_conductor.
void conductor_head(HeaderWriter& h) {
  h.attribute("Time", "FLOAT");
  h.attribute("Type", "INTEGER");
}

void conductor_tail(HeaderWriter& h, int nm) {
  // Attributes 3..10, matching slots 3..10 of write_conductor. Each model column gets its own
  // model map.
  h.attribute("Model_Name_For_Conductors", "INTEGER");
  model_map(h, nm);
  h.attribute("Model_Name_From_Node", "INTEGER");
  model_map(h, nm);
  h.attribute("From_Node", "INTEGER");
  h.attribute("Model_Name_To_Node", "INTEGER");
  model_map(h, nm);
  h.attribute("To_Node", "INTEGER");
  h.attribute("Sequence_Number", "INTEGER");
  h.attribute("Value", "FLOAT");
  h.attribute("Status", "INTEGER");
  h.maps({"A", "I"});
}

void constant_section(HeaderWriter& h, int nm, int n, std::string_view record, std::string_view name_attr,
                      std::string_view value_type) {
  // Attributes match constant_lines slots: time, model, name, value.
  h.key("Record", record);
  h.numbered(n);
  h.attribute("Time", "FLOAT");
  h.attribute("Model_Name", "INTEGER");
  model_map(h, nm);
  h.attribute(name_attr, "STRING");
  h.attribute("Value", value_type);
}

}  // namespace

void GHEADB(int unit, std::string_view jobname, std::string_view date, std::string_view time, std::string_view title,
            plat::Vec1<const int> lblks) {
  const int nm = model_count();
  // Full names must be built before any model map is written.
  MODNAM(gff_fullname_length, gff_max_models,
         plat::Mat2<const std::int32_t>(gar_modeldirectory.data(), gar_modeldirectory.rows(),
                                        gar_modeldirectory.cols()),
         md_numslots, nm, CTextVec1(gar_modelnames), TextVec1(g_fullnames, gff_max_models, gff_fullname_length));

  // These conditions must match those in GRECDB. The record numbers the header announces are the
  // digits the data lines carry.
  const bool nodes = lblks(1) != 0 || lblks(2) != 0;
  const bool conds = lblks(1) != 0 || lblks(3) != 0;
  const bool consts = lblks(1) != 0 || lblks(4) != 0;
  const int nf = FLAGS(fw_numfluidnodes);

  HeaderWriter h(unit);
  {
    plat::Text<20> version("2020");
    h.key("Description", "GFF output from NORVEK v" + version.str());
  }
  h.key("Description", jobname);
  h.key("Description", date);
  h.key("Description", time);
  // A blank title adds no Description line.
  if (!plat::is_blank(title)) h.key("Description", plat::trimmed(title));
  h.key("Format", "ASCII");

  // Record numbers are handed out in the same order and under the same conditions as in GRECDB, so
  // header and data lines agree.
  int n = 0;
  if (nodes) {
    h.key("Record", "Thermal_Node");
    h.numbered(++n);
    h.attribute("Time", "FLOAT");
    h.attribute("Model_Name", "INTEGER");
    model_map(h, nm);
    h.attribute("Node_Number", "INTEGER");
    h.attribute("Type", "INTEGER");
    h.maps({"D", "B", "X", "C"});
    h.attribute("Label", "STRING");
    // Sixteen names in the order of the reals array in GTNODA. Slots 6..21 of each thermal node
    // line follow this order.
    floats(h, {"Temperature", "Capacitance", "Total_Albedo_Heat_Source", "Total_Earth_Heat_Source",
               "Total_Internal_Heat_Source", "Total_Solar_Heat_Source", "Total_Rest_Heat_Source", "Area",
               "Solar_Absorptivity", "Infra-Red_Emissivity", "Incident_Albedo_Heat_Source",
               "Incident_Earth_Heat_Source", "Incident_Solar_Heat_Source", "X_Coordinate", "Y_Coordinate",
               "Z_Coordinate"});
    user_entities(h);
  }
  if (conds) {
    // GTCNDB writes a conductor only from the lower-numbered of its two thermal nodes.
    h.comment("We only output 1 of the pairs of 2-way conductors");
    h.key("Record", "Thermal_Conductor");
    h.numbered(++n);
    conductor_head(h);
    // Codes 1..4: GTCNDB writes types 1..3 from its sub-lists, and GVFB writes type 4.
    h.maps({"GL", "GR", "GF", "GV"});
    conductor_tail(h, nm);
  }
  if (nodes && nf > 0) {
    h.key("Record", "Fluid_Node");
    h.numbered(++n);
    h.attribute("Time", "FLOAT");
    h.attribute("Model_Name", "INTEGER");
    model_map(h, nm);
    h.attribute("Node_Number", "INTEGER");
    h.attribute("Type", "INTEGER");
    // Eleven letters in the order "FJRHUIOQSVK" that GFNODA uses for the Type code.
    h.maps({"F", "J", "R", "H", "U", "I", "O", "Q", "S", "V", "K"});
    h.attribute("Label", "STRING");
    // Twenty-one names in the order of the reals array in GFNODA, followed by its three text
    // attributes.
    floats(h, {"Temperature",
               "Heat_Transfer_Area",
               "Equivalent_Diameter",
               "Length",
               "Static_Pressure",
               "Specific_Enthalpy",
               "Wall_Surface_Roughness",
               "Internal_Heat_Source",
               "Mass_Source",
               "Specific_Enthalpy_Of_Mass_Source",
               "Temperature_Of_Mass_Source",
               "X_Coordinate",
               "Y_Coordinate",
               "Z_Coordinate",
               "Vapour_Quality",
               "Cross-sectional_Flow_Area",
               "Nodal_Volume",
               "Relative_Humidity",
               "Mass_Source_Specific_Humidity",
               "Node_Compliance",
               "Partial_Derivative_@V/@t"});
    h.attribute("Fluid_Type", "STRING");
    h.attribute("Flow_Regime", "STRING");
    h.attribute("Fluid_State_Descriptor", "STRING");
    user_entities(h);
  }
  if (conds && nf > 0) {
    h.comment("For GL/GR/GF, From_Node is the Fluid node");
    h.key("Record", "Fluid_Conductor");
    h.numbered(++n);
    conductor_head(h);
    // Codes 1..3 come from GFCNDB's GL, GR and GF sub-lists. Code 4 comes from its mass-flow
    // sub-list, and code 5 from GMFB.
    h.maps({"GL", "GR", "GF", "GP", "M"});
    conductor_tail(h, nm);
  }
  if (consts && FLAGS(fw_numintegeruserconstants) > 0)
    constant_section(h, nm, ++n, "Integer_User_Constant", "Integer_User_Constant_Name", "INTEGER");
  if (consts && FLAGS(fw_numrealuserconstants) > 0)
    constant_section(h, nm, ++n, "Real_User_Constant", "Real_User_Constant_Name", "FLOAT");
  if (consts && FLAGS(fw_numcharuserconstants) > 0)
    constant_section(h, nm, ++n, "Character_User_Constant", "Character_User_Constant_Name", "STRING");
  // Skipped like every other line once a header write has failed.
  h.line("End_Header");
}

// ---------------------------------------------------------------------------
// Record writers
// ---------------------------------------------------------------------------

void GTNODA(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit) {
  static constexpr std::string_view kRoutine = "GTNODA";
  const int nreal = SPRSIZ(5), nint = SPRSIZ(4), nchar = SPRSIZ(3);
  // Slot 1 holds the time, slots 2..5 the head, slots 6..21 the 16 reals, then the user entities.
  const int need = 21 + nreal + nint + nchar;
  if (!node_fields_fit(fields, need, "thermal nodes", kRoutine)) return;
  // The time is written once into slot 1 and reused for every line, since the other slots are
  // overwritten per node.
  const int st_time = plat::write_internal(fields(1), real_format, timen);
  if (st_time != 0) return write_failure(kWriteError, st_time, kRoutine, 2, unit);

  const int nt = FLAGS(fw_numthermalnodes), nm = model_count();
  const plat::Array1<double>* reals[16] = {&gar_thermalnodetemps,
                                           &gar_thermalnodecapacitances,
                                           &gar_thermalnodeheatsourcesalbedo,
                                           &gar_thermalnodeheatsourcesplanet,
                                           &gar_thermalnodeheatsourcesinternal,
                                           &gar_thermalnodeheatsourcessolar,
                                           &gar_thermalnodeheatsourcesother,
                                           &gar_thermalnodesurfaceareas,
                                           &gar_thermalnodeabsorptivities,
                                           &gar_thermalnodeemissivities,
                                           &gar_thermalnodeincidentfluxesalbedo,
                                           &gar_thermalnodeincidentfluxesplanet,
                                           &gar_thermalnodeincidentfluxessolar,
                                           &gar_thermalnodecoordsx,
                                           &gar_thermalnodecoordsy,
                                           &gar_thermalnodecoordsz};
  LoopGuard guard(kRoutine);
  for (int m = 1; m <= nm; ++m) {
    // Model m owns thermal nodes base(m)+1 through this bound. Example: bases 0, 4 with NT = 9
    // give nodes 1..4 and 5..9.
    const int hi = upper(md_thermalnodebase, m, nm, nt);
    for (int i = md_thermalnodebase(m) + 1; i <= hi; ++i) {
      guard.pass();
      int st = 0;
      int code = put_node_head(fields, int_format, m, gar_thermalnodenums(i), "DBXC",
                               gar_thermalnodestatuses(i).view(), gar_thermalnodelabels(i).view(), st);
      if (code != 0) return write_failure(kWriteError, st, kRoutine, code, unit);
      int s = 6;
      for (const auto* a : reals) SETVU(real_format, (*a)(i), fields(s++));
      code = put_user_entities(fields, s, real_format, int_format, gar_thermalnodeuserentityvalsreal,
                               gar_thermalnodeuserentityvalsint, gar_thermalnodeuserentityvalschar, i, nreal, nint,
                               nchar, 7, st);
      if (code != 0) return write_failure(kWriteError, st, kRoutine, code, unit);
      // All need slots are joined, including blank ones, which STRSPC drops.
      st = write_row(rectype, fields, need, gff_node_row_length, unit);
      if (st != 0) return write_failure(kWriteError, st, kRoutine, 9, unit);
    }
  }
}

void GFNODA(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit) {
  static constexpr std::string_view kRoutine = "GFNODA";
  const int nreal = SPRSIZ(5), nint = SPRSIZ(4), nchar = SPRSIZ(3);
  // Slot 1 is the time, slots 2..5 the head, slots 6..26 the 21 reals, and 27..29 the three texts.
  const int need = 29 + nreal + nint + nchar;
  if (!node_fields_fit(fields, need, "fluid nodes", kRoutine)) return;
  const int st_time = plat::write_internal(fields(1), real_format, timen);
  if (st_time != 0) return write_failure(kWriteError, st_time, kRoutine, 2, unit);

  const int nf = FLAGS(fw_numfluidnodes), nm = model_count();
  const plat::Array1<double>* reals[21] = {&gar_fluidnodetemps,
                                           &gar_fluidnodeheattransferareas,
                                           &gar_fluidnodehydraulicdiameters,
                                           &gar_fluidnodelengths,
                                           &gar_fluidnodepressures,
                                           &gar_fluidnodespecenthalpies,
                                           &gar_fluidnodewallroughnesses,
                                           &gar_fluidnodeheatsources,
                                           &gar_fluidnodemassflowsources,
                                           &gar_fluidnodemasssourcespecenthalpies,
                                           &gar_fluidnodemasssourcetemps,
                                           &gar_fluidnodecoordsx,
                                           &gar_fluidnodecoordsy,
                                           &gar_fluidnodecoordsz,
                                           &gar_fluidnodevapourqualities,
                                           &gar_fluidnodeflowareas,
                                           &gar_fluidnodevolumes,
                                           &gar_fluidnoderelhumidities,
                                           &gar_fluidnodemasssourcespechumidities,
                                           &gar_fluidnodecompliances,
                                           &gar_fluidnodevolumechangerates};
  LoopGuard guard(kRoutine);
  for (int m = 1; m <= nm; ++m) {
    const int hi = upper(md_fluidnodebase, m, nm, nf);
    for (int j = md_fluidnodebase(m) + 1; j <= hi; ++j) {
      guard.pass();
      int st = 0;
      int code = put_node_head(fields, int_format, m, gar_fluidnodenums(j), "FJRHUIOQSVK",
                               gar_fluidnodestatuses(j).view(), gar_fluidnodelabels(j).view(), st);
      if (code != 0) return write_failure(kWriteError, st, kRoutine, code, unit);
      int s = 6;
      for (const auto* a : reals) SETVU(real_format, (*a)(j), fields(s++));
      const std::string_view texts[3] = {gar_fluidnodefluidtypes(j).view(), gar_fluidnodeflowregimes(j).view(),
                                         gar_fluidnodestatedescriptors(j).view()};
      for (std::string_view t : texts) {
        st = put_text(fields(s++), t);
        // Code 7 covers any of the three fluid texts. User entities then use codes 8 and 9, and
        // the row uses 10.
        if (st != 0) return write_failure(kWriteError, st, kRoutine, 7, unit);
      }
      code = put_user_entities(fields, s, real_format, int_format, gar_fluidnodeuserentityvalsreal,
                               gar_fluidnodeuserentityvalsint, gar_fluidnodeuserentityvalschar, j, nreal, nint,
                               nchar, 8, st);
      if (code != 0) return write_failure(kWriteError, st, kRoutine, code, unit);
      st = write_row(rectype, fields, need, gff_node_row_length, unit);
      if (st != 0) return write_failure(kWriteError, st, kRoutine, 10, unit);
    }
  }
}

void GTCNDB(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit, plat::Vec1<int> counters) {
  static constexpr std::string_view kRoutine = "GTCNDB";
  int st = plat::write_internal(fields(1), real_format, timen);
  if (st != 0) return write_failure(kWriteError, st, kRoutine, 2, unit);
  const int nt = FLAGS(fw_numthermalnodes), nm = model_count();
  // Counters start at zero because GRECDB zeroes the work space before the first writer runs.
  const Counters cnt{counters, nt, FLAGS(fw_numfluidnodes)};
  const plat::Vec1<const std::int32_t> list = gar_pcsthermalold.view();
  LoopGuard guard(kRoutine);
  bool failed = false;
  for (int m = 1; m <= nm && !failed; ++m) {
    const int hi = upper(md_thermalnodebase, m, nm, nt);
    for (int i = md_thermalnodebase(m) + 1; i <= hi && !failed; ++i) {
      guard.pass();
      // Nodes of status C get no conductor lines from their own lists.
      if (gar_thermalnodestatuses(i) == "C") continue;
      // A node beyond the pointer array has no connection list.
      if (i > gar_pcsptrsthermalold.size()) continue;
      int p = gar_pcsptrsthermalold(i);
      const int from_model = NDSSMD(i), from_num = gar_thermalnodenums(i);
      // A node's list holds three sub-lists in turn: GL, GR, GF. Each walk returns the start of
      // the next one, and a 0 return stops the node.
      for (int kind = 1; kind <= 3 && p > 0 && !failed; ++kind) {
        const int start = p;
        p = walk_sublist(list, p, guard, [&](int nb, int c) {
          // Only neighbours numbered above i and no higher than NT are written. Each
          // thermal-thermal pair is written once, and links to fluid nodes are left to GFCNDB.
          if (failed || nb <= i || nb > nt) return;
          const CondRef cr = conductor(kind, c);
          if (!cr.ok) return;
          // The sequence numbers parallel conductors to the same neighbour within one sub-list:
          // the first gets 1, the second 2.
          const int seq = ++cnt.of(nb);
          const int k = c < 0 ? -c : c;
          const int code =
              write_conductor(rectype, fields, real_format, int_format, unit, kind, CDSSMD(k, kind), from_model,
                              from_num, NDSSMD(nb), gar_thermalnodenums(nb), seq, cr.value, cr.act, st);
          if (code != 0) {
            // After one failed line, no further lines are written and the loops end.
            failed = true;
            write_failure(kWriteError, st, kRoutine, code, unit);
          }
        });
        // Clear the counters this sub-list raised.
        walk_sublist(list, start, guard, [&](int nb, int) {
          if (nb > i && nb <= nt) cnt.of(nb) = 0;
        });
      }
    }
  }
}

void GVFB(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
          int unit) {
  static constexpr std::string_view kRoutine = "GVFB";
  int st = plat::write_internal(fields(1), real_format, timen);
  if (st != 0) return write_failure(kViewFactorWriteError, st, kRoutine, 2, unit);
  const int nt = FLAGS(fw_numthermalnodes), nm = model_count(), ngv = FLAGS(fw_numvfacconds);
  LoopGuard guard(kRoutine);
  for (int m = 1; m <= nm; ++m) {
    const int hi = upper(md_vfaccondbase, m, nm, ngv);
    for (int c = md_vfaccondbase(m) + 1; c <= hi; ++c) {
      guard.pass();
      // View-factor conductor c has its two thermal nodes at words 2c-1 and 2c. Pairs with a node
      // out of range are skipped.
      const int a = gar_vfaccondnodepairs(2 * c - 1), b = gar_vfaccondnodepairs(2 * c);
      if (a < 1 || a > nt || b < 1 || b > nt) continue;
      // Type 4 (GV) with sequence 1. Each view-factor conductor is written once, from its first
      // node to its second.
      const int code = write_conductor(rectype, fields, real_format, int_format, unit, 4, CDSSMD(c, 4), NDSSMD(a),
                                       gar_thermalnodenums(a), NDSSMD(b), gar_thermalnodenums(b), 1,
                                       gar_vfacconds(c), gar_vfaccondacts(c).view(), st);
      if (code != 0) return write_failure(kViewFactorWriteError, st, kRoutine, code, unit);
    }
  }
}

void GFCNDB(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit, plat::Vec1<int> counters) {
  static constexpr std::string_view kRoutine = "GFCNDB";
  int st = plat::write_internal(fields(1), real_format, timen);
  if (st != 0) return write_failure(kWriteError, st, kRoutine, 2, unit);
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes), nl = FLAGS(fw_nummassflowlinks),
            nm = model_count();
  const Counters cnt{counters, nt, nf};
  const plat::Vec1<const std::int32_t> list = gar_pcsfluid.view();
  LoopGuard guard(kRoutine);
  bool failed = false;
  auto emit = [&](int type, int cmodel, int fmodel, int fnum, int tmodel, int tnum, int seq, double value,
                  std::string_view act) {
    const int code = write_conductor(rectype, fields, real_format, int_format, unit, type, cmodel, fmodel, fnum,
                                     tmodel, tnum, seq, value, act, st);
    if (code != 0) {
      failed = true;
      write_failure(kWriteError, st, kRoutine, code, unit);
    }
  };
  for (int m = 1; m <= nm && !failed; ++m) {
    const int hi = upper(md_fluidnodebase, m, nm, nf);
    for (int j = md_fluidnodebase(m) + 1; j <= hi && !failed; ++j) {
      guard.pass();
      if (j > gar_pcsptrsfluid.size()) continue;
      int p = gar_pcsptrsfluid(j);
      // Fluid node j is node NT + j in the internal numbering used for model lookup.
      const int from_model = NDSSMD(nt + j), from_num = gar_fluidnodenums(j);
      // Sub-list 1: mass-flow links to other fluid nodes (fluid indices).
      int start = p;
      if (p > 0) {
        p = walk_sublist(list, p, guard, [&](int nb, int c) {
          if (failed || nb > nf) return;
          // The counter rises for every entry of the sub-list, even those skipped by the test
          // below. Sequence numbers therefore count all links to nb, not only those written.
          const int seq = ++cnt.of_fluid(nb);
          const int l = c < 0 ? -c : c;
          // A link is written only from the node whose list reaches the link's second node. Each
          // mass-flow link thus appears once, as type 4 with its fitting loss.
          if (l < 1 || l > nl || gar_massflowlinkcondnodepairs(2 * l) != nb) return;
          emit(4, CDSSMD(l, 5), from_model, from_num, NDSSMD(nt + nb), gar_fluidnodenums(nb), seq,
               gar_massflowlinkfittinglosses(l), gar_massflowlinkstatuses(l).view());
        });
        walk_sublist(list, start, guard, [&](int nb, int) {
          // Clears the fluid counters raised above before the GL, GR and GF sub-lists reuse the
          // same words.
          if (nb <= nf) cnt.of_fluid(nb) = 0;
        });
      }
      // Sub-lists 2..4: GL, GR, GF to nodes of the internal numbering.
      for (int kind = 1; kind <= 3 && p > 0 && !failed; ++kind) {
        start = p;
        p = walk_sublist(list, p, guard, [&](int nb, int c) {
          // Neighbours here may be thermal (1..NT) or fluid (NT+1..NT+NF). Entries outside that
          // range are ignored.
          if (failed || !cnt.valid(nb)) return;
          // As in sub-list 1, the counter rises before the conductor is checked.
          const int seq = ++cnt.of(nb);
          const CondRef cr = conductor(kind, c);
          if (!cr.ok) return;
          const int k = c < 0 ? -c : c;
          // Each neighbour's number is read from the array of its own kind.
          const int tnum = nb <= nt ? gar_thermalnodenums(nb) : gar_fluidnodenums(nb - nt);
          emit(kind, CDSSMD(k, kind), from_model, from_num, NDSSMD(nb), tnum, seq, cr.value, cr.act);
        });
        walk_sublist(list, start, guard, [&](int nb, int) {
          if (cnt.valid(nb)) cnt.of(nb) = 0;
        });
      }
    }
  }
}

void GMFB(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
          int unit) {
  static constexpr std::string_view kRoutine = "GMFB";
  int st = plat::write_internal(fields(1), real_format, timen);
  if (st != 0) return write_failure(kWriteError, st, kRoutine, 2, unit);
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes), nl = FLAGS(fw_nummassflowlinks),
            nm = model_count();
  LoopGuard guard(kRoutine);
  for (int m = 1; m <= nm; ++m) {
    const int hi = upper(md_massflowlinkbase, m, nm, nl);
    for (int l = md_massflowlinkbase(m) + 1; l <= hi; ++l) {
      guard.pass();
      // The two fluid nodes of link l are at words 2l-1 and 2l. Links with a node out of range are
      // skipped.
      const int a = gar_massflowlinkcondnodepairs(2 * l - 1), b = gar_massflowlinkcondnodepairs(2 * l);
      if (a < 1 || a > nf || b < 1 || b > nf) continue;
      // Type 5 (M) with the flow rate as value and sequence 1.
      const int code = write_conductor(rectype, fields, real_format, int_format, unit, 5, CDSSMD(l, 5),
                                       NDSSMD(nt + a), gar_fluidnodenums(a), NDSSMD(nt + b), gar_fluidnodenums(b), 1,
                                       gar_massflowlinkflowrates(l), gar_massflowlinkstatuses(l).view(), st);
      if (code != 0) return write_failure(kWriteError, st, kRoutine, code, unit);
    }
  }
}

namespace {

// Lines of one kind of user constant: per model its constants i = 1..count,
// with put_value(slot, model, i) filling the value slot (a non-zero status
// is a failed write).
template <class Count, class Name, class Value>
void constant_lines(std::string_view routine, int rectype, double timen, std::string_view real_format,
                    std::string_view int_format, TextVec1 fields, int unit, Count count, Name name_index,
                    Value put_value) {
  // Slot 1 holds the time for every line of this kind.
  int st = plat::write_internal(fields(1), real_format, timen);
  if (st != 0) return write_failure(kWriteError, st, routine, 2, unit);
  const int nm = model_count();
  LoopGuard guard(routine);
  for (int m = 1; m <= nm; ++m) {
    // count gives the number of constants of this kind owned by model m.
    const int n = count(m, nm);
    for (int i = 1; i <= n; ++i) {
      guard.pass();
      st = put_int(fields(2), int_format, m);
      if (st != 0) return write_failure(kWriteError, st, routine, 3, unit);
      // The name index is the model's name base plus i. An index outside the name array gives a
      // blank name, written as a quoted blank.
      const int k = name_index(m) + i;
      st = put_text(fields(3), k >= 1 && k <= gar_userconstnames.size() ? gar_userconstnames(k).view() : "");
      if (st != 0) return write_failure(kWriteError, st, routine, 4, unit);
      // Code 5 is a failed value and 6 a failed row; codes 3 and 4 come before.
      st = put_value(fields(4), m, i);
      if (st != 0) return write_failure(kWriteError, st, routine, 5, unit);
      st = write_row(rectype, fields, 4, gff_row_length, unit);
      if (st != 0) return write_failure(kWriteError, st, routine, 6, unit);
    }
  }
}

}  // namespace

void GIUCTS(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit) {
  constant_lines(
      "GIUCTS", rectype, timen, real_format, int_format, fields, unit,
      [](int m, int nm) {
        // Example: bases 0, 3 with 5 integer constants give model 1 three constants and model 2
        // two.
        return upper(md_intuserconstbase, m, nm, FLAGS(fw_numintegeruserconstants)) - md_intuserconstbase(m);
      },
      [](int m) { return md_intnamebase(m); },
      [&](plat::TextRef slot, int m, int i) {
        return put_int(slot, int_format, gar_userconstvaluesint(md_intuserconstbase(m) + i));
      });
}

void GRUCTS(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit) {
  constant_lines(
      "GRUCTS", rectype, timen, real_format, int_format, fields, unit,
      [](int m, int nm) {
        return upper(md_realuserconstbase, m, nm, FLAGS(fw_numrealuserconstants)) - md_realuserconstbase(m);
      },
      [](int m) { return md_realnamebase(m); },
      [&](plat::TextRef slot, int m, int i) {
        // SETVU reports its own failures, so the value slot always returns 0.
        SETVU(real_format, gar_userconstvaluesreal(md_realuserconstbase(m) + i), slot);
        return 0;
      });
}

void GCUCTS(int rectype, double timen, std::string_view real_format, std::string_view int_format, TextVec1 fields,
            int unit) {
  (void)fields;  // character values need the wider slots
  // Four wide slots stand in for the field array: time, model, name and value.
  const TextVec1 wide(g_char_fields, 4, gff_char_field_length);
  // One buffer, reused for each character value.
  static plat::Text<480> value;
  constant_lines(
      "GCUCTS", rectype, timen, real_format, int_format, wide, unit,
      [](int m, int nm) {
        // A model's character-constant names end where the next model's real names begin.
        return upper(md_realnamebase, m, nm, FLAGS(fw_numalluserconstants)) - md_charnamebase(m);
      },
      [](int m) { return md_charnamebase(m); },
      [&](plat::TextRef slot, int m, int i) {
        const int nelem = FLAGS(fw_numcharuserelements);
        // The value's position in the pool is the model's element base times the element length,
        // plus the constant's pointer.
        const int start =
            md_charelementbase(m) * kPoolElementLength + gar_userconstpointerschar(md_charuserconstbase(m) + i);
        int length = 0, status = 0;
        // Cleared first so a value of length 0 leaves no text from the previous constant.
        value = "";
        DBFZPK(gar_userconstvalueschar.view(), nelem, nelem * kPoolElementLength, start, length, value.ref(),
               status);
        // The value is written in double quotes like any other text. A value wider than the slot
        // fails with code 5.
        return put_text(slot, value.view());
      });
}

// ---------------------------------------------------------------------------
// Data-line driver and file life
// ---------------------------------------------------------------------------

void GRECDB(plat::Vec1<const int> lblks, std::string_view format, double timen, int unit, plat::Vec1<int> work) {
  char rfmt_buf[10];
  real_format_of(format, rfmt_buf);
  // All 10 bytes of the built format are passed on, as real_format_of left them.
  const std::string_view rfmt(rfmt_buf, sizeof rfmt_buf);
  constexpr std::string_view ifmt = "(I10)";
  const TextVec1 fields(g_fields, gff_field_slots, gff_field_length);
  // The conductor writers rely on every counter being 0 before they start.
  for (int& w : work) w = 0;

  const bool nodes = lblks(1) != 0 || lblks(2) != 0;
  const bool conds = lblks(1) != 0 || lblks(3) != 0;
  const bool consts = lblks(1) != 0 || lblks(4) != 0;
  const bool fluid = FLAGS(fw_numfluidnodes) > 0;
  int n = 0;
  // Record numbers rise only for the blocks written. This order and these conditions are the same
  // as in GHEADB.
  if (nodes) GTNODA(++n, timen, rfmt, ifmt, fields, unit);
  if (conds) {
    ++n;
    GTCNDB(n, timen, rfmt, ifmt, fields, unit, work);
    // View-factor lines share the thermal conductor record number.
    if (FLAGS(fw_numvfacconds) > 0) GVFB(n, timen, rfmt, ifmt, fields, unit);
  }
  if (nodes && fluid) GFNODA(++n, timen, rfmt, ifmt, fields, unit);
  if (conds && fluid) {
    ++n;
    GFCNDB(n, timen, rfmt, ifmt, fields, unit, work);
    // Mass-flow links share the fluid conductor record number.
    GMFB(n, timen, rfmt, ifmt, fields, unit);
  }
  if (consts && FLAGS(fw_numintegeruserconstants) > 0) GIUCTS(++n, timen, rfmt, ifmt, fields, unit);
  if (consts && FLAGS(fw_numrealuserconstants) > 0) GRUCTS(++n, timen, rfmt, ifmt, fields, unit);
  if (consts && FLAGS(fw_numcharuserconstants) > 0) GCUCTS(++n, timen, rfmt, ifmt, fields, unit);
}

namespace {
// Hands the header or a block of data lines to the file as soon as it is
// written, as the CSV rows are, so that a run killed later keeps every
// block it wrote. A flush that fails ends the run as a failed line does;
// the file is cut back to its blocks written whole.
void flush_block(int unit) {
  // Code 3 marks a failed flush.
  if (const int st = plat::io::flush_unit(unit); st != 0) write_failure(kWriteError, st, "PARGFF", 3, unit);
}
}  // namespace

void PARGFF(std::string_view zents, std::string_view stem, int case_number, int unit) {
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes);
  // One counter word per internal node, with at least one word for each kind of node, as Counters
  // expects.
  const int need = std::max(1, nt) + std::max(1, nf);
  gar_CoreGuard core;
  // The work space is taken from dynamic core after its next free word. The call stops with a
  // message when that start is below 1 or the end does not fit.
  if (FLAGS(fw_nextdynamiccoreint) < 1 ||
      !gar_intfits(static_cast<std::int64_t>(FLAGS(fw_nextdynamiccoreint)) + need)) {
    SETERX(gar_text_gff, 4, 1, "PARGFF");
    return;
  }
  // The guard in core is declared above the work view, so the space remains taken while this call
  // writes.
  const plat::Vec1<int> work = gar_dynamiccoreint.from(core.take_int(need), need);
  const double timen = GLOR.TIMEN;

  // A new file starts on the first call or when the case number rises.
  const bool newcase = g_first != 0 || case_number > g_parnumold;
  // In the same case, a time that is not later than the previous one starts a further file.
  // Example: case 1 at times 0, 10, 20 writes STEM.GFF; case 1 again at 0 writes STEM.GFF2.
  if (newcase || (case_number == g_parnumold && g_prvtim >= timen)) {
    int st = 0;
    // The unit is closed and kept before it is reused for the new file.
    SCLFIL("KEEP", unit, st);
    if (st != 0) fatal_end();  // a file not closed whole: its box is printed
    g_fcnt = newcase ? 1 : g_fcnt + 1;
    std::string name(plat::trimmed(stem));
    name += ".GFF";
    if (g_fcnt > 1) name += std::to_string(g_fcnt);
    // File names longer than 255 characters are cut.
    if (name.size() > 255) name.resize(255);
    SOPSQ(name, "FORMATTED", "UNKNOWN", unit, st);
    if (st != 0) {
      std::string m = "Cannot open GFF file " + std::string(plat::trimmed(name)) + "@Fortran I/O error ";
      m += plat::int_field(st, 6);
      SETERX(m, 4, 2, "PARGFF");
      return;
    }
    // Slot 1 is blank because GZBLKS never tests name 1. It only reports through flag 1 whether
    // the list was blank.
    static const plat::Text<10> kNames[4] = {"", "NODES", "CONDUCTORS", "CONSTANTS"};
    int ierr = 0;
    // The four 10-character names are read as one text array of four 10-column slots.
    GZBLKS(zents, static_cast<int>(zents.size()), 4, CTextVec1(reinterpret_cast<const char*>(kNames), 4, 10),
           plat::Vec1<int>(g_lblks, 4), ierr);
    plat::Text<100> title;
    // Example: case 3 gives "Parameter case    3 " followed by the parameter name.
    std::string t = "Parameter case " + plat::int_field(case_number, 4) + " ";
    t += GLOC.PARNAM.view();
    title = t;
    GHEADB(unit, JOBINF.jobname.view(), JOBINF.date.view(), JOBINF.time.view(), title.view(),
           plat::Vec1<const int>(g_lblks, 4));
    flush_block(unit);
  }
  // Data lines are written on every call, after the header whenever a new file was opened.
  GRECDB(plat::Vec1<const int>(g_lblks, 4), GLOC.FORMAT.view(), timen, unit, work);
  flush_block(unit);
  // State is updated only after writing, so the next call compares against this one.
  g_first = 0;
  g_prvtim = timen;
  g_parnumold = case_number;
}

namespace {
// The line and field buffers are rewritten before every use; they are
// cleared too, so that a reset leaves the file as the program started it.
void reset_gff() {
  // File-start state returns to its first-call values. The buffers and full names are then zeroed.
  gff_reset_for_tests();
  std::memset(g_fields, 0, sizeof g_fields);
  std::memset(g_char_fields, 0, sizeof g_char_fields);
  std::memset(g_row, 0, sizeof g_row);
  std::memset(g_line, 0, sizeof g_line);
  std::memset(g_fullnames, 0, sizeof g_fullnames);
}
}  // namespace
// Registers reset_gff under this file's name.
TNA_PROCESS_STATE("output/gff", reset_gff)
