// Rebasing of a submodel's array descriptors into the global array directory.
#include "modeldata/intermodel_links.h"

#include <algorithm>
#include <cstdint>

#include "core/diagnostics.h"

void SAPTUP(plat::Vec1<int> rebase, int charmult, int first, int last, plat::Vec1<int> infolist,
            plat::Vec1<int> infopointers, int& status) {
  status = 0;
  if (rebase.size() < 8) {
    status = 3;
    return;
  }
  const std::int64_t w[9] = {0,
                             rebase(1),
                             rebase(2),
                             rebase(3),
                             static_cast<std::int64_t>(rebase(4)) * charmult,
                             rebase(5),
                             rebase(6),
                             rebase(7),
                             static_cast<std::int64_t>(rebase(8)) * charmult};
  const std::int64_t nlist = std::min<std::int64_t>(w[5], infolist.size());
  // Raises descriptor word d by `base`; false when the result passes `limit`
  // or the word lies outside the descriptor list.
  auto raise = [&](std::int64_t d, std::int64_t base, std::int64_t limit) {
    if (d < 1 || d > nlist) return false;
    const std::int64_t v = infolist(d) + base;
    if (v > limit) return false;
    infolist(d) = static_cast<int>(v);
    return true;
  };
  LoopGuard guard("SAPTUP");
  for (int i = first; i <= last; ++i) {
    guard.pass();
    if (i < 1 || i > infopointers.size()) {
      status = 3;
      return;
    }
    const std::int64_t ptr = static_cast<std::int64_t>(infopointers(i)) + w[1];
    if (ptr < 1 || ptr > nlist) {
      status = 3;
      return;
    }
    infopointers(i) = static_cast<int>(ptr);
    // The descriptor record as the interpolation routines read it: word 1
    // (at the pointer) the type, word 2 the number of values, word 3 the
    // first value position; a table holds its structure position in word 3,
    // its real position in word 5, its variable count in word 6 and the
    // character positions after it. Only positions are rebased.
    const int type = infolist(ptr);
    bool ok = true;
    switch (type) {
      case 1:
      case 2:
      case 3: ok = raise(ptr + 2, w[1 + type], w[5 + type]); break;
      case 4: {
        ok = raise(ptr + 2, w[2], w[6]) && raise(ptr + 4, w[3], w[7]);
        if (ok && ptr + 5 <= nlist) {
          const int nchar = infolist(ptr + 5);
          for (int c = 0; ok && c < nchar; ++c) {
            guard.pass();
            ok = raise(ptr + 6 + c, w[4], w[8]);
          }
        } else {
          ok = false;
        }
        break;
      }
      case 5:
      case 6: ok = raise(ptr + 2, w[3], w[7]); break;
      default: ok = false;
    }
    if (!ok) {
      status = 3;
      return;
    }
  }
}
