#pragma once
// Rows of a parameterised table that carry a `name`: the test is named for
// its row, and a failing row prints as its name rather than as its bytes.
// gtest finds PrintTo by argument-dependent lookup in the row's namespace,
// so a file whose rows live in an anonymous namespace says
// `using tna_test::PrintTo;` there.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tna_test {

template <class Row>
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.name);
}

template <class Row>
requires requires(const Row& r) { r.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

}  // namespace tna_test
