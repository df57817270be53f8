#include "fluid/profile_solver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "modeldata/entity_codes.h"

// Marks a loop whose iterations update distinct entries of the profile,
// none reading what another writes, so that it vectorises without the
// overlap tests the compiler cannot rule out from the indices.
#if defined(__clang__)
#define FHS_INDEPENDENT _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define FHS_INDEPENDENT _Pragma("GCC ivdep")
#else
#define FHS_INDEPENDENT
#endif

// The column-by-column elimination is compiled twice, for AVX2 and for the
// baseline, and the processor picks at load time: the same operations on
// each entry, so the same bits (contraction stays off), in half the
// instructions. Its helpers are inlined so that they take the clone's
// vectors.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define FHS_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FHS_WIDE_VECTORS
#endif
#if defined(__GNUC__)
#define FHS_INLINE __attribute__((always_inline))
#else
#define FHS_INLINE
#endif

// Loops over a few entries each stay scalar: vectorised, a load of two
// entries that were just stored one by one waits for both stores to retire
// instead of taking their values from the store queue, on every row.
#if defined(__GNUC__) && !defined(__clang__)
#define FHS_SCALAR __attribute__((optimize("no-tree-vectorize")))
#else
#define FHS_SCALAR
#endif

// The clearing loop stays a loop: the compiler would otherwise turn it into
// a call of memset.
#if defined(__GNUC__) && !defined(__clang__)
#define FHS_STORES __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define FHS_STORES
#endif

