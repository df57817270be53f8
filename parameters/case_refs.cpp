// References of parameter-case statements: nodes, conductors and array
// indices, and the searches of conductors and links between node lists.
#include "parameters/case_refs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/char_pool.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "core/search_sort.h"
#include "core/text_utils.h"
#include "modeldata/entity_codes.h"
#include "modeldata/global_arrays.h"
#include "modeldata/interpolation.h"
#include "modeldata/list_walks.h"
#include "modeldata/submodel_refs.h"
#include "platform/text.h"

namespace {

std::string field(std::string message, std::size_t length) {
  message.resize(length, ' ');
  return message;
}

void report(std::string message, std::size_t length, int status, std::string_view routine) {
  SETERX(field(std::move(message), length), 3, status, routine);
}

std::string_view trim_right(std::string_view s) { return s.substr(0, static_cast<std::size_t>(STRLNA(s))); }

// Decimal digits only (at least one), read as a 32-bit value; a value beyond
// the 32-bit range is not a number here.
bool read_digits(std::string_view s, int& value) {
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return false;
  }
  value = static_cast<int>(v);
  return true;
}

// Last ":" outside quotes, 0-based; npos when none.
std::size_t last_colon_outside_quotes(std::string_view s) {
  bool quoted = false;
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') quoted = !quoted;
    else if (s[i] == ':' && !quoted) last = i;
  }
  return last;
}

plat::Vec1<const int> directory_words() { return gar_modeldirectory.flat(); }

// Resolves the submodel path text(1..end) relative to `current`.
void resolve_path(std::string_view text, int end, int current, int report_on, int& model, int& ierr) {
  int pos = 1;
  model = current;
  LSMINT(directory_words(), md_numslots, FLAGS(fw_numsubmodels), report_on, current, CTextVec1(gar_modelnames), text,
         end, pos, model, ierr);
}

// Membership of a node in an ascending list; a list of every node holds all.
bool member(plat::Vec1<const int> list, int n, int all, int node) {
  if (n >= all) return true;
  int st = 0, found = 0, pos = 0;
  SOFNDI(list, n, node, st, found, pos);
  return st == 0 && found == 1;
}

void append(plat::Vec1<int> out, int& nout, int item) {
  if (nout >= out.size()) return;  // the caller's list is full
  ++nout;
  out(nout) = item;
}

// Text of character user constant `name` of model m through the pool.
// status 8 no such name, 9 the model has none, else DBFZPK's status.
void char_constant_text(int m, std::string_view name, std::string& text, int& status) {
  status = 0;
  const int first = md_charnamebase(m);
  const int n = md_realnamebase(m + 1) - first;
  if (n < 1 || first < 0 || std::int64_t{first} + n > gar_userconstnames.size()) {
    status = 9;
    return;
  }
  int st = 0, found = 0, pos = 0;
  SOFNDZ(CTextVec1(gar_userconstnames).from(first + 1, n), n, name, st, found, pos);
  if (st != 0) {
    status = 9;
    return;
  }
  if (found != 1) {
    status = 8;
    return;
  }
  const int index = md_charuserconstbase(m) + pos;
  if (index < 1 || index > gar_userconstpointerschar.size()) {
    status = -1;
    return;
  }
  // Pointers count from the start of the model's own part of the pool.
  const long long start =
      static_cast<long long>(md_charelementbase(m)) * kPoolElementLength + gar_userconstpointerschar(index);
  const int nelem = static_cast<int>(gar_userconstvalueschar.size());
  const long long limit = static_cast<long long>(nelem) * kPoolElementLength;
  if (start < 1 || start > limit) {
    status = -1;
    return;
  }
  int element = static_cast<int>((start - 1) / kPoolElementLength + 1);
  if (gar_userconstvalueschar(element).c[(start - 1) % kPoolElementLength] == '\0') {
    text.clear();  // an empty text
    return;
  }
  text.assign(static_cast<std::size_t>(limit - start + 1), ' ');  // room for the rest of the pool
  int length = 0;
  DBFZPK(PoolView(gar_userconstvalueschar.view()), nelem, static_cast<int>(limit), static_cast<int>(start), length,
         plat::TextRef(text), st);
  if (st != 0) {
    status = st;
    return;
  }
  text.resize(static_cast<std::size_t>(length));
}

}  // namespace

