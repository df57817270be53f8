// The results of a fluid-loop run as the lines of a text golden
// (tests/support/text_golden.h), in the form of the thermal routines'
// (tests/thermal/result_bits_test.cpp): every call of VARIABLES2 writes a
// line of its time and one digest of the rest, every call of OUTPUTS a full
// line of the solution figures, every thermal temperature (T<number>), every
// fluid node's temperature, pressure, enthalpy, quality and volume (T, P,
// H, X, V<number>) and every link's flow (M<link index>); the last line
// counts the listing's boxes and the run's messages (printed or held back
// as repeats) and digests the listing's text. A golden that differs names
// the first line that moved, its time, and the figure, node or link that
// moved.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "support/listing.h"
#include "support/test_model.h"
#include "support/text_golden.h"

namespace fluid_test {

class FluidGolden {
 public:
  // Hooks VARIABLES2 and OUTPUTS of the test model program: each call writes
  // its line after the statements the hook held before.
  void record() {
    auto v2 = tna_test::model.variables2, out = tna_test::model.outputs;
    tna_test::model.variables2 = [this, v2] {
      if (v2) v2();
      state();
      lines.digest("VARIABLES2");
    };
    tna_test::model.outputs = [this, out] {
      if (out) out();
      state();
      lines.full("OUTPUTS");
    };
  }

  // The figures of the solution and the state of every node and link, for
  // the next line.
  void state() {
    lines.add("TIMEN", GLOR.TIMEN);
    lines.add("TIMEO", GLOR.TIMEO);
    lines.add("DTIMEU", GLOR.DTIMEU);
    lines.add("LOOPCT", GLOI.LOOPCT);
    lines.add("FLLPCT", GLOI.FLLPCT);
    lines.add("THLPCT", GLOI.THLPCT);
    lines.add("SUMFLL", GLOI.SUMFLL);
    lines.add("SUMTHL", GLOI.SUMTHL);
    lines.add("RELXCC", GLOR.RELXCC);
    lines.add("NRLXCC", GLOI.NRLXCC);
    lines.add("FRLXCC", GLOR.FRLXCC);
    lines.add("NFRLXC", GLOI.NFRLXC);
    lines.add("RELXMC", GLOR.RELXMC);
    lines.add("NRLXMC", GLOI.NRLXMC);
    lines.add("CSGMIN", GLOR.CSGMIN);
    lines.add("NCSGMN", GLOI.NCSGMN);
    lines.add("FCSGMN", GLOR.FCSGMN);
    lines.add("FNCSGM", GLOI.FNCSGM);
    for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
      lines.add("T" + std::to_string(gar_thermalnodenums(i)), gar_thermalnodetemps(i));
    for (int k = 1; k <= FLAGS(fw_numfluidnodes); ++k) {
      const std::string n = std::to_string(gar_fluidnodenums(k));
      lines.add("T" + n, gar_fluidnodetemps(k));
      lines.add("P" + n, gar_fluidnodepressures(k));
      lines.add("H" + n, gar_fluidnodespecenthalpies(k));
      lines.add("X" + n, gar_fluidnodevapourqualities(k));
      lines.add("V" + n, gar_fluidnodevolumes(k));
    }
    for (int l = 1; l <= FLAGS(fw_nummassflowlinks); ++l)
      lines.add("M" + std::to_string(l), gar_massflowlinkflowrates(l));
    ++calls;
  }

  // The last line: "LISTING TIMEN=... boxes=... messages=... text=0x...".
  void listing(const std::string& text) {
    lines.add("TIMEN", GLOR.TIMEN);
    lines.add("boxes", static_cast<std::int32_t>(tna_test::count_boxes(text)));
    lines.add("messages", static_cast<std::int32_t>(seterx_count()));
    tna_test::FnvDigest d;
    d.add(text.data(), text.size());
    full_with("text", d.text());
  }

  // The difference from the golden of run `name` (empty when there is none).
  std::string check(const std::string& name) const {
    return tna_test::check_text_golden(tna_test::result_bits_path(name), lines.text());
  }

  tna_test::GoldenLines lines;
  int calls = 0;  // of VARIABLES2 and OUTPUTS

 private:
  void full_with(const char* key, const std::string& value) {
    lines.add_text(key, value);
    lines.full("LISTING");
  }
};

}  // namespace fluid_test