namespace {

// Last column stored in row l of U: the word before row l + 1 starts (the
// last row ends at its diagonal).
inline int row_end(FlCInts id, FlCInts jl, int n, int l) {
  return l == n ? n : l + (id(l + 1) - (l + 1 - jl(l + 1))) - 1 - id(l);
}

// Rows of U that store at most this many columns right of their diagonal
// make a narrow profile.
constexpr int kNarrowWidth = 4;  // band_step is written out up to this width

inline bool positive_zero(double v) { return std::bit_cast<std::uint64_t>(v) == 0; }

// Whether step l leaves entries l + 1 .. last of a row as they are: the
// row holds +0 in columns l .. last and row l of U is finite there, so
// that L(i, l) = +0 / U(l, l) is a signed zero and each entry becomes
// +0 - (+-0) = +0. The lower profile of a loop's last row is such a run
// of zeros up to the columns next to its own when no loop-mass row is
// assembled into it; skipping the updates there leaves the divisions of
// the run independent of each other instead of one chain.
inline bool zero_step(const double* ri, const double* rl, int l, int last) {
  for (int j = l; j <= last; ++j)
    if (!positive_zero(ri[j]) || !std::isfinite(rl[j])) return false;
  return true;
}

// Step k on the w = e - k rows below it, each reaching column e (the rows
// of a band): L(i, k) := a(i, k) / U(k, k) and the update of columns k + 1
// .. e, row after row, written out for the band's width W.
template <int W>
FHS_INLINE inline void band_step(double* const base, const std::int32_t* const idp, int k, const double* const rk,
                                 double dk) {
#pragma GCC unroll 4
  for (int a = 1; a <= W; ++a) {
    double* const ri = base + (idp[k + a] - 1 - (k + a));
    const double f = ri[k] / dk;
    ri[k] = f;
#pragma GCC unroll 4
    for (int j = k + 1; j <= k + W; ++j) ri[j] -= f * rk[j];
  }
}

// Steps k0, k0 + 1, ... of eliminate_narrow after a step k0 - 1 whose row
// of U ends W columns right of its diagonal, for as long as each step's row
// does the same and the one row it first reaches, k + W, has no steps left
// of k: such a step is its pivot's test and band_step<W>, as the general
// step makes it. The first step not so made, or 0 after a zero pivot
// (ierr set).
template <int W>
FHS_INLINE inline int band_run(const std::int32_t* const idp, const std::int32_t* const jlp, int n,
                               double* const base, int k0, int& ierr) {
  int k = k0;
  for (; k < n; ++k) {
    const int idk = idp[k];
    if (idp[k + 1] - (k + 1 - jlp[k + 1]) - 1 - idk != W || jlp[k + W] < k) break;
    const double* const rk = base + (idk - 1 - k);
    const double dk = rk[k];
    if (SMINDL(dk)) {
      ierr = k;
      return 0;
    }
    band_step<W>(base, idp, k, rk, dk);
  }
  return k;
}

// The column-by-column elimination of a narrow profile (see FHSFCT), one
// step at a time: at step k the rows first reached by it take their steps
// left of it (row k itself, when no row above reaches it), U(k, k) is
// tested, and each row k + 1 .. ir(k) takes step k, in the written-out
// steps of its band's width.
FHS_SCALAR
void eliminate_narrow(FlCInts id, FlCInts jl, int n, double* const base, int& ierr) {
  const std::int32_t* const idp = id.data() - 1;  // idp[r] is id(r)
  const std::int32_t* const jlp = jl.data() - 1;
  auto row = [base, idp](int r) { return base + (idp[r] - 1 - r); };
  // row_end, from the words read here.
  auto end_of = [idp, jlp, n](int l) { return l == n ? n : l + (idp[l + 1] - (l + 1 - jlp[l + 1])) - 1 - idp[l]; };
  int prev_end = 0;  // ir(k - 1)
  for (int k = 1; k <= n; ++k) {
    // A band of width 1 or 2 after step k - 1 (a chain's or a ring's): its
    // steps in the tighter loop while they last.
    if (k > 1 && (prev_end - (k - 1) == 1 || prev_end - (k - 1) == 2)) {
      const int next = prev_end - (k - 1) == 1 ? band_run<1>(idp, jlp, n, base, k, ierr)
                                               : band_run<2>(idp, jlp, n, base, k, ierr);
      if (next == 0) return;
      if (next != k) {
        prev_end = next - 1 + (prev_end - (k - 1));
        k = next;
        if (k > n) break;
      }
    }
    const int e = end_of(k);
    for (int i = std::max(prev_end, k - 1) + 1; i <= e; ++i) {
      if (jlp[i] >= k) continue;
      double* const ri = row(i);
      for (int l = jlp[i]; l < k; ++l) {
        const double* const rl = row(l);
        const int last = end_of(l);
        if (zero_step(ri, rl, l, last)) {
          ri[l] = ri[l] / rl[l];
          continue;
        }
        const double f = ri[l] / rl[l];
        ri[l] = f;
        for (int j = l + 1; j <= last; ++j) ri[j] -= f * rl[j];
      }
    }
    prev_end = e;
    const double* const rk = row(k);
    const double dk = rk[k];
    if (SMINDL(dk)) {
      ierr = k;
      return;
    }
    switch (e - k) {
      case 0: break;
      case 1: band_step<1>(base, idp, k, rk, dk); break;
      case 2: band_step<2>(base, idp, k, rk, dk); break;
      case 3: band_step<3>(base, idp, k, rk, dk); break;
      case 4: band_step<4>(base, idp, k, rk, dk); break;
      default:
        for (int i = k + 1; i <= e; ++i) {
          double* const ri = row(i);
          const double f = ri[k] / dk;
          ri[k] = f;
          for (int j = k + 1; j <= e; ++j) ri[j] -= f * rk[j];
        }
    }
  }
}

// The column-by-column elimination of FHSFCT (see there).
FHS_WIDE_VECTORS
void eliminate_by_columns(FlCInts id, FlCInts jl, int n, double* const base, int& ierr) {
  const std::int32_t* const idp = id.data() - 1;  // idp[r] is id(r)
  const std::int32_t* const jlp = jl.data() - 1;
  // row(r)[j] is entry (r, j).
  auto row = [base, idp](int r) { return base + (idp[r] - 1 - r); };
  // The steps left of k of the rows lo .. hi, row by row.
  auto steps_left_of = [&](int lo, int hi, int k) FHS_INLINE {
    for (int i = lo; i <= hi; ++i) {
      double* __restrict const ri = row(i);
      for (int l = jlp[i]; l < k; ++l) {
        const double* __restrict const rl = row(l);
        const int last = row_end(id, jl, n, l);
        if (zero_step(ri, rl, l, last)) {
          ri[l] = ri[l] / rl[l];
          continue;
        }
        const double f = ri[l] / rl[l];
        ri[l] = f;
        for (int j = l + 1; j <= last; ++j) ri[j] -= f * rl[j];
      }
    }
  };
  // Step k (row k of U final, its last column e) on the rows lo .. hi.
  auto step = [&](int lo, int hi, int k, int e) FHS_INLINE {
    const double* __restrict const rk = row(k);
    const double dk = rk[k];
    int i = lo;
    for (; i + 3 <= hi; i += 4) {
      double* __restrict const ra = row(i);
      double* __restrict const rb = row(i + 1);
      double* __restrict const rc = row(i + 2);
      double* __restrict const rd = row(i + 3);
      const double fa = ra[k] / dk, fb = rb[k] / dk, fc = rc[k] / dk, fd = rd[k] / dk;
      ra[k] = fa;
      rb[k] = fb;
      rc[k] = fc;
      rd[k] = fd;
      FHS_INDEPENDENT
      for (int j = k + 1; j <= e; ++j) {
        const double u = rk[j];
        ra[j] -= fa * u;
        rb[j] -= fb * u;
        rc[j] -= fc * u;
        rd[j] -= fd * u;
      }
    }
    for (; i <= hi; ++i) {
      double* __restrict const ri = row(i);
      const double f = ri[k] / dk;
      ri[k] = f;
      FHS_INDEPENDENT
      for (int j = k + 1; j <= e; ++j) ri[j] -= f * rk[j];
    }
  };
  // Steps k and k + 1 together on the rows lo .. hi, all below k + 1 and
  // reached by both: each entry takes its term of step k, then its term
  // of step k + 1, in one pass over the two rows of U (last columns e and
  // e1 >= e).
  auto two_steps = [&](int lo, int hi, int k, int e, int e1) FHS_INLINE {
    const double* __restrict const rk = row(k);
    const double* __restrict const rk1 = row(k + 1);
    const double dk = rk[k], dk1 = rk1[k + 1], uk = rk[k + 1];
    int i = lo;
    for (; i + 3 <= hi; i += 4) {
      double* __restrict const ra = row(i);
      double* __restrict const rb = row(i + 1);
      double* __restrict const rc = row(i + 2);
      double* __restrict const rd = row(i + 3);
      const double fa = ra[k] / dk, fb = rb[k] / dk, fc = rc[k] / dk, fd = rd[k] / dk;
      ra[k] = fa;
      rb[k] = fb;
      rc[k] = fc;
      rd[k] = fd;
      const double ga = (ra[k + 1] - fa * uk) / dk1, gb = (rb[k + 1] - fb * uk) / dk1;
      const double gc = (rc[k + 1] - fc * uk) / dk1, gd = (rd[k + 1] - fd * uk) / dk1;
      ra[k + 1] = ga;
      rb[k + 1] = gb;
      rc[k + 1] = gc;
      rd[k + 1] = gd;
      FHS_INDEPENDENT
      for (int j = k + 2; j <= e; ++j) {
        const double u = rk[j], v = rk1[j];
        ra[j] = (ra[j] - fa * u) - ga * v;
        rb[j] = (rb[j] - fb * u) - gb * v;
        rc[j] = (rc[j] - fc * u) - gc * v;
        rd[j] = (rd[j] - fd * u) - gd * v;
      }
      for (int j = e + 1; j <= e1; ++j) {
        const double v = rk1[j];
        ra[j] -= ga * v;
        rb[j] -= gb * v;
        rc[j] -= gc * v;
        rd[j] -= gd * v;
      }
    }
    for (; i <= hi; ++i) {
      double* __restrict const ri = row(i);
      const double f = ri[k] / dk;
      ri[k] = f;
      const double g = (ri[k + 1] - f * uk) / dk1;
      ri[k + 1] = g;
      FHS_INDEPENDENT
      for (int j = k + 2; j <= e; ++j) ri[j] = (ri[j] - f * rk[j]) - g * rk1[j];
      for (int j = e + 1; j <= e1; ++j) ri[j] -= g * rk1[j];
    }
  };
  int prev_end = 0;  // ir(k - 1)
  for (int k = 1; k <= n; k += 2) {
    const int e = row_end(id, jl, n, k);
    steps_left_of(std::max(prev_end, k - 1) + 1, e, k);
    if (SMINDL(row(k)[k])) {
      ierr = k;
      return;
    }
    if (k == n) break;
    // Row k + 1 takes step k (if row k reaches it) and becomes final.
    const int e1 = row_end(id, jl, n, k + 1);
    if (k + 1 <= e) step(k + 1, k + 1, k, e);
    steps_left_of(std::max(e, k) + 1, e1, k + 1);
    if (SMINDL(row(k + 1)[k + 1])) {
      ierr = k + 1;
      return;
    }
    // The rows reached by both steps, then those reached by step k + 1 alone.
    two_steps(k + 2, e, k, e, e1);
    step(std::max(e, k + 1) + 1, e1, k + 1, e1);
    prev_end = e1;
  }
}

// Clears a[0..n-1] to +0 in a loop of stores (vectorised, compiled for
// AVX2 too), not a call of memset: the block is cleared after every
// solution, and memset's string instruction takes one step per byte.
FHS_WIDE_VECTORS FHS_STORES void clear(double* a, int n) {
  for (int k = 0; k < n; ++k) a[k] = 0.0;
}

}  // namespace