void PARNDS(std::string_view ref, int submodel, int capacity, plat::Vec1<int> list, int& count, int& status) {
  count = 0;
  status = 0;
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes), nm = FLAGS(fw_numsubmodels);
  if (capacity < nt + nf || list.size() < nt + nf) {
    status = 1;
    report("Node list is too short for data@Contact central support", 300, 1, "PARNDS");
  }
  if (submodel < 1 || submodel > nm) {
    status = 2;
    report("Model number is invalid@Contact central support", 300, 2, "PARNDS");
  }
  if (status != 0) return;

  const std::string_view text = trim_right(ref);
  int m = submodel;
  std::string_view form = text;
  const std::size_t colon = last_colon_outside_quotes(text);
  if (colon != std::string_view::npos) {
    int ierr = 0;
    resolve_path(text, static_cast<int>(colon) + 1, submodel, 1, m, ierr);
    if (ierr != 0) {
      status = ierr;
      return;
    }
    form = text.substr(colon + 1);
  }

  auto by_number = [&](int number, int fail_status) {
    const int node = INTNOD(m, number);
    if (node < 1) {
      status = fail_status;
      report("Node does not exist in sub-model@Node Number: " + plat::int_field(number, 10), 300, fail_status,
             "PARNDS");
      return;
    }
    list(1) = node;
    count = 1;
  };

  const char first = form.empty() ? ' ' : form[0];
  if (first >= '0' && first <= '9') {
    int number = 0;
    if (!read_digits(form, number)) {
      status = 4;
      report("Unrecognised format for node reference@" + std::string(form), 300, 4, "PARNDS");
      return;
    }
    by_number(number, 3);
    return;
  }
  if (first == '*') {
    int last = 0;
    if (form == "*") {
      last = m + md_subtreesize(m) - 1;
    } else if (form == "*-ONLY") {
      last = m;
    } else {
      status = 5;
      report("Unrecognised format for node reference@" + std::string(form), 300, 5, "PARNDS");
      return;
    }
    last = std::min(last, nm);
    for (int i = md_thermalnodebase(m) + 1; i <= md_thermalnodebase(last + 1) && count < nt + nf; ++i)
      list(++count) = i;
    for (int j = md_fluidnodebase(m) + 1; j <= md_fluidnodebase(last + 1) && count < nt + nf; ++j)
      list(++count) = nt + j;
    return;
  }
  if (first == '\'') {
    if (form.size() < 2 || form.back() != '\'') {
      status = 6;
      report("String not terminated with quote@" + std::string(form), 300, 6, "PARNDS");
      return;
    }
    NDSOZL(form.substr(1, form.size() - 2), m, list, capacity, 1, count, status);
    return;
  }
  int node = 0, st = 0;
  LGTALI(m, form, node, st);
  if (st == 0 && node > 0) {
    by_number(node, 7);
    return;
  }
  std::string value;
  char_constant_text(m, form, value, st);
  if (st == 8 || st == 9) {
    status = st;
    report("NodeSpec cannot be interpreted@Not recognised as valid format or value", 300, st, "PARNDS");
    return;
  }
  if (st != 0) {
    status = st;
    return;
  }
  NDSOZL(value, m, list, capacity, 1, count, status);
}

void NDSOZL(std::string_view text, int submodel, plat::Vec1<int> list, int capacity, int report_on, int& count,
            int& status) {
  count = 0;
  status = 0;
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes), nm = FLAGS(fw_numsubmodels);
  if (capacity < nt + nf || list.size() < nt + nf) {
    status = 1;
    if (report_on != 0) report("Node list is too short for data@Contact central support", 100, 1, "NDSOZL");
    return;
  }
  if (!text.empty() && text[0] == '#') {
    LNDSZL(text, submodel, list, capacity, report_on, "NDSOZL", count, status);
    return;
  }
  int first = 0, last = 0;
  if (submodel >= 1 && submodel <= nm) {
    first = submodel;
    last = std::min(nm, submodel + md_subtreesize(submodel) - 1);
  } else if (submodel <= -1 && submodel >= -nm) {
    first = last = -submodel;
  } else {
    status = 2;
    if (report_on != 0) report("Invalid model number@Contact central support", 100, 2, "NDSOZL");
    return;
  }
  for (int i = md_thermalnodebase(first) + 1; i <= md_thermalnodebase(last + 1); ++i)
    if (gar_thermalnodelabels(i).view().find(text) != std::string_view::npos) list(++count) = i;
  for (int j = md_fluidnodebase(first) + 1; j <= md_fluidnodebase(last + 1); ++j)
    if (gar_fluidnodelabels(j).view().find(text) != std::string_view::npos) list(++count) = nt + j;
}

