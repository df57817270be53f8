/*
 * Tests the global model arrays: how they are sized from the FLAGS words, how they are indexed,
 * and how the model directory slots map onto them. It also checks that a second allocation, a
 * second free and a byte-size overflow each end the run. Further cases cover the texts of the
 * work-space shortage messages and reservations from the dynamic core. The fixture loads a 41-word
 * example into FLAGS and makes process exits throw ProcessExit, so expect_end can return the exit
 * status along with the captured error output. gar_CoreGuard moves the real and integer tops held
 * in FLAGS, and in the cases shown they are back at their entry values once the guard leaves
 * scope.
 */
#include "modeldata/global_arrays.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/memory.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/state_test.h"
#include "support/test_env.h"
#include "tools/fuzz/load_harness.h"

namespace {

// FLAGS of a model with 130 thermal nodes, 156 GL and 1401 GR conductors, one
// real user constant, no submodel and a dynamic core of 1003377 words.
const int kExampleFlags[41] = {130, 156, 0,  1401, 0, 1, 0,  0, 0, 0,    2,    0, 49,  25,
                               16,  1,   92, 0,    0, 0, 0,  0, 0, 7030, 2,    1, 133, 1003377,
                               1,   0,   0,  0,    0, 0, 22, 1, 0, 0,    2802, 0, 0};

// The allocation the run driver makes from the stored sizes.
void allocate_from_flags() { load_harness::allocate(); }

class GlobalArrays : public tna_test::StateTest {
 protected:
  void SetUp() override {
    FLAGS = FlagsRecord{};
    // FLAGS is indexed from one, so word w takes kExampleFlags[w - 1].
    for (int w = 1; w <= 41; ++w) FLAGS(w) = kExampleFlags[w - 1];
    SPRSIZ = SprsizRecord{};
    SPRSIZ(1) = 1;
    SPRSIZ(2) = 3;
    // A fatal exit now throws instead of ending the test binary; TearDown switches this off again
    // so later suites are unaffected.
    plat::set_exit_throws(true);
  }
  void TearDown() override { plat::set_exit_throws(false); }
};

// Runs f, which must end the process; returns the exit status and the error output.
template <class F>
std::pair<int, std::string> expect_end(F&& f) {
  ::testing::internal::CaptureStderr();
  // The value stays -1 when f returns normally, so any test that expects status 1 fails in that
  // case.
  int status = -1;
  try {
    f();
  } catch (const plat::ProcessExit& e) {
    status = e.status;
  }
  return {status, ::testing::internal::GetCapturedStderr()};
}

TEST_F(GlobalArrays, ExampleModelGetsTheExtentsItsSizesImply) {
  allocate_from_flags();
  EXPECT_EQ(gar_modeldirectory.rows(), 18);
  EXPECT_EQ(gar_modeldirectory.cols(), 2);
  // The extents below trace to the example FLAGS: 4 x (156 + 1401) = 6228, 7030 is word 24, 92 is
  // word 17, 22 is word 35 and 1003377 is word 28.
  EXPECT_EQ(gar_pcsthermal.size(), 4 * (156 + 1401));
  EXPECT_EQ(gar_pcsthermalold.size(), 7030);
  EXPECT_EQ(gar_pcsptrsthermalold.size(), 130);
  EXPECT_EQ(gar_pcsptrsthermal.rows(), 6);
  EXPECT_EQ(gar_pcsptrsthermal.cols(), 130);
  EXPECT_EQ(gar_pcsfluid.size(), 22);
  EXPECT_EQ(gar_pcsptrsfluid.size(), 0);
  EXPECT_EQ(gar_dynamiccorereal.size(), 1003377);
  EXPECT_EQ(gar_dynamiccoreint.size(), 1003377);
  EXPECT_EQ(gar_controlconstnames.size(), 92);
  EXPECT_EQ(gar_userconstnames.size(), 1);
  EXPECT_EQ(gar_userconstvaluesreal.size(), 1);
  EXPECT_EQ(gar_userconstvaluesint.size(), 0);
  EXPECT_EQ(gar_thermalnodetemps.size(), 130);
  EXPECT_EQ(gar_thermalnodelabels.size(), 130);
  EXPECT_EQ(gar_linearconds.size(), 156);
  EXPECT_EQ(gar_linearcondnodepairs.size(), 2 * 156);
  EXPECT_EQ(gar_radiativecondnodepairs.size(), 2 * 1401);
  EXPECT_EQ(gar_fluidiccondnodepairs.size(), 0);
  EXPECT_EQ(gar_modelnames.size(), 1);
  EXPECT_EQ(gar_thermalnodeuserentityvalsreal.rows(), 130);
  EXPECT_EQ(gar_thermalnodeuserentityvalsreal.cols(), 0);
  EXPECT_EQ(gar_massflowlinkphasesepflags.rows(), 2);
  EXPECT_EQ(LOCI.rows(), 2);
  EXPECT_EQ(LOCI.cols(), 1);
  EXPECT_EQ(LOCR.size(), 0);
  // Arrays of a kind the model lacks are allocated with no elements.
  EXPECT_TRUE(gar_allocated(&gar_fluidnodetemps));
  EXPECT_EQ(gar_fluidnodetemps.size(), 0);
  EXPECT_TRUE(gar_allocated(&gar_massflowlinkphasesepvapquals));
  // Generated statements index the arrays one-based.
  gar_thermalnodetemps(130) = 20.5;
  // Index 130 is the last element, stored at zero-based position 129.
  EXPECT_EQ(gar_thermalnodetemps.data()[129], 20.5);
}

// The dynamic core of a large DYSTOR costs memory only where the routines
// that borrow it write: allocation writes none of its 10^8 words of each
// kind (1.2 GB).
TEST_F(GlobalArrays, DynamicCoreCostsMemoryOnlyWhereItIsUsed) {
  // Without mapped large arrays, every array comes from the heap and the resident-size bound below
  // would not hold.
  if (!plat::kMapLargeArrays) GTEST_SKIP() << "the address sanitizer build takes every array from the heap";
  FLAGS(fw_dystor) = 100'000'000;
  const std::size_t before = tna_test::resident_bytes();
  allocate_from_flags();
  // 32 MiB of slack covers the small arrays; the two dynamic cores would need 10^8 x (8 + 4) bytes
  // if allocation touched them.
  EXPECT_LT(tna_test::resident_bytes(), before + (std::size_t{32} << 20));
  ASSERT_EQ(gar_dynamiccorereal.size(), 100'000'000);
  ASSERT_EQ(gar_dynamiccoreint.size(), 100'000'000);
  EXPECT_EQ(gar_dynamiccorereal(100'000'000), 0.0);
  EXPECT_EQ(gar_dynamiccoreint(50'000'000), 0);
  // Writing one word at each end touches only the pages that hold those words, so the resident
  // size stays under the same bound.
  gar_dynamiccorereal(1) = 1.0;
  gar_dynamiccoreint(100'000'000) = 1;
  EXPECT_LT(tna_test::resident_bytes(), before + (std::size_t{32} << 20));
}

TEST_F(GlobalArrays, ModelDirectorySlotsNameTheRowsOfTheDirectory) {
  allocate_from_flags();
  md_thermalnodebase(2) = 130;
  // md_thermalnodebase names directory row 3, and its argument selects the column, so element (3,
  // 2) is the one written.
  EXPECT_EQ(gar_modeldirectory(3, 2), 130);
  gar_modeldirectory(md_subtreesize, 1) = 1;
  EXPECT_EQ(md_subtreesize(1), 1);
  // The alias base is row 18, the last of the 18 directory rows.
  EXPECT_EQ(int(md_nodealiasbase), 18);
}

TEST_F(GlobalArrays, SecondAllocationEndsTheRunNamingTheFirstArray) {
  allocate_from_flags();
  // A second allocation is rejected at the first array it checks, which the message names.
  const auto [status, err] = expect_end(allocate_from_flags);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("Attempting to allocate already allocated variable 'gar_thermalnodenums'"), std::string::npos)
      << err;
}