FhsForm fhs_form(FlCInts id, FlCInts jl, int n, FlCInts ju) {
  for (int q = 1; q <= n; ++q)
    if (jl(q) > ju(q) || (q > 1 && ju(q) < ju(q - 1))) return FhsForm::kPlain;
  int width = 0;
  for (int l = 1; l < n; ++l) {
    const int e = row_end(id, jl, n, l);
    if (e < l || e > n) return FhsForm::kPlain;
    if (e > l && ju(e) > l) return FhsForm::kPlain;
    if (e < n && ju(e + 1) <= l) return FhsForm::kPlain;
    width = std::max(width, e - l);
  }
  return width <= kNarrowWidth ? FhsForm::kNarrow : FhsForm::kByColumns;
}

// The factorisation keeps Doolittle's operations, entry by entry and in the
// same order: entry (i, j) receives the terms L(i, l) U(l, j), l =
// max(jl(i), ju(j)) .. min(i, j) - 1, in ascending l, then, left of the
// diagonal, its division by U(j, j). Any order of the loops that keeps
// that per entry gives the same factor bit for bit.
//
// Where the profile allows it (eliminates_by_columns), elimination runs
// column by column: at step k, U(k, k) is final and tested, and each row i
// = k + 1 .. ir(k) takes L(i, k) := a(i, k) / U(k, k) and subtracts L(i, k)
// times row k of U from its columns k + 1 .. ir(k): all these entries are
// stored, both rows read contiguously, the rows independent of each other
// (no chain of divisions), and every update of a step has the same length.
// Steps go in pairs, k and k + 1: once row k + 1 has taken step k and its
// pivot is tested, each row below reached by both takes, entry by entry,
// its term of step k and then its term of step k + 1 in one pass over the
// two rows of U, four rows at a time (one load and store of the entry for
// two terms). A row whose lower profile reaches left of its upper one (the
// last row of a two-phase loop) first takes its steps left of ju(i), row
// by row, when step ju(i) begins; a step that meets only +0 there leaves
// the row as it is (zero_step). A narrow profile, whose rows of U store at
// most kNarrowWidth columns right of the diagonal (a chain's or a ring's
// band), takes the same steps one at a time in scalar loops: with so few
// entries a row the pairs and the vectors cost more than they save.
// Another profile takes the plain loops.
void FHSFCT(FlCInts id, FlCInts jl, int n, FlCInts ju, FlReals amat, int& ierr, FhsForm form) {
  ierr = 0;
  double* const base = amat.data();
  if (form == FhsForm::kUnknown) form = fhs_form(id, jl, n, ju);
  switch (form) {
    case FhsForm::kNarrow:
      return eliminate_narrow(id, jl, n, base, ierr);
    case FhsForm::kByColumns:
      return eliminate_by_columns(id, jl, n, base, ierr);
    case FhsForm::kPlain:
    case FhsForm::kUnknown:
      break;
  }
  auto at = [base](int p) -> double& { return base[p - 1]; };
  for (int i = 1; i <= n; ++i) {
    const int di = id(i);
    const int jli = jl(i), jui = ju(i);
    // Row i of L: L(i, j) = (a(i, j) - sum L(i, l) U(l, j)) / U(j, j).
    for (int j = jli; j < i; ++j) {
      double s = at(di + j - i);
      for (int l = std::max(ju(j), jli); l < j; ++l) s -= at(di + l - i) * at(id(l) + j - l);
      at(di + j - i) = s / at(id(j));
    }
    // Column i of U down to the diagonal: U(j, i) = a(j, i) - sum L(j, l) U(l, i).
    for (int j = jui; j <= i; ++j) {
      const int dj = id(j);
      double s = at(dj + i - j);
      for (int l = std::max(jl(j), jui); l < j; ++l) s -= at(dj + l - j) * at(id(l) + i - l);
      at(dj + i - j) = s;
    }
    if (SMINDL(at(di))) {
      ierr = i;
      return;
    }
  }
}