void LNDSZL(std::string_view text, int submodel, plat::Vec1<int> list, int capacity, int report_on,
            std::string_view caller, int& count, int& status) {
  count = 0;
  status = 0;
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes);
  if (capacity < nt + nf || list.size() < capacity) {
    status = 1;
    if (report_on != 0) report("Node list is too short for data@Contact central support", 300, 1, "LNDSZL");
    return;
  }
  // A "#" list never reaches into the subtree, so -m and m name the same nodes.
  const int model = submodel < 0 ? -submodel : submodel;
  if (model < 1 || model > FLAGS(fw_numsubmodels)) {
    status = 2;
    if (report_on != 0) report("Invalid model number@Contact central support", 300, 2, "LNDSZL");
    return;
  }
  int st = 0;
  SZEROI(capacity, list, st);

  // The list after "#", without blanks and tabs outside quotes.
  const std::string_view rest = text.empty() ? text : text.substr(1);
  std::string buffer(rest.size() + 1, ' ');
  int quote = 0, length = 0;
  SDBLKX(rest, quote, plat::TextRef(buffer), length);
  length = std::min(length, static_cast<int>(buffer.size()));
  const std::string_view s(buffer.data(), static_cast<std::size_t>(length));
  const std::string_view name = trim_right(caller);

  auto fail = [&](int code, std::string message) {
    status = code;
    if (report_on != 0) report(std::string(name) + message, 300, code, "LNDSZL");
  };

  std::vector<std::pair<int, int>> intervals;
  std::size_t g = 0;  // start of the current group
  while (g <= s.size()) {
    std::size_t gend = s.find(';', g);
    if (gend == std::string_view::npos) gend = s.size();
    const std::string_view group = s.substr(g, gend - g);
    int m = model;
    std::size_t p = 0;
    const std::size_t colon = group.rfind(':');
    if (colon != std::string_view::npos) {
      int ierr = 0;
      resolve_path(group, static_cast<int>(colon) + 1, model, report_on, m, ierr);
      if (ierr != 0) {
        status = ierr;
        return;
      }
      p = colon + 1;
    }
    intervals.clear();
    bool open = false;
    int low = 0;
    while (p < group.size() || open) {
      std::size_t e = p;
      while (e < group.size() && group[e] != ',' && group[e] != '-') ++e;
      const std::string_view item = group.substr(p, std::min<std::size_t>(e - p, 40));
      const char sep = e < group.size() ? group[e] : '\0';
      if (item.empty() && sep == '\0') {
        // Nothing after the last separator: a trailing comma is accepted,
        // a trailing dash leaves its range open.
        if (open) {
          fail(4, ": Illegal range construct in ZLABEL@No upper limit on range:" + std::string(s));
          return;
        }
        break;
      }
      int v = 0;
      if (!read_digits(item, v)) {
        int node = 0, ast = 0;
        LGTALI(m, item, node, ast);
        if (ast != 0 || node <= 0) {
          fail(1, ": Unrecognised sub-model / alias in ZLABEL@" + std::string(item));
          return;
        }
        v = node;
      }
      if (open) {
        if (v < low) {
          fail(2, ": Illegal range construct in ZLABEL@Second value less than first:" + std::string(s));
          return;
        }
        if (sep == '-') {
          fail(3, ": Illegal range construct in ZLABEL@Consecutive dashes as delimiters:" + std::string(s));
          return;
        }
        intervals.emplace_back(low, v);
        open = false;
      } else if (sep == '-') {
        open = true;
        low = v;
      } else {
        intervals.emplace_back(v, v);
      }
      p = e + 1;
      if (sep == '\0') break;
    }
    if (open) {
      fail(4, ": Illegal range construct in ZLABEL@No upper limit on range:" + std::string(s));
      return;
    }
    // Mark the group's nodes: one pass over the model's own nodes against the
    // merged, sorted intervals.
    if (!intervals.empty()) {
      std::sort(intervals.begin(), intervals.end());
      std::vector<std::pair<int, int>> merged;
      for (const auto& iv : intervals) {
        if (!merged.empty() && iv.first <= merged.back().second)
          merged.back().second = std::max(merged.back().second, iv.second);
        else merged.push_back(iv);
      }
      auto selected = [&](int number) {
        auto it = std::upper_bound(merged.begin(), merged.end(), std::make_pair(number, INT_MAX));
        return it != merged.begin() && std::prev(it)->second >= number;
      };
      for (int i = md_thermalnodebase(m) + 1; i <= md_thermalnodebase(m + 1); ++i)
        if (selected(gar_thermalnodenums(i))) list(i) = i;
      for (int j = md_fluidnodebase(m) + 1; j <= md_fluidnodebase(m + 1); ++j)
        if (selected(gar_fluidnodenums(j))) list(nt + j) = nt + j;
    }
    if (gend >= s.size()) break;
    g = gend + 1;
  }
  for (int i = 1; i <= capacity; ++i)
    if (list(i) != 0) list(++count) = list(i);
}

