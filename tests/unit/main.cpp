// main.cpp -- the unit tests' own main: GoogleTest's run of every test, with
// no failure that reads as a skip. GoogleTest reports every test of a
// fixture whose SetUpTestSuite failed as skipped, and ctest takes a test
// whose output holds "[  SKIPPED ]" for skipped, whatever its exit status
// (CMake's GoogleTest module), so a failed set-up would pass the run. Here
// such a test fails, naming the set-up, and so does a skipped test where
// every test must run (SQ_STACK_REQUIRE_ALL=1, as for a missing tool).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Whether every test must run: a skip is then a failure.
bool EveryTestMustRun() {
    const char *value = getenv("SQ_STACK_REQUIRE_ALL");
    return value != nullptr && strcmp(value, "1") == 0;
}

// Turns a skip that hides a failure into a failure of the test, before
// GoogleTest's own printer reports the test's end (the listeners hear of
// an end in the reverse order of their start).
class NoSkipHidesAFailure : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &test) override {
        if (!test.result()->Skipped()) return;
        const testing::TestSuite *suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (suite != nullptr && suite->ad_hoc_test_result().Failed())
            ADD_FAILURE() << "not run: its fixture's SetUpTestSuite failed (above)";
        else if (EveryTestMustRun())
            ADD_FAILURE() << "skipped, where every test must run (SQ_STACK_REQUIRE_ALL=1)";
    }
};

}  // namespace

// Run the tests that the command line selects; returns 0 when none failed,
// else 1.
int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new NoSkipHidesAFailure);
    return RUN_ALL_TESTS();
}