namespace {

// The substitutions keep the plain loops, scalar (FHS_SCALAR): each row's
// back sum starts with the x just found, so the rows form one chain
// whatever the loops, the forward rows already overlap in the processor
// (summing four side by side measured no faster), and both stream the
// factor once. These are those of FHSSUB, its diagonals already tested.
FHS_SCALAR void substitute(FlCInts jl, FlCInts ir, FlCInts id, FlCReals amat, int n, FlReals b) {
  const double* const base = amat.data();
  auto at = [base](int p) { return base[p - 1]; };
  // A row of a band two columns wide (a ring's, ordered both ways) takes
  // its two terms written out, in the loop's order.
  for (int i = 1; i <= n; ++i) {
    const int di = id(i), l0 = jl(i);
    double s = b(i);
    if (l0 == i - 2) {
      s -= at(di - 2) * b(i - 2);
      s -= at(di - 1) * b(i - 1);
    } else {
      for (int l = l0; l < i; ++l) s -= at(di + l - i) * b(l);
    }
    b(i) = s;
  }
  for (int i = n; i >= 1; --i) {
    const int di = id(i), q1 = ir(i);
    double s = b(i);
    if (q1 == i + 2) {
      s -= at(di + 1) * b(i + 1);
      s -= at(di + 2) * b(i + 2);
    } else {
      for (int q = i + 1; q <= q1; ++q) s -= at(di + q - i) * b(q);
    }
    b(i) = s / at(di);
  }
}

}  // namespace

