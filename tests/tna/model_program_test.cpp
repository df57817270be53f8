// The contract of a generated model program against its one header: with
// nothing but "tna/model_program.h" included, the blocks a program supplies
// and every routine it calls are declared with the argument lists the
// generator writes, each routine is defined in the library (the addresses
// below make the linker find each one; the blocks come from the test model
// program), and the data the statements address are there.
#include "tna/model_program.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace {

// `same` wraps `std::is_same_v`, so each static_assert below stops compilation at the routine
// whose header type differs. The match must be exact: a value parameter where the generator writes
// a const reference, or a different return type, fails just as a wrong argument count does.
template <class Expected, class Actual>
constexpr bool same = std::is_same_v<Expected, Actual>;

using Routine = void (*)();
using Property = double (*)(double, double, double, int, int);

// Entry routines and the blocks' frames.
static_assert(same<void (*)(std::string_view), decltype(&SVMNAM)>);
// Taking `&MAINA` inside `decltype` compiles only when the name denotes a single function. An
// overload added to the header would make these asserts ill-formed rather than merely false.
static_assert(same<void (*)(std::string_view, int), decltype(&MAINA)>);
static_assert(same<Routine, decltype(&SUCCES)>);
static_assert(same<Routine, decltype(&PRMUPD)>);
// `Routine` is a routine with no arguments and no result. Most blocks and solution routines are
// called through this form.
static_assert(same<Routine, decltype(&CHKTRM)>);
static_assert(same<Routine, decltype(&ACDDYU)>);
static_assert(same<Routine, decltype(&HEATER_UPDATE)>);
static_assert(same<void (*)(std::string_view, int), decltype(&FINITS)>);
static_assert(same<void (*)(std::string_view), decltype(&PARWRT)>);
// GM0001 reports through a non-const `bool` reference, so the generated call must pass a variable
// it can read back afterwards.
static_assert(same<void (*)(bool&), decltype(&GM0001)>);
// The fourth argument is a view of constant 32-bit integers and the fifth a writable view of
// doubles. Swapping the element types or their constness fails here.
static_assert(same<void (*)(int, int, int, plat::Vec1<const std::int32_t>, plat::Vec1<double>), decltype(&SSNCNT)>);

// Solution routines.
static_assert(same<Routine, decltype(&SOLVFM)>);
static_assert(same<Routine, decltype(&SLCRNC)>);
static_assert(same<Routine, decltype(&SLFWBK)>);
static_assert(same<Routine, decltype(&SLFRWD)>);
static_assert(same<Routine, decltype(&SLGEAR)>);
static_assert(same<Routine, decltype(&SLGRDJ)>);
static_assert(same<Routine, decltype(&SLMODE)>);
// SOLCYC takes its four numeric arguments by const reference, not by value. `is_same` tells those
// apart, so the generator's argument list must keep them.
static_assert(same<void (*)(std::string_view, const double&, const double&, const double&, const int&,
                            std::string_view, std::string_view),
                   decltype(&SOLCYC)>);
static_assert(same<Routine, decltype(&FLTNTS)>);
static_assert(same<Routine, decltype(&FLTMTS)>);
static_assert(same<Routine, decltype(&FLTNTF)>);
static_assert(same<Routine, decltype(&FGENFI)>);

// Output, interpolation, references.
static_assert(same<void (*)(std::string_view, std::string_view, int), decltype(&PRNDTB)>);
static_assert(same<void (*)(std::string_view, std::string_view, int, std::string_view), decltype(&DMPTMD)>);
// The interpolators return a `double`. The trailing `int` pairs select what is interpolated, and
// INTCY1 adds two more doubles after them.
static_assert(same<double (*)(double, int, int), decltype(&INTRP1)>);
static_assert(same<double (*)(double, int, int, double, double), decltype(&INTCY1)>);
static_assert(same<double (*)(double, double, int, int), decltype(&INTRP2)>);
// SUBMOD and SUBMDN return an owning `std::string`, not a `string_view`, so a caller may keep the
// result past the call.
static_assert(same<std::string (*)(std::string_view), decltype(&SUBMOD)>);
static_assert(same<std::string (*)(int, std::string_view), decltype(&SUBMDN)>);
// NODNUM and INTNOD map integers to an integer, taking one and two arguments respectively.
static_assert(same<int (*)(int), decltype(&NODNUM)>);
static_assert(same<int (*)(int, int), decltype(&INTNOD)>);

// Heaters.
static_assert(same<void (*)(std::string_view, std::string_view, double, double, int, std::string_view, int, int,
                            double, int, double, double, int, int, int, double, double, double),
                   decltype(&htr_define)>);
