#include "thermal/sparse_lu.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <queue>
#include <stdexcept>
#include <utility>

#include "thermal/scratch.h"

namespace {

// Minimum-degree elimination on the explicit elimination graph: nb[v] holds
// the neighbours v has among the vertices not yet eliminated. Eliminating v
// joins all its neighbours to each other. Fills lu.order, lu.where and, by
// elimination step, the neighbours each vertex had when it went (cols,
// from colstart).
void eliminate(ThSparseLu& lu, std::vector<std::vector<int>>& nb, std::vector<std::int64_t>& colstart,
               std::vector<int>& cols) {
  const int n = lu.n;
  std::vector<int> stamp(static_cast<std::size_t>(n), -1);
  std::vector<unsigned char> gone(static_cast<std::size_t>(n), 0);
  using Entry = std::pair<std::size_t, int>;  // (degree, vertex): the smallest first
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  for (int v = 0; v < n; ++v) heap.push({nb[static_cast<std::size_t>(v)].size(), v});
  colstart.assign(static_cast<std::size_t>(n) + 1, 0);
  int tag = 0;
  for (int p = 0; p < n; ++p) {
    int v = -1;
    while (!heap.empty()) {
      const Entry e = heap.top();
      heap.pop();
      const auto u = static_cast<std::size_t>(e.second);
      if (gone[u] == 0 && nb[u].size() == e.first) {
        v = e.second;
        break;
      }
    }
    const auto sv = static_cast<std::size_t>(v);
    gone[sv] = 1;
    lu.order[static_cast<std::size_t>(p)] = v;
    lu.where[sv] = p;
    std::vector<int>& nv = nb[sv];
    cols.insert(cols.end(), nv.begin(), nv.end());
    colstart[static_cast<std::size_t>(p) + 1] = static_cast<std::int64_t>(cols.size());
    for (const int u : nv) {
      std::vector<int>& nu = nb[static_cast<std::size_t>(u)];
      ++tag;
      // Drop v from u's neighbours, then add v's other neighbours that u
      // does not have yet.
      for (std::size_t k = 0; k < nu.size();) {
        if (nu[k] == v) {
          nu[k] = nu.back();
          nu.pop_back();
        } else {
          stamp[static_cast<std::size_t>(nu[k])] = tag;
          ++k;
        }
      }
      for (const int w : nv)
        if (w != u && stamp[static_cast<std::size_t>(w)] != tag) nu.push_back(w);
      heap.push({nu.size(), u});
    }
    std::vector<int>().swap(nv);
  }
}

bool bad_pivot(double d) { return d == 0.0 || !std::isfinite(d); }

}  // namespace

void th_lu_analyse(ThSparseLu& lu, int n, const std::vector<std::int64_t>& adjstart, const std::vector<int>& adj) {
  try {
    lu.n = n;
    const auto sn = static_cast<std::size_t>(n);
    lu.order.assign(sn, 0);
    lu.where.assign(sn, 0);
    // The graph without repeated edges and self-loops.
    std::vector<std::vector<int>> nb(sn);
    {
      std::vector<int> stamp(sn, -1);
      for (int v = 0; v < n; ++v) {
        const auto sv = static_cast<std::size_t>(v);
        stamp[sv] = v;
        for (std::int64_t k = adjstart[sv]; k < adjstart[sv + 1]; ++k) {
          const int u = adj[static_cast<std::size_t>(k)];
          if (stamp[static_cast<std::size_t>(u)] == v) continue;
          stamp[static_cast<std::size_t>(u)] = v;
          nb[sv].push_back(u);
        }
      }
    }
    std::vector<std::int64_t> colstart;
    std::vector<int> cols;
    eliminate(lu, nb, colstart, cols);
    // The pattern by position, each column's rows ascending.
    lu.start = std::move(colstart);
    lu.rows.resize(cols.size());
    for (std::size_t k = 0; k < cols.size(); ++k) lu.rows[k] = lu.where[static_cast<std::size_t>(cols[k])];
    for (int p = 0; p < n; ++p)
      std::sort(lu.rows.begin() + lu.start[static_cast<std::size_t>(p)],
                lu.rows.begin() + lu.start[static_cast<std::size_t>(p) + 1]);
    lu.lower = static_cast<std::int64_t>(lu.rows.size());
    lu.run.assign(sn, 0);
    for (int p = 0; p < n; ++p) {
      const std::int64_t b = lu.start[static_cast<std::size_t>(p)], e = lu.start[static_cast<std::size_t>(p) + 1];
      if (b < e && lu.rows[static_cast<std::size_t>(e - 1)] - lu.rows[static_cast<std::size_t>(b)] == e - 1 - b)
        lu.run[static_cast<std::size_t>(p)] = 1;
    }
    lu.x.assign(sn, 0.0);
    lu.y.assign(sn, 0.0);
    lu.next.assign(sn, 0);
    lu.head.assign(sn, -1);
    lu.link.assign(sn, -1);
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  } catch (const std::length_error&) {
    th_allocation_failed();
  }
}