FHS_SCALAR void FHSSUB(FlCInts jl, FlCInts ir, FlCInts id, FlCReals amat, int n, FlReals b, int& ierr) {
  ierr = 0;
  for (int i = 1; i <= n; ++i)
    if (SMINDL(amat(id(i)))) ierr = i;
  if (ierr != 0) return;
  substitute(jl, ir, id, amat, n, b);
}

void FHSKS1(FlReals amat, FlCInts id, FlCInts jl, FlCInts ir, int n, FlCInts perm, FlCInts ju, int lprof,
            FlReals bvec, FlReals x, double& dmax, int& ierr, plat::Text<6>& routine, FhsForm form) {
  dmax = 0.0;
  ierr = 0;
  int row = 0;
  FHSFCT(id, jl, n, ju, amat, row, form);
  if (row != 0) {
    ierr = perm(row);
    routine = "FHSFCT";
  } else {
    // A factorisation that completes has tested every diagonal as FHSSUB
    // would.
    substitute(jl, ir, id, amat, n, bvec);
    for (int r = 1; r <= n; ++r) {
      const int k = perm(r);
      const double d = bvec(r) - x(k);
      if (std::fabs(d) > std::fabs(dmax)) dmax = d;
      x(k) = bvec(r);
    }
  }
  clear(amat.data(), lprof);
}

void FHSKSV(FlReals amat, int nf, int lprof, FlReals bvec, FlReals x, double& dmax, int& ierr,
            plat::Text<6>& routine, const FlOrdering& ord) {
  FHSKS1(amat, ord.id, ord.jl, ord.ir, nf, ord.perm, ord.jl, lprof, bvec, x, dmax, ierr, routine);
}