void PARCNP(std::string_view ref, int submodel, int dystor, int nm, int nf, int nt, plat::Vec1<int> core, int& top,
            ParCondRef& parsed, int& status) {
  status = 0;
  parsed = ParCondRef{};
  int &na = parsed.na, &nb = parsed.nb, &ia = parsed.ia, &ib = parsed.ib, &seq = parsed.seq;
  int &mfirst = parsed.mfirst, &mlast = parsed.mlast;
  const std::string_view text = trim_right(ref);
  const std::string whole(ref.substr(0, std::min<std::size_t>(ref.size(), 256)));
  mfirst = mlast = submodel;

  int colon = 0, bracket = 0;
  SQNDEX(text, ":", colon);
  SQNDEX(text, "(", bracket);
  int start = 1;
  if (colon > 0 && (bracket == 0 || colon < bracket)) {
    int ierr = 0, m = submodel, pos = 1;
    const int end = bracket > 0 ? bracket - 1 : static_cast<int>(text.size());
    LSMINT(directory_words(), md_numslots, nm, 0, submodel, CTextVec1(gar_modelnames), text, end, pos, m, ierr);
    if (ierr != 0) {
      status = 2;
      report("Unrecognised submodel name@" + whole, 300, 2, "PARCNP");
      return;
    }
    mfirst = mlast = m;
    start = pos;
  }
  const std::string_view pair =
      text.substr(static_cast<std::size_t>(std::min<int>(start - 1, static_cast<int>(text.size()))));
  if (pair.size() < 2 || pair.front() != '(' || pair.back() != ')') {
    status = 2;
    report("Node pair not delimited by ()@" + whole, 300, 2, "PARCNP");
    return;
  }
  const std::string_view inside = pair.substr(1, pair.size() - 2);
  std::string_view nodes1, nodes2, seqtext;
  bool has_seq = false;
  int comma = 0;
  SQNDEX(inside, ",", comma);
  if (comma == 0) {
    const std::string_view cut = inside.substr(0, std::min<std::size_t>(inside.size(), 7));
    if (plat::text_eq(cut, "*")) {
      mlast = std::min(nm, mfirst + md_subtreesize(mfirst) - 1);
    } else if (plat::text_eq(cut, "*-ONLY")) {
      mlast = mfirst;
    } else {
      status = 3;
      report("Ill-formed node pair reference@" + whole, 300, 3, "PARCNP");
      return;
    }
    nodes1 = nodes2 = "*";
  } else {
    nodes1 = inside.substr(0, static_cast<std::size_t>(comma - 1));
    const std::string_view after = inside.substr(static_cast<std::size_t>(comma));
    int comma2 = 0;
    SQNDEX(after, ",", comma2);
    if (comma2 > 0) {
      nodes2 = after.substr(0, static_cast<std::size_t>(comma2 - 1));
      seqtext = after.substr(static_cast<std::size_t>(comma2));
      has_seq = true;
    } else {
      nodes2 = after;
    }
  }

  const long long room = static_cast<long long>(nt) + nf;
  const long long limit = std::min<long long>(dystor, core.size());
  auto take = [&](std::string_view nodes, int& first, int& n, int short_status) {
    first = top + 1;
    if (static_cast<long long>(top) + room + 1 > limit) {
      status = short_status;
      report("Insufficient dynamic core@Increase DYSTOR", 300, short_status, "PARCNP");
      return false;
    }
    int st = 0;
    PARNDS(nodes, mfirst, static_cast<int>(room), core.from(first, room), n, st);
    if (st != 0) {
      status = st;
      return false;
    }
    top = first + n;
    return true;
  };
  if (!take(nodes1, ia, na, 4)) return;
  if (!take(nodes2, ib, nb, 5)) return;

  if (has_seq) {
    int flag = 0, value = 0;
    const std::string_view digits = trim_right(seqtext);
    IINTCH(digits, static_cast<int>(digits.size()), flag);
    if (flag != 1) {
      status = 6;
      report("Sequence number not an integer@" + std::string(seqtext), 300, 6, "PARCNP");
      return;
    }
    if (!read_digits(digits, value) || value < 1) {
      status = 7;
      report("Sequence number not valid@" + std::string(seqtext), 300, 7, "PARCNP");
      return;
    }
    seq = value;
  }
}

