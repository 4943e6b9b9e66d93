#pragma once
// Parameterised cases carry their own name, so CTest lists the same readable
// names on every run and a failure says which case failed.
//
// A new table of cases:
//
//   struct ScaleCase : testsupport::NamedCase {   // `name` comes first
//     int width;
//     int percent;
//   };
//   INSTANTIATE_TEST_SUITE_P(Widths, ScaleTest,
//                            ::testing::Values(ScaleCase{"Width2560", 2560, 100},
//                                              ScaleCase{"Width2561", 2561, 150}),
//                            testsupport::CaseName());
//
// A name holds only letters, digits and '_' (GoogleTest refuses anything else)
// and is unique within its table. Deriving from NamedCase also gives the case a
// PrintTo, so GoogleTest prints the name instead of the case's bytes.

#include <concepts>
#include <ostream>
#include <string>
#include <tuple>

namespace testsupport {

struct NamedCase {
  const char* name;
};

template <typename Case>
requires std::derived_from<Case, NamedCase>
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The name generator for INSTANTIATE_TEST_SUITE_P: the case's own name.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

// The name generator for a ::testing::Combine of two tables of named cases:
// "<first>_<second>".
struct PairedCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  }
};

}  // namespace testsupport
