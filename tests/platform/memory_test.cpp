// The storage of the owning arrays: large arrays mapped from a huge-page
// boundary with their whole huge pages advised, small ones from the heap;
// both zeroed (the large ones without writing them), writable to the last
// element and given back when deallocated or reallocated.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/array.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace {

bool on_large_page(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % plat::kLargePageBytes == 0; }

TEST(ArrayStorage, LargeArraysStartOnAHugePageAndSmallOnesDoNot) {
  struct Case {
    const char* what;
    std::int64_t n;  // ints
    bool mapped;
  };
  const std::int64_t page_ints = static_cast<std::int64_t>(plat::kLargePageBytes / sizeof(int));
  const Case cases[] = {
      {"one int", 1, false},
      {"one int short of a huge page", page_ints - 1, false},
      {"exactly a huge page", page_ints, true},
      {"a huge page and one int", page_ints + 1, true},
      {"five and a half huge pages", 11 * page_ints / 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::ArrayAllocator<int>::mapped(static_cast<std::size_t>(c.n)), c.mapped && plat::kMapLargeArrays);
    plat::Array1<int> a;
    a.allocate(c.n);
    ASSERT_EQ(a.size(), c.n);
    if (c.mapped && plat::kMapLargeArrays) {
      EXPECT_TRUE(on_large_page(a.data()));
    }
    std::int64_t nonzero = 0;
    for (std::int64_t i = 1; i <= c.n; ++i) nonzero += a(i) != 0;
    EXPECT_EQ(nonzero, 0);
    a(1) = 7;
    a(c.n) = 9;
    EXPECT_EQ(a(1) + a(c.n), c.n == 1 ? 18 : 16);
    a.deallocate();
    EXPECT_EQ(a.size(), 0);
  }
}

// Reallocating keeps nothing of the old contents, whichever storage each
// size takes; a 2-D array of texts holds its value throughout.
TEST(ArrayStorage, ReallocationStartsAfresh) {
  const std::int64_t rows = 3, cols = static_cast<std::int64_t>(plat::kLargePageBytes / sizeof(double));
  auto zeros = [](plat::Array2<double>& m) {
    std::int64_t nonzero = 0;
    for (double v : plat::Vec1<double>(m.flat())) nonzero += v != 0.0;
    return nonzero == 0;
  };
  plat::Array2<double> m;
  m.allocate(rows, cols);
  m(rows, cols) = 1.5;
  m(1, 1) = 2.5;
  m.deallocate();
  m.allocate(rows + 1, cols);
  EXPECT_TRUE(zeros(m));
  m(2, 2) = 1.0;
  m.deallocate();
  m.allocate(2, 2);
  EXPECT_TRUE(zeros(m));

  plat::Array2<plat::Text<24>> t;
  const std::int64_t n = static_cast<std::int64_t>(plat::kLargePageBytes / sizeof(plat::Text<24>)) + 1;
  t.allocate(1, n, plat::Text<24>("A"));
  EXPECT_EQ(t(1, 1).view(), t(1, n).view());
  EXPECT_EQ(t(1, n).view().substr(0, 2), "A ");
}

// The flags of the mapping that holds the address ("hg": advised for huge
// pages), from the process's map of its memory.
std::string mapping_flags(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8);
  }
  return "";
}

bool advised_for_huge_pages(const void* p) {
  std::istringstream flags(mapping_flags(p));
  for (std::string f; flags >> f;)
    if (f == "hg") return true;
  return false;
}

// A large array that starts as zeros is not written: its pages cost memory
// only where it is used. Its whole huge pages keep their advice; the part
// past the last whole one is not advised, so that using the end of the
// array makes no whole huge page resident.
TEST(ArrayStorage, LargeZeroArraysCostMemoryOnlyWhereTheyAreUsed) {
  if (!plat::kMapLargeArrays) GTEST_SKIP() << "the address sanitizer build takes every array from the heap";
  const std::size_t before = tna_test::resident_bytes();
  plat::Array1<double> big;
  big.allocate(100'000'000);  // 800 MB
  plat::Array2<int> table;
  table.allocate(10'000, 10'000);  // 400 MB
  EXPECT_LT(tna_test::resident_bytes(), before + (std::size_t{32} << 20));
  big(1) = 1.0;
  big(big.size()) = 2.0;
  table(10'000, 10'000) = 3;
  EXPECT_LT(tna_test::resident_bytes(), before + (std::size_t{32} << 20));
  EXPECT_EQ(big(2), 0.0);
  EXPECT_EQ(table(1, 1), 0);

  // Not zero: every element holds its value.
  plat::Array1<double> ones;
  ones.allocate(static_cast<std::int64_t>(plat::kLargePageBytes / sizeof(double)) + 1, 1.5);
  double sum = 0.0;
  for (const double v : ones) sum += v;
  EXPECT_EQ(sum, 1.5 * static_cast<double>(ones.size()));

  struct Case {
    const char* what;
    std::size_t bytes;
  };
  const std::size_t page = plat::kLargePageBytes;
  const Case cases[] = {{"one huge page and a bit", page + 8}, {"three and a half", 3 * page + page / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::Array1<char> a;
    a.allocate(static_cast<std::int64_t>(c.bytes));
    ASSERT_TRUE(on_large_page(a.data()));
    EXPECT_TRUE(advised_for_huge_pages(a.data()));
    EXPECT_TRUE(advised_for_huge_pages(a.data() + (c.bytes / page) * page - 1));
    EXPECT_FALSE(advised_for_huge_pages(a.data() + c.bytes - 1));
    const std::size_t used = tna_test::resident_bytes();
    a(a.size()) = 'z';
    EXPECT_LT(tna_test::resident_bytes(), used + page / 2);
  }
}

// A request the system cannot map ends as the heap's would: bad_alloc (the
// global arrays turn it into their memory-limit message); one beyond what a
// vector may hold, length_error.
TEST(ArrayStorage, ImpossibleRequestsFailAsTheHeapsWould) {
  if (!plat::kMapLargeArrays) GTEST_SKIP() << "the address sanitizer build takes every array from the heap";
  EXPECT_EQ(plat::map_large_pages(static_cast<std::size_t>(-1)), nullptr);
  plat::ArrayAllocator<char> chars;
  EXPECT_THROW(static_cast<void>(chars.allocate(std::size_t{1} << 62)), std::bad_alloc);
  plat::Array1<int> a;
  EXPECT_THROW(a.allocate(INT64_MAX), std::length_error);
}

}  // namespace