std::int64_t th_lu_slot(const ThSparseLu& lu, int i, int j) {
  const int pi = lu.where[static_cast<std::size_t>(i)], pj = lu.where[static_cast<std::size_t>(j)];
  if (pi == pj) return pi;
  // Below the diagonal: row pi of column pj of L; above: column pj of row
  // pi of U, kept where column pi of L keeps row pj.
  const int col = pi < pj ? pi : pj, row = pi < pj ? pj : pi;
  const auto first = lu.rows.begin() + lu.start[static_cast<std::size_t>(col)];
  const auto last = lu.rows.begin() + lu.start[static_cast<std::size_t>(col) + 1];
  const auto at = std::lower_bound(first, last, row);
  if (at == last || *at != row) return -1;
  const std::int64_t k = at - lu.rows.begin();
  return lu.n + (pi > pj ? 0 : lu.lower) + k;
}

int th_lu_factor(ThSparseLu& lu, double* v) {
  const int n = lu.n;
  double* const l = v + n;
  double* const u = v + n + lu.lower;
  const int* const rows = lu.rows.data();
  const std::int64_t* const start = lu.start.data();
  double* const x = lu.x.data();
  double* const y = lu.y.data();
  std::int64_t* const next = lu.next.data();
  int* const head = lu.head.data();
  int* const link = lu.link.data();
  const unsigned char* const run = lu.run.data();
  for (int j = 0; j < n; ++j) head[j] = -1;
  int status = 0;
  for (int j = 0; j < n; ++j) {
    const std::int64_t b = start[j], e = start[j + 1];
    for (std::int64_t t = b; t < e; ++t) {
      x[rows[t]] = l[t];
      y[rows[t]] = u[t];
    }
    double d = v[j];
    // The columns k < j whose next row is j: L(j, k) and U(k, j) sit at
    // next[k]; the rest of column k updates column j of L and row j of U.
    for (int k = head[j]; k != -1;) {
      const int knext = link[k];
      const std::int64_t at = next[k], end = start[k + 1];
      const double ljk = l[at], ukj = u[at];
      d -= ljk * ukj;
      if (run[k] != 0 && at + 1 < end) {
        // Consecutive rows (the dense part of the factors, where most of
        // the work lies): the same updates without the indirection.
        const std::int64_t len = end - at - 1;
        double* __restrict xr = x + rows[at + 1];
        double* __restrict yr = y + rows[at + 1];
        const double* __restrict lk = l + at + 1;
        const double* __restrict uk = u + at + 1;
        for (std::int64_t t = 0; t < len; ++t) {
          xr[t] -= lk[t] * ukj;
          yr[t] -= ljk * uk[t];
        }
      } else {
        for (std::int64_t t = at + 1; t < end; ++t) {
          const int r = rows[t];
          x[r] -= l[t] * ukj;
          y[r] -= ljk * u[t];
        }
      }
      if (at + 1 < end) {
        next[k] = at + 1;
        const int r = rows[at + 1];
        link[k] = head[r];
        head[r] = k;
      }
      k = knext;
    }
    v[j] = d;
    if (status == 0 && bad_pivot(d)) status = j + 1;
    for (std::int64_t t = b; t < e; ++t) {
      l[t] = x[rows[t]] / d;
      u[t] = y[rows[t]];
    }
    if (b < e) {
      next[j] = b;
      const int r = rows[b];
      link[j] = head[r];
      head[r] = j;
    }
  }
  return status;
}

void th_lu_solve(ThSparseLu& lu, const double* v, double* b) {
  const int n = lu.n;
  const double* const l = v + n;
  const double* const u = v + n + lu.lower;
  const int* const rows = lu.rows.data();
  const std::int64_t* const start = lu.start.data();
  const int* const order = lu.order.data();
  double* const z = lu.x.data();
  for (int p = 0; p < n; ++p) z[p] = b[order[p]];
  // L z = b, then U x = z.
  for (int j = 0; j < n; ++j) {
    const double zj = z[j];
    for (std::int64_t t = start[j]; t < start[j + 1]; ++t) z[rows[t]] -= l[t] * zj;
  }
  for (int j = n - 1; j >= 0; --j) {
    double s = z[j];
    for (std::int64_t t = start[j]; t < start[j + 1]; ++t) s -= u[t] * z[rows[t]];
    z[j] = s / v[j];
  }
  for (int p = 0; p < n; ++p) b[order[p]] = z[p];
}