ParCondSearch par_cond_search(const ParCondRef& ref, int slot) {
  ParCondSearch s;
  if (ref.na > 0) s.a = gar_dynamiccoreint.from(ref.ia, ref.na);
  s.na = ref.na;
  if (ref.nb > 0) s.b = gar_dynamiccoreint.from(ref.ib, ref.nb);
  s.nb = ref.nb;
  s.seq = ref.seq;
  s.first = gar_modeldirectory(slot, ref.mfirst) + 1;
  s.last = gar_modeldirectory(slot, ref.mlast + 1);
  return s;
}

void PARGNP(const ParCondSearch& search, plat::Vec1<const int> pcs, plat::Mat2<const int> ptrs, int nf, int nt,
            int sublist, plat::Vec1<int> out, int& nout, int& status) {
  status = 0;
  const plat::Vec1<const int> a = search.a, b = search.b;
  const int na = search.na, nb = search.nb, seq = search.seq, first = search.first, last = search.last;
  const int all = nt + nf;
  const bool two_way = sublist == 1 || sublist == 3;
  for (int ka = 1; ka <= na; ++ka) {
    const int node = a(ka);
    if (node > nt) break;
    if (node < 1 || node > ptrs.cols()) continue;
    const long long start = ptrs(sublist, node);
    const long long entries = ptrs(sublist + 1, node);
    int previous = INT_MIN, run = 0;
    for (long long e = 0; e < entries; ++e) {
      const long long w = start + 2 * e;
      if (w < 1 || w + 1 > pcs.size()) break;
      const int v = pcs(w), k = pcs(w + 1);
      if (v != previous) run = 0;
      previous = v;
      if (k < first || k > last || !member(b, nb, all, v)) continue;
      if (two_way && v < node && member(a, na, all, v) && member(b, nb, all, node)) continue;
      ++run;
      if (seq == 0 || seq == run) append(out, nout, k);
    }
  }
}

void PARGFP(const ParCondSearch& search, plat::Vec1<const int> linkpairs, plat::Vec1<const int> pcsfluid,
            plat::Vec1<const int> ptrsfluid, int kind, int slot, int nf, int nt, plat::Vec1<int> out, int& nout,
            int& status) {
  status = 0;
  const plat::Vec1<const int> a = search.a, b = search.b;
  const int na = search.na, nb = search.nb, seq = search.seq, first = search.first, last = search.last;
  const int all = nt + nf;
  const plat::Vec1<const plat::Text<1>> statuses = gar_thermalnodestatuses.view();
  for (int ka = 1; ka <= na; ++ka) {
    const int m = a(ka);
    if (m <= nt) continue;
    const int j = m - nt;
    int entry_kind = 1, pos = 0, k = 0, neighbour = 0;
    int previous = INT_MIN, run = 0, owner_before = -1;
    LoopGuard guard("PARGFP");
    for (;;) {
      guard.pass();
      SFUNPK(1, 0, 0, 0, j, statuses, pcsfluid, ptrsfluid, entry_kind, pos, k, neighbour);
      if (neighbour == 0 || entry_kind > kind) break;
      if (entry_kind != kind) continue;
      int v = neighbour;
      if (kind == 1) {
        if (k < 1 || 2LL * k > linkpairs.size() || linkpairs(2 * k - 1) != j) continue;
        v = nt + neighbour;
      }
      if (v != previous) run = 0;
      previous = v;
      if (k < first || k > last || !member(b, nb, all, v)) continue;
      if ((kind == 2 || kind == 3) && v < m && member(a, na, all, v) && member(b, nb, all, m)) continue;
      const int item = k < 0 ? -k : k;
      const int owner = SUBMDE(item, slot);
      run = (run > 0 && owner == owner_before) ? run + 1 : 1;
      owner_before = owner;
      if (seq == 0 || seq == run) append(out, nout, item);
    }
  }
}