// htr_status returns six results through non-const references, in the order `double`, `int`,
// `double`, `int`, `double`, `double`. Generated calls must pass variables of exactly these types.
static_assert(
    same<void (*)(std::string_view, int, double&, int&, double&, int&, double&, double&), decltype(&htr_status)>);
static_assert(same<void (*)(std::string_view, int), decltype(&htr_reset)>);
static_assert(same<Routine, decltype(&htr_update)>);

// Property functions.
static_assert(same<Property, decltype(&XRHO)> && same<Property, decltype(&XRHOS)>);
// Each property function and its S-suffixed partner share the five-argument `Property` type.
static_assert(same<Property, decltype(&XCP)> && same<Property, decltype(&XCPS)>);
static_assert(same<Property, decltype(&XCOND)> && same<Property, decltype(&XCONDS)>);
static_assert(same<Property, decltype(&XVISC)> && same<Property, decltype(&XVISCS)>);
static_assert(same<Property, decltype(&XENTH)> && same<Property, decltype(&XENTHS)>);
static_assert(same<Property, decltype(&XJT)> && same<Property, decltype(&XJTS)>);
static_assert(same<Property, decltype(&XKT)> && same<Property, decltype(&XKTS)>);
// Here the pairs part. XPRESS and XTEMPS take `(double, int, int)`, while XPRES and XTEMP keep the
// five-argument form.
static_assert(same<Property, decltype(&XPRES)> && same<double (*)(double, int, int), decltype(&XPRESS)>);
static_assert(same<Property, decltype(&XTEMP)> && same<double (*)(double, int, int), decltype(&XTEMPS)>);
// XSIG and XSIGS share a four-argument form that differs from `Property`.
static_assert(same<double (*)(double, double, int, int), decltype(&XSIG)>);
static_assert(same<double (*)(double, double, int, int), decltype(&XSIGS)>);
// FTYPEC returns a fixed-size `plat::Text<24>` by value. FTYPEI maps a text back to an `int`.
static_assert(same<plat::Text<24> (*)(int), decltype(&FTYPEC)>);
static_assert(same<int (*)(std::string_view), decltype(&FTYPEI)>);

// The helpers of the frames.
static_assert(same<std::string_view (*)(std::string_view), decltype(&plat::trimmed)>);
// The frame helpers live in namespace `plat`, so their qualified names are asserted. `text_eq`
// compares two views and yields `bool`.
static_assert(same<bool (*)(std::string_view, std::string_view), decltype(&plat::text_eq)>);

// The blocks the program supplies.
static_assert(same<Routine, decltype(&IN0001)> && same<Routine, decltype(&EXECTN)>);
// These four blocks, like those on the lines around them, take no arguments and return nothing.
static_assert(same<Routine, decltype(&V10001)> && same<Routine, decltype(&V20001)>);
static_assert(same<Routine, decltype(&OUTPUT)> && same<Routine, decltype(&SYMREF)>);