TEST_F(GlobalArrays, ByteSizeOverflowEndsTheRun) {
  // Directory rows by models: (INT_MAX) x (INT_MAX) integers overflow 64 bits.
  const auto [status, err] = expect_end([&] { gar_allocate({.mdrows = INT_MAX, .nm = INT_MAX - 1}); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("Integer overflow when calculating the amount of memory to allocate"), std::string::npos)
      << err;
}

TEST_F(GlobalArrays, NodePairArraysAreFreedOnceAndASecondFreeEndsTheRun) {
  allocate_from_flags();
  // All three node-pair arrays are freed. After a free, size() reads zero, while the view-factor
  // pairs stay allocated.
  gar_deallocate(gar_linearcondnodepairs);
  gar_deallocate(gar_radiativecondnodepairs);
  gar_deallocate(gar_fluidiccondnodepairs);
  EXPECT_FALSE(gar_allocated(&gar_linearcondnodepairs));
  EXPECT_EQ(gar_linearcondnodepairs.size(), 0);
  EXPECT_TRUE(gar_allocated(&gar_vfaccondnodepairs));
  const auto [status, err] = expect_end([] { gar_deallocate(gar_radiativecondnodepairs); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("Attempt to DEALLOCATE unallocated 'gar_radiativecondnodepairs'"), std::string::npos) << err;
}

TEST_F(GlobalArrays, ShortageTextsCarryTheCountInNineColumns) {
  // The count is right-justified in nine columns: 1 gets eight leading spaces, and 123456 gets
  // three.
  EXPECT_EQ(gar_worktext("SOLCYC", 1),
            "SOLCYC: Insufficient work space@An extra         1 words needed, increase DYSTOR on $EXECUTION "
            "record, see User Manual description of $EXECUTION block");
  // Passing gar_dystor_line changes the punctuation and says "line" where the default text says
  // "record".
  EXPECT_EQ(gar_worktext("SLCRNC", 123456, gar_dystor_line),
            "SLCRNC: Insufficient work space@An extra    123456 words needed; increase DYSTOR on $EXECUTION "
            "line. See User Manual description of $EXECUTION block");
  EXPECT_EQ(gar_paramcoretext(42),
            "Insufficient dynamic core@Increase DYSTOR - another        42locations required");
  EXPECT_EQ(gar_eventcoretext("SLFRWD"),
            "SLFRWD: Insufficient dynamic core@Increase DYSTOR setting on $EXECUTION statement");
  EXPECT_EQ(gar_count9(999999999), "999999999");
  // A ten-digit count does not fit in nine columns and prints as nine stars.
  EXPECT_EQ(gar_count9(1000000000), "*********");
}

TEST_F(GlobalArrays, IntegerReservationMayReachDystorRealReservationKeepsOneWord) {
  FLAGS(fw_dystor) = 100;
  FLAGS(fw_nextdynamiccorereal) = FLAGS(fw_nextdynamiccoreint) = 1;
  // From top 1, 100 integer words end exactly at word 100 = DYSTOR and fit, but 101 words do not.
  EXPECT_TRUE(gar_intfits(100));
  EXPECT_FALSE(gar_intfits(101));
  // Real reservations stop one word lower: 99 words fit and 100 do not.
  EXPECT_TRUE(gar_realfits(99));
  EXPECT_FALSE(gar_realfits(100));
  // Real new top exactly at DYSTOR: short by one word.
  EXPECT_EQ(gar_shortfall(1, 100), 1);
  EXPECT_EQ(gar_shortfall(103, 50), 3);
  {
    gar_CoreGuard g;
    // No real words are taken, so only the integer top moves: from 1, by 99, to 100.
    ASSERT_TRUE(g.reserve("TEST", 1, 0, 99));  // integer top reaches 100
    EXPECT_EQ(g.int_first(), 1);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 100);
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 1);
  }
  // The guard's scope has ended, so the integer top is back at 1.
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 1);
}