namespace {

// The pairs (first node, second node) of a range of GV items, pair i =
// 1..n; compared as the two-key search compares them, by first node, then by
// second.
struct PairTable {
  const int* p;  // the range's first pair
  int first(int i) const { return p[2 * i - 2]; }
  int second(int i) const { return p[2 * i - 1]; }
  bool same(int i, int j) const { return first(i) == first(j) && second(i) == second(j); }
  bool before(int i, int j) const { return first(i) != first(j) ? first(i) < first(j) : second(i) < second(j); }
};

// The places at which the two-key bisection (SOFNDM) ends its search for a
// pair of the table when it finds it: the first of the equal pairs just
// before the place it stops at. One place for each pair it can find, in
// ascending order of pair.
//
// In ascending order every distinct pair is found at the first of its equal
// pairs. Out of order (as over several models' pairs) the bisection is a
// fixed tree of comparisons: pair 1, pair n, then the middle of 1..n and so
// on by halves. A key reaches a node of the tree only when it lies after
// every pair on the way that it went past and before every one it went in
// front of, so the keys that reach a node lie strictly between two pairs;
// the node's own pair is found there when it lies between them, and no key
// equal to it reaches the node otherwise. One pass over the tree (and a
// sort), whatever A and B are.
std::vector<int> findable_places(const PairTable& t, int n) {
  std::vector<int> places;
  bool ascending = true;
  for (int i = 1; ascending && i < n; ++i) ascending = !t.before(i + 1, i);
  if (ascending) {
    places.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
      if (i == 1 || !t.same(i, i - 1)) places.push_back(i);
    return places;
  }
  auto stop = [&](int i) {
    const int at = i;
    while (i > 1 && t.same(i - 1, at)) --i;
    places.push_back(i);
  };
  stop(1);
  if (t.before(1, n)) {
    // Spans low..high (high - low >= 2) of the tree in order, each with the
    // pairs its keys lie strictly between (item numbers of those pairs).
    struct Span {
      int low, high, above, below;
      bool left_done;
    };
    std::vector<Span> spans;
    if (n >= 3) spans.push_back({1, n, 1, n, false});
    while (!spans.empty()) {
      const Span s = spans.back();
      const int mid = s.low + (s.high - s.low) / 2;
      if (!s.left_done) {
        spans.back().left_done = true;
        if (mid - s.low >= 2) spans.push_back({s.low, mid, s.above, t.before(mid, s.below) ? mid : s.below, false});
        continue;
      }
      spans.pop_back();
      if (t.before(s.above, mid) && t.before(mid, s.below)) stop(mid);
      if (s.high - mid >= 2) spans.push_back({mid, s.high, t.before(s.above, mid) ? mid : s.above, s.below, false});
    }
    stop(n);
  }
  std::sort(places.begin(), places.end(), [&](int i, int j) { return t.before(i, j); });
  return places;
}

}  // namespace

