#pragma once
// Names the cases of a parameterised test by their content rather than by their
// position: the parameter as PrintTo prints it, every run of characters other
// than letters and digits turned into one underscore. The names stay the same
// when cases are added or reordered and can be pasted into `ctest -R`; two
// cases that print alike stop the program with GoogleTest's duplicate-name error.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(cases()), test::NamedByContent());
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pellowmar::test {

// "Scenes (3) -> refused" gives "Scenes_3_refused"; an empty text gives "empty".
std::string caseName(std::string_view printed);

struct NamedByContent {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        return caseName(::testing::PrintToString(info.param));
    }
};

} // namespace pellowmar::test
