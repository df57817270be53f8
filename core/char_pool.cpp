/*
 * Reads and writes text in a pool of fixed 133-character elements, treated as one run of
 * characters counted from 1, and offers whole-array fills, a copy and the undefined-marker tests.
 * The flat helper turns the pool and the caller's element count into a pointer and two bounds.
 * SCANDX, SCVNDX and SCVUCA check every position against those bounds before touching characters.
 * DBFZPK chains SCANDX to find a value's NUL, then SCVUCA, which works out the element and offset
 * and hands the copy to SMOVAV. SMOVAV and SMOVVA step from element to element themselves,
 * stopping at the pool's end.
 */
#include "core/char_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/diagnostics.h"

// The elements must lie back to back with no padding, because flat reads the whole pool through
// the first element's character pointer.
static_assert(sizeof(PoolElement) == kPoolElementLength, "pool elements are stored back to back");

namespace {

// This is held as long long so that products like nelem * kElem cannot overflow int.
constexpr long long kElem = kPoolElementLength;

// The pool as one run of characters. `nelem` is the caller's element count;
// nothing beyond the elements the view really holds is ever read or written.
struct Flat {
  const char* data;
  long long declared;   // nelem * 133
  long long available;  // characters the view holds
};

Flat flat(PoolView pool, int nelem) {
  Flat f;
  f.data = pool.size() > 0 ? pool.data()->data() : nullptr;
  f.declared = static_cast<long long>(nelem) * kElem;
  // This caps the declared size at what the view really holds, so a caller that over-states nelem
  // never reads past the pool.
  f.available = std::min<long long>(f.declared, static_cast<long long>(pool.size()) * kElem);
  if (f.available < 0) f.available = 0;
  return f;
}

}  // namespace

void DBFZPK(PoolView pool, int nelem, int limit, int start, int& length, plat::TextRef text, int& status) {
  status = 0;
  length = 0;
  text.fill_blank();
  if (start < 1 || limit > static_cast<long long>(nelem) * kElem || start > limit) {
    status = -1;
    return;
  }
  int nul = 0, st = 0;
  // The explicit length 1 is needed because "\0" read as a C string would give an empty sought
  // text.
  SCANDX(pool, nelem, limit, start, std::string_view("\0", 1), nul, st);
  if (st != 0 || nul == 0) {
    status = -1;
    return;
  }
  // For example, with start 10 and the NUL at 15 the length is 5 and positions 10..14 are copied.
  // A NUL at start itself makes first > last in SCVUCA, whose -2 ends as -1 here.
  length = nul - start;
  SCVUCA(pool, nelem, limit, start, nul - 1, text, st);
  if (st == 1) status = 1;
  else if (st < 0) status = -1;
}

void SCANDX(PoolView pool, int nelem, int limit, int start, std::string_view sought, int& position, int& status) {
  position = 0;
  status = 0;
  const Flat f = flat(pool, nelem);
  if (start > limit || start < 1 || limit > f.declared) {
    status = 1;
    return;
  }
  if (limit > f.available) {  // the caller's count exceeds the pool it passed
    status = 1;
    return;
  }
  const long long len = static_cast<long long>(sought.size());
  // Elements before the limit's one are searched whole, occurrences running
  // on into the next element included (as long as they end by the limit). In
  // the limit's own element an occurrence is looked for only when the sought
  // text is shorter than the limit's offset there.
  const long long limit_elem = (limit - 1) / kElem + 1;
  const long long limit_off = (limit - 1) % kElem + 1;
  long long last_begin = limit - len + 1;
  // With limit 140, limit_elem is 2 and limit_off is 7. A 3-character text may begin up to 138. A
  // 7-character text must begin by 133, inside element 1.
  if (len >= limit_off) last_begin = std::min(last_begin, (limit_elem - 1) * kElem);
  if (last_begin < start) return;
  const std::string_view all(f.data, static_cast<std::size_t>(f.available));
  // The range ends at last_begin + len - 1, never past the limit. An empty sought text is found at
  // start.
  const std::string_view range = all.substr(start - 1, static_cast<std::size_t>(last_begin + len - start));
  const std::size_t p = range.find(sought);
  if (p != std::string_view::npos) position = start + static_cast<int>(p);
}

void SCVNDX(int nelem, PoolView pool, int limit, int sought_length, int element, int element_length,
            std::string_view sought, int& offset, int& found) {
  found = 0;
  const Flat f = flat(pool, nelem);
  const long long tlen = std::min<long long>(sought_length, static_cast<long long>(sought.size()));
  const long long stop = std::min<long long>(limit, f.available);
  if (tlen < 1 || element < 1 || element_length < 1) {
    offset = 1;
    return;
  }
  // Only offsets from element_length - tlen + 2 on are tried. With 133 and tlen 5 these are
  // 130..133, the starts whose text runs on into the next element.
  long long from = std::max<long long>(offset, element_length - tlen + 2);
  from = std::min<long long>(std::max<long long>(from, 1), element_length);
  LoopGuard guard("SCVNDX");
  for (long long off = from; off <= element_length; ++off) {
    guard.pass();
    // The position uses the caller's element_length, not kPoolElementLength.
    const long long p = static_cast<long long>(element - 1) * element_length + off;
    if (p + tlen - 1 > stop) break;  // later candidates end later still
    // The first character is checked at p - 1 and the rest at p on, which is position p + 1 on.
    if (f.data[p - 1] != sought[0]) continue;
    if (std::memcmp(f.data + p, sought.data() + 1, static_cast<std::size_t>(tlen - 1)) == 0) {
      found = 1;
      offset = static_cast<int>(p);
      return;
    }
  }
  offset = 1;
}

