/*
 * Prints the paged listing's page heads and solution headers. PRPAGE writes a page head and sets
 * the line count in PRTINF. PRHEAD, LSPCNM and the listing case of LPRCYC first compare the lines
 * left on the page with what they need and call PRPAGE when too few remain. Then they print and
 * add their lines to PRTINF(2). Formats are Fortran-style strings built at run time, with LFMTR
 * supplying the edit descriptor of each figure PRHEAD prints, and node_suffix and LSPCNM finishing
 * a line with a node's model path.
 */
#include "output/page_headers.h"

#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "output/lendgt.h"
#include "platform/format.h"
#include "platform/units.h"

namespace {

// PRPAGE sizes its gap from the length of this text. For WIDTH 80 the gap is 80 - 22 - 4 = 54, so
// "NORVEK-QVD", 2X, the version, the gap, "Page " and I5 fill exactly 80 columns after the
// carriage-control 1X.
constexpr std::string_view kVersion = "2020";

// n written with format (I2) or (I3).
std::string i2(int n) { return plat::format_records("(I2)", n).at(0); }
// I3 is enough for the gaps PRPAGE computes: at most 132 - 51 = 81 and 132 - 26 = 106.
std::string i3(int n) { return plat::format_records("(I3)", n).at(0); }

int ipow10(int e) {
  // A negative exponent gives 0 rather than a fraction. As LFMTR's upper bound, 0 sends every
  // nonzero x to E form.
  if (e < 0) return 0;
  int p = 1;
  for (int k = 0; k < e; ++k) p *= 10;
  return p;
}

bool defined_node(std::int32_t v) { return !SLUNDF(v); }

// User node number of global node `node` (thermal, then fluid); 0 when out of range.
int user_number(std::int32_t node) {
  const int nt = FLAGS(fw_numthermalnodes), nf = FLAGS(fw_numfluidnodes);
  // Global nodes 1..nt are thermal and nt+1..nt+nf fluid. With nt = 100, node 103 is looked up as
  // fluid node 3.
  if (node >= 1 && node <= nt) return gar_thermalnodenums(node);
  if (node > nt && node <= nt + nf) return gar_fluidnodenums(node - nt);
  return 0;
}

// "  AT NODE n IN SUB-MODEL  " ending the open line, then the model path of
// global node `node` from column digits + 44; an empty end of line when
// there is no node.
void node_suffix(int unit, int user, int node) {
  if (user >= 1) {
    const int ndig = LENDGT(user);
    plat::write_formatted(unit, "('  AT NODE ', I" + i2(ndig) + ", ' IN SUB-MODEL  ' )", user);
    const int model = NDSSMD(node);
    const int nm = FLAGS(fw_numsubmodels);
    // At least one slot, so a model count of 0 still gives SCCNAM storage.
    plat::Array1<plat::Text<24>> chain(nm > 0 ? nm : 1);
    int depth = 0, ierr = 0;
    SCCNAM(gar_modeldirectory, md_numslots, nullptr, gar_modelnames, model, chain, depth, ierr);
    // The path is printed only when SCCNAM reports no error.
    if (ierr == 0) LSPCNM(chain, depth, ndig + 44, GLOI.WIDTH);
  } else {
    plat::io::end_line(unit);
  }
}

}  // namespace

void PRPAGE() {
  const int width = GLOI.WIDTH;
  // The check comes before anything is written, so a rejected WIDTH leaves the page and PRTINF
  // untouched.
  if (width < 80 || width > 132) {
    SETERX("Page width outside allowable limits@Control constant WIDTH should be between 80 and 132", 4, 1,
           "PRPAGE");
    return;
  }
  const int unit = PRTINF(3);
  const std::string_view job = JOBINF.jobname.trimmed();
  // Right-aligns the job name in the 24 columns of the A24 below.
  const std::string jobright = std::string(24 - job.size(), ' ') + std::string(job);
  plat::write_formatted(unit, "('1')");
  const std::string head = "(1X, 'NORVEK-QVD', 2X, '" + std::string(kVersion) + "', " +
                           i3(width - 22 - static_cast<int>(kVersion.size())) + "X, 'Page ', I5)";
  plat::write_formatted(unit, head, PRTINF(4));
  // A17 + 2X + A8 + (WIDTH-51)X + A24 adds up to exactly WIDTH, so the job name ends at the right
  // margin.
  plat::write_formatted(unit, "(1X, A17, 2X, A8, " + i3(width - 51) + "X, A24, /)", JOBINF.date, JOBINF.time,
                        jobright);
  if (!GLOC.HEADER.blank()) {
    plat::write_formatted(unit, "(1X, A, /, /, /, /)", GLOC.HEADER);
    PRTINF(2) = 9;
  } else {
    plat::write_formatted(unit, "(/, /)");
    PRTINF(2) = 7;
  }
  PRTINF(4) += 1;
}

