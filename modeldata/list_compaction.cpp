// The compact thermal list (LPCSCN), built once from the linked one at the
// end of the load, and the copy routine SCOPYD.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/diagnostics.h"
#include "modeldata/connection_lists.h"

void LPCSCN(int lenpcsold, int nt, plat::Vec1<const plat::Text<1>> statuses, plat::Vec1<const int> pcsold,
            plat::Vec1<const int> ptrsold, plat::Vec1<int> pcs, plat::Mat2<int> ptrs) {
  if (nt <= 0) return;
  const std::int64_t len = std::min<std::int64_t>(lenpcsold, pcsold.size());
  std::fill(ptrs.data(), ptrs.data() + 6 * static_cast<std::int64_t>(nt), 0);
  const std::int64_t cap = pcs.size();
  // Zero-based cursors over the one-based lists (an empty list may have no storage at all).
  const int* in = pcsold.data();
  int* out = pcs.data();
  std::int64_t o = 1;
  auto storage_error = [] { SETERX("PCS STORAGE ERROR@Building the compact connection lists", 4, 1, "LPCSCN"); };
  LoopGuard guard("LPCSCN");
  // The end of the run of whole entries from p: the first word from p that
  // is no entry's first word, or the last word when an entry is cut.
  auto run_end = [&](std::int64_t p) {
    while (p + 1 <= len && in[p - 1] > 0) p += 2;
    return p;
  };
  auto copy_words = [&](std::int64_t from, std::int64_t words) {
    if (words <= 16) {
      for (std::int64_t i = 0; i < words; ++i) out[o - 1 + i] = in[from - 1 + i];
    } else {
      std::memcpy(out + (o - 1), in + (from - 1), static_cast<std::size_t>(words) * sizeof(int));
    }
    o += words;
  };
  for (int n = 1; n <= nt; ++n) {
    if (statuses(n) == "C") continue;
    std::int64_t p = ptrsold(n);
    for (int k = 1; k <= 3; ++k) {
      const std::int64_t start = o;
      int count = 0;
      // The form the builders leave: a run of whole entries closed by
      // (jump, 0) whose jump leads to the 0 right after it. It is copied
      // with one scan; the loop below would read the same words and take
      // as many passes (one for the run, when there is one, one for the
      // jump, one for the 0). Any other form, and every fault, is left to
      // the loop.
      if (p >= 1 && p <= len) {
        const std::int64_t q = run_end(p);
        const std::int64_t whole = (q - p) / 2;
        const std::int64_t fit = o <= cap ? (cap - o + 1) / 2 : 0;
        if (q + 1 <= len && in[q - 1] == -(q + 1) && in[q] == 0 && whole <= fit) {
          if (whole > 0) guard.pass();
          guard.pass();
          guard.pass();
          copy_words(p, 2 * whole);
          ptrs(2 * k - 1, n) = static_cast<int>(start);
          ptrs(2 * k, n) = static_cast<int>(whole);
          p = q + 2;
          continue;
        }
      }
      // A walk that takes more jumps than the list has words has come back
      // to a word it left (a list damaged into a loop): it would never end.
      std::int64_t jumps = 0;
      for (;;) {
        guard.pass();
        if (p < 1 || p > len) {
          storage_error();
          return;
        }
        const int v = in[p - 1];
        if (v > 0) {
          // The run of whole entries from p, copied at once as far as the
          // compact list has room; an entry cut by the end of the list or
          // without room ends the build there.
          const std::int64_t q = run_end(p);
          const std::int64_t fit = o <= cap ? (cap - o + 1) / 2 : 0;
          const std::int64_t whole = (q - p) / 2, copied = std::min(whole, fit);
          copy_words(p, 2 * copied);
          p += 2 * copied;
          count += static_cast<int>(copied);
          if (copied < whole || (p <= len && in[p - 1] > 0)) {
            storage_error();
            return;
          }
        } else if (v < 0) {
          if (++jumps > len) {
            storage_error();
            return;
          }
          p = -static_cast<std::int64_t>(v);
        } else {
          ++p;
          break;
        }
      }
      ptrs(2 * k - 1, n) = static_cast<int>(start);
      ptrs(2 * k, n) = count;
    }
  }
}

void SCOPYD(plat::Vec1<const double> a, int n, int& status, plat::Vec1<double> b) {
  if (n < 1) {
    status = 1;
    return;
  }
  status = 0;
  const std::int64_t k = std::min<std::int64_t>({n, a.size(), b.size()});
  for (std::int64_t i = 1; i <= k; ++i) b(i) = a(i);
}