bool gv_matches(const ParCondSearch& search, plat::Vec1<const int> gvpairs,
                const std::function<void(int, int)>& take) {
  const plat::Vec1<const int> a = search.a, b = search.b;
  const int seq = search.seq, first = search.first, last = search.last;
  const long long n = static_cast<long long>(last) - first + 1;
  if (first < 1 || n < 1 || 2LL * last > gvpairs.size()) return false;
  const int count = static_cast<int>(n);
  const int na = static_cast<int>(std::clamp<std::int64_t>(search.na, 0, a.size()));
  const int nb = static_cast<int>(std::clamp<std::int64_t>(search.nb, 0, b.size()));
  const PairTable t{gvpairs.data() + 2 * (static_cast<std::ptrdiff_t>(first) - 1)};
  // The group found at place `at`: its items (sequence 0) or the seq-th
  // pair from there when it is the same pair.
  auto take_group = [&](int at) {
    if (seq == 0) {
      for (int i = at, k = 1; i <= count && t.same(i, at); ++i, ++k) take(first + i - 1, k);
    } else if (static_cast<long long>(at) + seq - 1 <= count && t.same(at + seq - 1, at)) {
      take(first + at + seq - 2, seq);
    }
  };

  // Few pairs of A x B against a long table: their own bisections.
  int bits = 0;
  for (long long m = n; m > 0; m >>= 1) ++bits;
  if (static_cast<std::int64_t>(na) * nb * (bits + 2) < n) {
    const plat::Vec1<const int> table = gvpairs.from(2LL * first - 1, 2LL * count);
    for (int ka = 1; ka <= na; ++ka) {
      for (int kb = 1; kb <= nb; ++kb) {
        const int key[2] = {a(ka), b(kb)};
        int st = 0, found = 0, pos = 0;
        SOFNDM(table, 2, count, plat::Vec1<const int>(key, 2), st, found, pos);
        if (st == 0 && found == 1) take_group(pos);
      }
    }
    return true;
  }

  // Else one pass over the table: the places of the pairs the bisection
  // finds, then for each node of A its own, each matched with the places of
  // its second node in B and taken in the order of those places.
  const std::vector<int> findable = findable_places(t, count);
  // The places of each node in B (ascending): counted by node over the
  // range of B's numbers when it is not much wider than B, else sorted.
  std::vector<int> places(static_cast<std::size_t>(nb));
  std::vector<int> first_place;  // by node - lowest: start of its places; one past the last node
  int lowest = 0;
  std::vector<std::pair<int, int>> sorted_places;  // (node, place) when B's numbers spread wide
  if (nb > 0) {
    int highest = b(1);
    lowest = b(1);
    for (int kb = 2; kb <= nb; ++kb) {
      lowest = std::min(lowest, b(kb));
      highest = std::max(highest, b(kb));
    }
    if (static_cast<std::int64_t>(highest) - lowest <= 4LL * nb + 1024) {
      first_place.assign(static_cast<std::size_t>(highest - lowest) + 2, 0);
      for (int kb = 1; kb <= nb; ++kb) ++first_place[static_cast<std::size_t>(b(kb) - lowest) + 1];
      for (std::size_t i = 1; i < first_place.size(); ++i) first_place[i] += first_place[i - 1];
      std::vector<int> fill(first_place.begin(), first_place.end() - 1);
      for (int kb = 1; kb <= nb; ++kb)
        places[static_cast<std::size_t>(fill[static_cast<std::size_t>(b(kb) - lowest)]++)] = kb;
    } else {
      for (int kb = 1; kb <= nb; ++kb) sorted_places.emplace_back(b(kb), kb);
      std::sort(sorted_places.begin(), sorted_places.end());
    }
  }
  // Calls f(place) for every place of node v in B, ascending.
  auto each_place = [&](int v, auto&& f) {
    if (!first_place.empty()) {
      const std::int64_t d = static_cast<std::int64_t>(v) - lowest;
      if (d < 0 || d + 1 >= static_cast<std::int64_t>(first_place.size())) return;
      for (int i = first_place[static_cast<std::size_t>(d)]; i < first_place[static_cast<std::size_t>(d) + 1]; ++i)
        f(places[static_cast<std::size_t>(i)]);
      return;
    }
    auto it = std::lower_bound(sorted_places.begin(), sorted_places.end(), std::make_pair(v, INT_MIN));
    for (; it != sorted_places.end() && it->first == v; ++it) f(it->second);
  };
  struct Placed {
    int place_in_b, at;
  };
  std::vector<Placed> placed;
  const std::size_t nfind = findable.size();
  std::size_t start = 0;  // where the previous node's pairs start among the findable ones
  int previous = INT_MIN;
  for (int ka = 1; ka <= na; ++ka) {
    const int node_a = a(ka);
    // Nodes of A in ascending order find their pairs by walking on.
    if (ka > 1 && node_a >= previous) {
      while (start < nfind && t.first(findable[start]) < node_a) ++start;
    } else {
      start = static_cast<std::size_t>(std::lower_bound(findable.begin(), findable.end(), node_a,
                                                        [&](int place, int v) { return t.first(place) < v; }) -
                                       findable.begin());
    }
    previous = node_a;
    placed.clear();
    for (std::size_t i = start; i < nfind && t.first(findable[i]) == node_a; ++i)
      each_place(t.second(findable[i]), [&](int place) { placed.push_back({place, findable[i]}); });
    std::sort(placed.begin(), placed.end(),
              [](const Placed& x, const Placed& y) { return x.place_in_b < y.place_in_b; });
    for (const Placed& p : placed) take_group(p.at);
  }
  return true;
}