plat::Text<14> LFMTR(int nw, int nd, int ns, double x) {
  std::string f;
  if (SDUNDF(x)) return plat::Text<14>(f.append("F").append(i2(nw)).append(".0"));
  const double ax = x < 0 ? -x : x;
  // A positive x keeps one column for the decimal point, a negative one also for the sign. For
  // LFMTR(10,4,4,x) the bounds are 10^5 and 10^-1. So 12345.6 takes F10.4, while 0.05 takes E form
  // with 3 digits after the point.
  const double upper = static_cast<double>(ipow10(x >= 0 ? nw - nd - 1 : nw - nd - 2));
  const double lower = 1.0 / static_cast<double>(ipow10(nd - ns + 1));
  if (x == 0.0 || (ax < upper && ax >= lower))
    return plat::Text<14>(f.append("F").append(i2(nw)).append(".").append(i2(nd)));
  return plat::Text<14>(f.append("1P, E").append(i2(nw)).append(".").append(i2(ns - 1)).append(", 0P"));
}

void LSPCNM(plat::Vec1<const plat::Text<24>> names, int nnames, int icol, int iwidth) {
  // The line buffer holds 132 characters; a wider WIDTH (only PRPAGE checks
  // it) breaks lines as the widest valid page does.
  if (iwidth < 1) iwidth = 1;
  if (iwidth > 132) iwidth = 132;
  // The first pass only counts the lines the path will take, tracking `a` as the running column
  // offset.
  int a = icol - 1, lines = 1;
  LoopGuard g1("LSPCNM");
  for (int c = 1; c <= nnames; ++c) {
    g1.pass();
    const int len = static_cast<int>(names(c).len_trim());
    const int a2 = a + len + 1;
    // A name whose end crosses a multiple of iwidth moves to the next line. `a` is then set past
    // that name on the new line.
    if (a2 / iwidth != a / iwidth) {
      a = lines * iwidth + len + 1;
      ++lines;
    } else {
      a = a2;
    }
  }
  // The page break happens before any name is written, so a path is never split across pages.
  if (PRTINF(1) - PRTINF(2) < lines) PRPAGE();
  const int unit = PRTINF(3);
  std::string buf(132, ' ');
  int p = icol - 1;
  LoopGuard g2("LSPCNM");
  for (int c = 1; c <= nnames; ++c) {
    g2.pass();
    const std::string_view name = names(c).trimmed();
    const int len = static_cast<int>(name.size());
    // A name that would reach iwidth flushes the filled part as an overprint record and restarts
    // at column 1.
    if (p + len >= iwidth) {
      plat::write_formatted(unit, "( '+' , A , / )", std::string_view(buf).substr(0, iwidth));
      buf.assign(132, ' ');
      p = 0;
    }
    if (p < 0) p = 0;
    buf.replace(static_cast<std::size_t>(p), name.size(), name);
    p += len;
    // A colon separates names, never following the last one and never past the 132-character
    // buffer.
    if (c < nnames && p < 132) buf[static_cast<std::size_t>(p++)] = ':';
  }
  plat::write_formatted(unit, "( '+' , A )", buf);
  PRTINF(2) += lines;
}