// Converting each function pointer to `const void*` uses `reinterpret_cast`. That conversion is
// conditionally supported, so the test builds only on platforms that allow it.
TEST(ModelProgramHeader, EveryRoutineOfTheContractIsDefinedInTheLibrary) {
  // The array's size comes from its initializer, so a routine added to the contract needs only one
  // more entry here.
  const void* routines[] = {
      reinterpret_cast<const void*>(&IN0001),        reinterpret_cast<const void*>(&EXECTN),
      reinterpret_cast<const void*>(&V10001),        reinterpret_cast<const void*>(&V20001),
      reinterpret_cast<const void*>(&OUTPUT),        reinterpret_cast<const void*>(&GM0001),
      reinterpret_cast<const void*>(&SYMREF),        reinterpret_cast<const void*>(&SVMNAM),
      reinterpret_cast<const void*>(&MAINA),         reinterpret_cast<const void*>(&SUCCES),
      reinterpret_cast<const void*>(&PRMUPD),        reinterpret_cast<const void*>(&CHKTRM),
      reinterpret_cast<const void*>(&FAILUR),        reinterpret_cast<const void*>(&ACDDYU),
      reinterpret_cast<const void*>(&HEATER_UPDATE), reinterpret_cast<const void*>(&FINITS),
      reinterpret_cast<const void*>(&PARWRT),        reinterpret_cast<const void*>(&SSNCNT),
      reinterpret_cast<const void*>(&SOLVFM),        reinterpret_cast<const void*>(&SLCRNC),
      reinterpret_cast<const void*>(&SLFWBK),        reinterpret_cast<const void*>(&SLFRWD),
      reinterpret_cast<const void*>(&SLGEAR),        reinterpret_cast<const void*>(&SLGRDJ),
      reinterpret_cast<const void*>(&SLMODE),        reinterpret_cast<const void*>(&SOLCYC),
      reinterpret_cast<const void*>(&FLTNTS),        reinterpret_cast<const void*>(&FLTMTS),
      reinterpret_cast<const void*>(&FLTNTF),        reinterpret_cast<const void*>(&FGENFI),
      reinterpret_cast<const void*>(&PRNDTB),        reinterpret_cast<const void*>(&DMPTMD),
      reinterpret_cast<const void*>(&INTRP1),        reinterpret_cast<const void*>(&INTCY1),
      reinterpret_cast<const void*>(&INTRP2),        reinterpret_cast<const void*>(&SUBMOD),
      reinterpret_cast<const void*>(&SUBMDN),        reinterpret_cast<const void*>(&NODNUM),
      reinterpret_cast<const void*>(&INTNOD),        reinterpret_cast<const void*>(&htr_define),
      reinterpret_cast<const void*>(&htr_status),    reinterpret_cast<const void*>(&htr_reset),
      reinterpret_cast<const void*>(&htr_update),    reinterpret_cast<const void*>(&XRHO),
      reinterpret_cast<const void*>(&XRHOS),         reinterpret_cast<const void*>(&XCP),
      reinterpret_cast<const void*>(&XCPS),          reinterpret_cast<const void*>(&XCOND),
      reinterpret_cast<const void*>(&XCONDS),        reinterpret_cast<const void*>(&XVISC),
      reinterpret_cast<const void*>(&XVISCS),        reinterpret_cast<const void*>(&XENTH),
      reinterpret_cast<const void*>(&XENTHS),        reinterpret_cast<const void*>(&XJT),
      reinterpret_cast<const void*>(&XJTS),          reinterpret_cast<const void*>(&XKT),
      reinterpret_cast<const void*>(&XKTS),          reinterpret_cast<const void*>(&XPRES),
      reinterpret_cast<const void*>(&XPRESS),        reinterpret_cast<const void*>(&XTEMP),
      reinterpret_cast<const void*>(&XTEMPS),        reinterpret_cast<const void*>(&XSIG),
      reinterpret_cast<const void*>(&XSIGS),         reinterpret_cast<const void*>(&FTYPEC),
      reinterpret_cast<const void*>(&FTYPEI),
  };
  // The loop reads every element at run time, so no address in the array goes unused.
  for (const void* r : routines) EXPECT_NE(r, nullptr);
}

// What the statements address: the records, the arrays through the model
// directory, the control constants by name.
TEST(ModelProgramHeader, StatementsAddressRecordsArraysAndDirectoryBases) {
  // Exact counts: a header that adds or drops an entry of FLAGS or SPRSIZ fails here, not in a
  // generated statement that indexes it.
  EXPECT_EQ(FLAGS.size(), 41);
  EXPECT_EQ(SPRSIZ.size(), 5);
  // `sizeof` measures bytes. An element of SPRNOD and the OUTIME field of GLOC must each occupy
  // 18.
  EXPECT_EQ(sizeof(SPRNOD(1)), 18u);
  EXPECT_EQ(sizeof(GLOC.OUTIME), 18u);
  // The directory bases are compared by their slot numbers as exact values. Renumbering a base
  // fails here.
  EXPECT_EQ(md_thermalnodebase.slot, 3);
  EXPECT_EQ(md_realuserconstbase.slot, 8);
  EXPECT_EQ(md_fluidnodebase.slot, 16);
  // The array accessors must yield `double&` so that generated statements can assign through a
  // call such as `gar_userconstvaluesreal(1)`.
  static_assert(same<double&, decltype(gar_thermalnodeheatsourcesinternal(1))>);
  static_assert(same<double&, decltype(gar_userconstvaluesreal(1))>);
  // The extra parentheses make `decltype` give the lvalue type of the member access, `double&`,
  // rather than the member's declared type.
  static_assert(same<double&, decltype((GLOR.TIMEND))>);
  // NLOOP must be exactly a 32-bit integer reference, not merely an `int` of some width.
  static_assert(same<std::int32_t&, decltype((GLOI.NLOOP))>);
  // A status or activity letter as the guide's statements read and write
  // it: compared with a text, its character, its text.
  static_assert(same<bool, decltype(gar_radiativecondacts(1) == "A")>);
  // Element 0 of `.c` must be a writable `char&`, so a statement can set the letter in place.
  static_assert(same<char&, decltype(gar_fluidnodestatuses(1).c[0])>);
  static_assert(same<std::string_view, decltype(gar_thermalnodestatuses(1).view())>);
  // Assignment from a `const char*` must be allowed, so a statement can store a literal status
  // directly.
  static_assert(std::is_assignable_v<decltype(gar_massflowlinkstatuses(1)), const char*>);
}

}  // namespace
