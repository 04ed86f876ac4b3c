// main_sample.cpp -- tests that end each way a unit test can, for the checks
// of the exit status that the unit tests' main gives for each
// (tests/CMakeLists.txt): one passes, one skips, and a fixture's set-up
// fails before its test runs.

#include <gtest/gtest.h>

namespace {

// ============================ A pass and a skip ============================

TEST(Passes, Passes) {
    EXPECT_EQ(2, 1 + 1);
}

TEST(Skips, Skips) {
    GTEST_SKIP() << "a test that does not apply here";
}

// ============================ A failed set-up ==============================

class FailedSetUp : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(false) << "the fixture's set-up fails";
    }
};

TEST_F(FailedSetUp, NeverRuns) {
    EXPECT_EQ(2, 1 + 1);
}

}  // namespace