void PRHEAD() {
  const int unit = PRTINF(3);
  const int nt = FLAGS(fw_numthermalnodes);
  const int node = defined_node(GLOI.NCSGMN) ? user_number(GLOI.NCSGMN) : 0;
  // The fluid figure's node counts only when FNCSGM lies above the thermal range.
  const int fnode = defined_node(GLOI.FNCSGM) && GLOI.FNCSGM > nt ? user_number(GLOI.FNCSGM) : 0;

  const std::string t = LFMTR(10, 2, 2, GLOR.TIMEN).str();
  const std::string cs = LFMTR(10, 4, 4, GLOR.CSGMIN).str();
  const std::string dc = LFMTR(10, 4, 4, GLOR.DTCOUR).str();
  const std::string du = LFMTR(10, 4, 4, GLOR.DTIMEU).str();
  const std::string ea = LFMTR(10, 4, 4, GLOR.ENBALA).str();
  const std::string er = LFMTR(7, 4, 1, GLOR.ENBALR).str();
  const std::string fc = LFMTR(10, 4, 4, GLOR.FCSGMN).str();
  const std::string rm = LFMTR(10, 4, 4, GLOR.RELXMC).str();

  // Ten lines are reserved for every variant before its format is chosen.
  if (PRTINF(1) - PRTINF(2) < 10) PRPAGE();

  const std::string_view solver = GLOC.SOLVER.view();
  const bool cyclic = solver.substr(0, 2) == "CY";
  // The last quoted literal of `p` is left open. Each variant's format begins by closing it, so
  // the "-CYC" or blank suffix and the next label share one literal.
  const std::string p = "(/, 1X, ' TIMEN =', " + t + ", '      MODULE ', A6" + (cyclic ? ", '-CYC" : ", '    ");
  const int width = GLOI.WIDTH;
  // Joint between the two halves of a long line: a new line at or below the limit.
  auto joint = [&](int limit, int& lines) {
    if (width <= limit) {
      ++lines;
      return std::string("/, 1X, ");
    }
    return std::string("6X,    ");
  };
  const double timen = GLOR.TIMEN;
  const plat::Text<6> module = GLOC.MODULE;
  int lines = 0;
  bool with_suffix = false;

  // The tests run in this order. An exact SSTH is taken before the test on characters 3-4 for
  // "TH", and FL1P with module FLTMTS before plain FL1P.
  if (plat::text_eq(solver, "SSTH")) {
    lines = 4;
    const std::string f =
        p + "  LOOPCT =', I6, " + joint(101, lines) + "'ENBALA =', " + ea + ", '      ENBALR =', " + er + ")";
    plat::write_formatted(unit, f, timen, module, GLOI.LOOPCT, GLOR.ENBALA, GLOR.ENBALR);
    PRTINF(2) += lines;
  } else if (solver.substr(2, 2) == "TH") {
    const std::string f = p + "  DTIMEU =', " + du + ", /, 1X, 'CSGMIN =', " + cs + ")";
    // The partial write leaves the line open for node_suffix to end with the node and path, or an
    // empty end.
    plat::write_formatted_partial(unit, f, timen, module, GLOR.DTIMEU, GLOR.CSGMIN);
    PRTINF(2) += 3;
    node_suffix(unit, node, GLOI.NCSGMN);
    with_suffix = true;
  } else if (solver.substr(0, 4) == "SSFL") {
    lines = 4;
    const std::string f = p + "  LOOPCT =', I6, " + joint(125, lines) + "'ENBALA =', " + ea +
                          ", '      ENBALR =', " + er + ", '    DTCOUR = ', " + dc + ")";
    plat::write_formatted(unit, f, timen, module, GLOI.LOOPCT, GLOR.ENBALA, GLOR.ENBALR, GLOR.DTCOUR);
    PRTINF(2) += lines;
  } else if (solver.substr(2, 4) == "FL1P" && plat::text_eq(module.view(), "FLTMTS")) {
    // This variant prints a second limit, FCSGMN, on its own line with the fluid node's suffix.
    int first = 4;
    const std::string f = p + "  RELXMC =', " + rm + ", " + joint(128, first) +
                          "'FSTEPS =', I6, '      DTIMEU =', " + du + ", '      DTCOUR =', " + dc +
                          ",  /, 1X, 'CSGMIN =', " + cs + ")";
    plat::write_formatted_partial(unit, f, timen, module, GLOR.RELXMC, GLOI.FSTEPS, GLOR.DTIMEU, GLOR.DTCOUR,
                                  GLOR.CSGMIN);
    PRTINF(2) += first;
    node_suffix(unit, node, GLOI.NCSGMN);
    plat::write_formatted_partial(unit, "(1X, 'FCSGMN =', " + fc + ")", GLOR.FCSGMN);
    PRTINF(2) += 1;
    node_suffix(unit, fnode, GLOI.FNCSGM);
    with_suffix = true;
  } else if (solver.substr(2, 4) == "FL1P") {
    int first = 3;
    const std::string f = p + "  RELXMC =', " + rm + ", " + joint(108, first) + "'DTIMEU =', " + du +
                          ", '      DTCOUR =', " + dc + ", /, 1X, 'CSGMIN =', " + cs + ")";
    plat::write_formatted_partial(unit, f, timen, module, GLOR.RELXMC, GLOR.DTIMEU, GLOR.DTCOUR, GLOR.CSGMIN);
    PRTINF(2) += first;
    node_suffix(unit, node, GLOI.NCSGMN);
    with_suffix = true;
  } else if (solver.substr(2, 4) == "FL2P") {
    lines = 5;
    const std::string f = p + "  DTIMEU =', " + du + ", " + joint(84, lines) + "'DTCOUR =', " + dc + ", /)";
    plat::write_formatted(unit, f, timen, module, GLOR.DTIMEU, GLOR.DTCOUR);
    PRTINF(2) += lines;
  } else {
    plat::write_formatted(unit, "(1X, /, 1X, ' TIMEN =', " + t + ")", timen);
    PRTINF(2) += 4;
  }
  // Every variant ends with two empty lines; they are counted in the
  // figures above, except for the variants with a node suffix.
  plat::write_formatted(unit, "(/)");
  // The two closing lines of the node-suffix variants are counted here.
  if (with_suffix) PRTINF(2) += 2;
}

