// Unit tests of FormatInt: a table of edge cases, each compared with what
// printf's "%d" writes for the same value.

#include "text/decimal.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Checks FormatInt in two passes: a table of chosen values, each run as its own parameterized
// test, and a loop over the ends of each digit count in both signs. Both take the text as the
// returned size, not as a terminated string, and measure it against snprintf.
struct DecimalCase {
    int value;
    const char *expected;
};

const DecimalCase kDecimalCases[] = {
    {0, "0"},
    {1, "1"},
    {-1, "-1"},
    {9, "9"},
    {10, "10"},
    {-10, "-10"},
    {99, "99"},
    {100, "100"},
    {101, "101"},
    {-99999, "-99999"},
    {123456789, "123456789"},
    {1000000000, "1000000000"},
    {-1000000000, "-1000000000"},
    {INT_MAX, "2147483647"},
    {INT_MIN, "-2147483648"},
    {INT_MIN + 1, "-2147483647"},
};

class DecimalCases : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalCases, WritesWhatPercentDWrites) {
    char out[FormatIntMax + 1];
    // The fill makes a stray write visible: out has one byte more than FormatIntMax, so out[size]
    // exists even for the longest result and must still be '#'.
    memset(out, '#', sizeof out);
    size_t size = FormatInt(out, GetParam().value);
    EXPECT_EQ(GetParam().expected, std::string(out, size));
    EXPECT_EQ('#', out[size]) << "wrote past its characters";

    char printed[32];
    snprintf(printed, sizeof printed, "%d", GetParam().value);
    // Checks the table itself, so a mistyped expected text fails too.
    EXPECT_STREQ(printed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, DecimalCases, testing::ValuesIn(kDecimalCases),
                         [](const testing::TestParamInfo<DecimalCase> &info) {
                             return "case" + std::to_string(info.index);
                         });

// Every number of digits from 1 to 10, at both ends of each length.
TEST(FormatInt, WritesEveryLengthAtItsEnds) {
    long long power = 1;
    for (int digits = 1; digits <= 10; digits++) {
        long long ends[] = {power, power * 10 - 1};
        for (long long end : ends) {
            // With ten digits the upper end is 9999999999, which needs long long and is cut to
            // 2147483647. Negated that gives -2147483647, so INT_MIN is left to the table.
            if (end > INT_MAX) end = INT_MAX;
            for (int sign : {1, -1}) {
                int value = (int)(sign * end);
                char out[FormatIntMax];
                char printed[32];
                snprintf(printed, sizeof printed, "%d", value);
                EXPECT_EQ(printed, std::string(out, FormatInt(out, value)));
            }
        }
        power *= 10;
    }
}

}  // namespace