void PARGGV(const ParCondSearch& search, plat::Vec1<const int> gvpairs, plat::Vec1<int> out, int& nout,
            int& status) {
  status = 0;
  auto take = [&](int item, int) { append(out, nout, item); };
  if (!gv_matches(search, gvpairs, take)) {
    // No pair to search: every search of a pair of A x B fails, each
    // counted as its own message.
    const long long pairs = static_cast<long long>(std::max(search.na, 0)) * std::max(search.nb, 0);
    if (pairs > 0) {
      status = 1;
      SETERX(field("Error searching node pair list@Contact Central Support", 100), 3, 1, "PARGGV", pairs);
    }
  }
}

int SUBMDE(int item, int slot) {
  const int nm = FLAGS(fw_numsubmodels);
  if (slot < 1 || slot > md_numslots) return 0;
  for (int m = 1; m <= nm; ++m)
    if (gar_modeldirectory(slot, m) < item && item <= gar_modeldirectory(slot, m + 1)) return m;
  return 0;
}

void PARAIN(int narray, std::string_view text, int& type, int& first, int& ndim, plat::Vec1<int> dims,
            plat::Vec1<int> range, int& rangeflag, int& status) {
  status = 0;
  rangeflag = 0;
  for (int i = 1; i <= 6 && i <= range.size(); ++i) range(i) = 1;
  int descriptor_dims[kIntpMaxDims] = {};
  int ipos = 0, nvalues = 0, count = 0, st = 0;
  type = 0;
  first = 0;
  ndim = 0;
  APARS(narray, ipos, first, ndim, plat::Vec1<int>(descriptor_dims, kIntpMaxDims), nvalues, count, type, st);
  if (st != 0) {
    status = st;
    return;
  }
  if (type > 3) {
    status = 7;
    report("Only Real, Integer and Character arrays supported", 300, 7, "PARAIN");
    return;
  }
  for (int d = 1; d <= 3; ++d) dims(d) = d <= ndim ? descriptor_dims[d - 1] : 1;

  const std::string_view s = trim_right(text);
  const std::size_t close = s.find(')');
  if (s.empty() || s[0] != '(' || close == std::string_view::npos) {
    status = 1;
    report("Invalid array reference syntax@" + std::string(text.substr(0, std::min<std::size_t>(text.size(), 256))),
           300, 1, "PARAIN");
    return;
  }
  const std::string_view items = s.substr(1, close - 1);
  std::size_t p = 0;
  bool remains = true;  // an item (possibly empty) is left to read
  if (items.empty()) remains = false;
  for (int d = 1; d <= 3; ++d) {
    if (remains) {
      if (ndim < d) {
        status = 4;
        report("Too many indices for this array", 300, 4, "PARAIN");
        continue;
      }
      std::size_t e = items.find(',', p);
      if (e == std::string_view::npos) e = items.size();
      const std::string_view item = items.substr(p, e - p);
      if (e < items.size()) p = e + 1;
      else remains = false;
      int v = 0;
      if (item == "*") {
        range(2 * d - 1) = 1;
        range(2 * d) = dims(d);
        rangeflag = 1;
      } else if (!item.empty() && item.find_first_not_of("0123456789") == std::string_view::npos) {
        if (read_digits(item, v) && v >= 1 && v <= dims(d)) {
          range(2 * d - 1) = v;
          range(2 * d) = v;
        } else {
          status = 2;
          report("Array reference out of bounds", 300, 2, "PARAIN");
        }
      } else {
        status = 3;
        report("Array index not an integer", 300, 3, "PARAIN");
      }
    } else if (d <= ndim) {
      status = 5;
      report("Too few indices for this array", 300, 5, "PARAIN");
    } else {
      range(2 * d - 1) = 1;
      range(2 * d) = 1;
    }
  }
}