void SCVUCA(PoolView pool, int nelem, int limit, int first, int last, plat::TextRef text, int& status) {
  status = 0;
  if (nelem < 1 || text.size() < 1 || limit < 1 || first < 1 || first > last) {
    status = -2;
    return;
  }
  const Flat f = flat(pool, nelem);
  if (limit > f.declared || last > limit || last > f.available) {
    status = -1;
    return;
  }
  int count = last - first + 1;
  status = static_cast<long long>(text.size()) < count ? 1 : 0;
  // For example, first 134 gives element 2, offset 1. SMOVAV gets count by reference and lowers it
  // as it copies.
  int element = (first - 1) / kPoolElementLength + 1;
  int offset = (first - 1) % kPoolElementLength + 1;
  SMOVAV(pool, nelem, offset, element, count, text);
}

void SMOVAV(PoolView pool, int /*nelem*/, int& offset, int& element, int& count, plat::TextRef text) {
  text.fill_blank();
  LoopGuard guard("SMOVAV");
  // Because the text was blanked first, any characters past count stay blank.
  for (std::size_t i = 0; i < text.size() && count >= 1; ++i) {
    guard.pass();
    if (offset > kPoolElementLength) {
      ++element;
      offset = 1;
    }
    if (element < 1 || element > pool.size() || offset < 1) return;  // never read outside the pool
    text.data()[i] = pool(element).c[offset - 1];
    ++offset;
    --count;
  }
}

void SMOVVA(std::string_view text, int count, int& offset, int& element, PoolRef pool, int /*nelem*/) {
  LoopGuard guard("SMOVVA");
  for (int i = 1; i <= count; ++i) {
    guard.pass();
    // count is taken by value, so the loop fills the blanks past the text's end up to count.
    const char c = i <= static_cast<int>(text.size()) ? text[i - 1] : ' ';
    if (offset > kPoolElementLength) {
      ++element;
      offset = 1;
    }
    if (element < 1 || element > pool.size() || offset < 1) return;  // never write outside the pool
    pool(element).c[offset - 1] = c;
    ++offset;
  }
}

void SZEROI(int count, plat::Vec1<int> values, int& status) {
  status = 0;
  if (count < 1) {
    status = 1;
    return;
  }
  TNA_CHECK_INDEX(count, values.size(), "SZEROI array");
  std::fill_n(values.data(), count, 0);
}

void SZEROD(int count, plat::Vec1<double> values, int& status) {
  status = 0;
  if (count < 1) {
    status = 1;
    return;
  }
  TNA_CHECK_INDEX(count, values.size(), "SZEROD array");
  std::fill_n(values.data(), count, 0.0);
}

void SZEROZ(int count, char* texts, std::size_t text_length, std::size_t capacity, int& status) {
  status = 0;
  if (count < 1) {
    status = 1;
    return;
  }
  TNA_CHECK_INDEX(static_cast<long long>(count), static_cast<long long>(capacity), "SZEROZ array");
  // Every text is blanked over its full text_length, count of them back to back.
  std::memset(texts, ' ', static_cast<std::size_t>(count) * text_length);
}

void SICOPY(plat::Vec1<const int> source, int count, int& status, plat::Vec1<int> target) {
  status = 0;
  if (count < 1) {
    status = 1;
    return;
  }
  TNA_CHECK_INDEX(count, source.size(), "SICOPY source");
  TNA_CHECK_INDEX(count, target.size(), "SICOPY target");
  // memmove keeps the copy correct even when source and target overlap.
  std::memmove(target.data(), source.data(), static_cast<std::size_t>(count) * sizeof(int));
}

int SKUNDF() { return kUndefined; }

namespace {
bool first_word_is_marker(const void* p) {
  int w;
  // Only the first sizeof(int) bytes are read. For a double this is its low-address word, whatever
  // the other word holds.
  std::memcpy(&w, p, sizeof w);
  return w == SKUNDF();
}
}  // namespace

double undefined_real() {
  // The marker goes into the first word and 0 into the second, and the pair is copied bytewise
  // into the double.
  const std::int32_t words[2] = {SKUNDF(), 0};
  double v = 0.0;
  std::memcpy(&v, words, sizeof v);
  return v;
}

bool SLUNDF(const int& word) { return first_word_is_marker(&word); }
bool SLUNDF(const double& value) { return first_word_is_marker(&value); }
bool SDUNDF(const int& word) { return first_word_is_marker(&word); }
bool SDUNDF(const double& value) { return first_word_is_marker(&value); }
bool SUNDCK(const int& word) { return first_word_is_marker(&word); }
bool SUNDCK(const double& value) { return first_word_is_marker(&value); }
