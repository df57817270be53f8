// The control constants a benchmark's run starts from.
#pragma once

#include "core/control_constants.h"

namespace bench {

// Every control constant undefined but the character defaults, then the
// physical ones a thermal run reads: the Stefan-Boltzmann constant, the
// offset of the absolute scale and no damping. The caller sets the rest.
inline void start_constants() {
  SLDINC();
  GLOR = GlorRecord{};
  GLOI = GloiRecord{};
  GLOR.STEFAN = 5.670374e-8;
  GLOR.TABS = 273.15;
  GLOR.DAMPT = 1.0;
}

}  // namespace bench
