#pragma once
// Every parameterised case carries a name of its own, so that its test is called the same in
// every build (a value dump names a case by the bytes it happens to hold):
//   struct TrailCase { const char* name; ... };
//   INSTANTIATE_TEST_SUITE_P(Cases, Trails, ::testing::Values(...), testing::CaseName());
// gtest refuses a name that is not letters, digits and '_', and a name given twice.

#include <gtest/gtest.h>
#include <string>

namespace tessaly::testing {

struct CaseName
{
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace tessaly::testing