// A work-space layout: blocks carved one after another from the first word,
// each a view of its own words, zero-length blocks taking none.
TEST_F(GlobalArrays, CarverLaysBlocksOutOneAfterAnother) {
  gar_dynamiccorereal.allocate(10);
  // Carving starts at word 3: a takes words 3 and 4, none takes nothing, b takes words 5 to 8, and
  // the next free word is 9.
  gar_Carver<double> carve(gar_dynamiccorereal, 3);
  const plat::Vec1<double> a = carve.take(2), none = carve.take(0), b = carve.take(4);
  EXPECT_EQ(a.data(), &gar_dynamiccorereal(3));
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(none.size(), 0);
  EXPECT_EQ(b.data(), &gar_dynamiccorereal(5));
  EXPECT_EQ(b.size(), 4);
  EXPECT_EQ(carve.next(), 9);
  b(4) = 7.0;
  // b(4) is the fourth word of b, which is core word 8.
  EXPECT_EQ(gar_dynamiccorereal(8), 7.0);
}

TEST_F(GlobalArrays, RealReservationOneWordShortIsFatalAndLeavesTheTops) {
  allocate_from_flags();
  FLAGS(fw_dystor) = 100;
  tna_test::ScratchDir dir("gar");
  // Unit 6 goes to a scratch listing, so the fatal shortage text can be read back after the run
  // ends.
  ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "REPLACE"), 0);
  int status = -1;
  {
    gar_CoreGuard outer;
    // The outer guard takes 10 real words and raises the real top from 1 to 11.
    outer.take_real(10);
    try {
      gar_CoreGuard g;
      g.reserve("SLCRNC", 3, 89, 5, gar_dystor_line);  // real top 11 + 89 = 100 = DYSTOR
      ADD_FAILURE() << "the shortage must be fatal";
    } catch (const plat::ProcessExit& e) {
      status = e.status;
    }
    // The failed reservation moved neither top, and the outer guard still holds its 10 words.
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 11);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 1);
  }
  plat::io::close_unit(6);
  EXPECT_EQ(status, 1);
  const std::string listing = dir.read("listing.txt");
  EXPECT_NE(listing.find("Insufficient work space"), std::string::npos) << listing;
  EXPECT_NE(listing.find("An extra " + gar_count9(1) + " words needed;"), std::string::npos) << listing;
  // When the outer guard leaves scope, the real top returns to 1.
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 1);
}

