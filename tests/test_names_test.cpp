// Every parameterised test of this binary prints its parameter by a name:
// CTest names the tests with what GoogleTest prints, so a parameter printed
// as its raw bytes gives names that differ from build to build.

#include <gtest/gtest.h>

#include <string>

TEST(TestNames, EveryParameterPrintsAsAShortName) {
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    int parameterised = 0;
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.value_param()) continue;
            ++parameterised;
            const std::string printed = test.value_param();
            const std::string name = std::string(suite.name()) + "." + test.name();
            EXPECT_EQ(printed.find("-byte object <"), std::string::npos) << name << ": " << printed;
            EXPECT_LE(printed.size(), 60u) << name << ": " << printed;
        }
    }
    EXPECT_GT(parameterised, 0);
}