namespace {

// Three lines of one figure of the cycle report, or the "Not calculated"
// line when no node was found.
void cycle_figure(int unit, std::string_view label, int node, double value) {
  const std::string lead = "(1X, '" + std::string(label);
  // Without a node the figure takes one line instead of three.
  if (node < 1) {
    plat::write_formatted(unit, lead + "Not calculated ')");
    return;
  }
  int len = 0, number = 0, ierr = 0;
  plat::Text<256> path;
  LNDREF(node, len, number, path, ierr);
  if (len < 0) len = 0;
  // The length is clamped to 0..256 so the substring stays within `path`.
  if (len > 256) len = 256;
  plat::write_formatted(unit, lead + "', 1PE11.4)", value);
  plat::write_formatted(unit, "(1X, '    at node ', A)", std::to_string(number));
  plat::write_formatted(unit, "(1X, '    in submodel ', A)", path.view().substr(0, static_cast<std::size_t>(len)));
}

}  // namespace

void LPRCYC(double maxddt, int icycle, int nodddt, int noddt, double maxdt) {
  constexpr int kTraceUnit = 13;
  const bool trace = GLOI.TRACE == 1;
  int unit = kTraceUnit;
  if (!trace) {
    // In trace mode the listing's page is left alone, since the report goes to unit 13.
    if (PRTINF(2) + 5 >= PRTINF(1)) PRPAGE();
    unit = PRTINF(3);
  }
  auto report = [&](int on) {
    plat::write_formatted(on, "(/ 1X, 'SOLCYC cycle number: ', A)", std::to_string(icycle));
    cycle_figure(on, "  Max delta T = ", noddt, maxdt);
    cycle_figure(on, "  Max delta dT/dt = ", nodddt, maxddt);
  };
  report(unit);
  if (!trace) PRTINF(2) += 6;
  // A trace file that cannot be written ends the run as a box that fails
  // on it does: the report goes to the listing instead.
  if (trace && plat::io::failure(kTraceUnit) != 0) {
    report(PRTINF(3));
    trace_write_failed("LPRCYC");
  }
}