// A borrowing routine with several return paths.
int borrow(int depth, bool early) {
  gar_CoreGuard g;
  // Each call reserves 5 real and 3 integer words, and returns from one of three places.
  if (!g.reserve("NEST", 1, 5, 3)) return -1;
  if (early) return g.real_first();
  // Recursion nests the guards; borrow(3, false) reaches its early return at depth 1, since that
  // call gets early == true.
  if (depth > 0) borrow(depth - 1, depth == 2);
  return g.int_first();
}

TEST_F(GlobalArrays, TopsAreBackAtTheirEntryValuesOnEveryReturnPath) {
  allocate_from_flags();
  FLAGS(fw_nextdynamiccorereal) = 7;
  FLAGS(fw_nextdynamiccoreint) = 9;
  EXPECT_EQ(borrow(0, true), 7);
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 7);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 9);
  EXPECT_EQ(borrow(3, false), 9);
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 7);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 9);
  {
    gar_CoreGuard a;
    // From tops 7 and 9, a takes reals 7 to 16 and integers 9 to 12. That leaves b starting at 17
    // and 13, and the real top ends at 19.
    ASSERT_TRUE(a.reserve("A", 1, 10, 4));
    gar_CoreGuard b;
    ASSERT_TRUE(b.reserve("B", 1, 2, 2));
    EXPECT_EQ(b.real_first(), 17);  // nested reservations follow the outer one
    EXPECT_EQ(b.int_first(), 13);
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 19);
  }
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 7);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 9);
}

}  // namespace
