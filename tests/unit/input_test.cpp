// Unit tests of the number reader, fed by the fake platform, which hands out
// standard input in blocks of a chosen size, as a pipe or a terminal would.

#include "console/input.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fake_platform.h"

namespace {

// One read's outcome, written as the menu would see it: "7" for a number,
// "?" for a word that is not one, "end" for the end of input.
std::string Describe(ConsoleRead got, int value) {
    if (got == ConsoleNumber) return std::to_string(value);
    return got == ConsoleNotNumber ? "?" : "end";
}

// Every read's outcome for 'text', up to and including the first "end".
std::vector<std::string> ReadAll(const std::string &text, size_t block) {
    ResetFakePlatform(text, block);
    std::vector<std::string> results;
    for (;;) {
        int value = 12345;
        ConsoleRead got = ConsoleReadInt(value);
        if (got != ConsoleNumber) {
            EXPECT_EQ(12345, value) << "value changed without a number";
        }
        results.push_back(Describe(got, value));
        if (got == ConsoleEnd || results.size() > 100) return results;
    }
}

struct ReadCase {
    const char *name;
    std::string input;
    std::vector<std::string> expected;
};

// Inputs made of numbers and the white space between them.
const ReadCase kNumberCases[] = {
    {"empty_input", "", {"end"}},
    {"white_space_only", " \t\r\n\v\f", {"end"}},
    {"one_number", "42", {"42", "end"}},
    {"two_on_a_line", "1 42\n", {"1", "42", "end"}},
    {"every_white_space", "\t 7\r\n\v\f-8\n", {"7", "-8", "end"}},
    {"signs_and_zeros", "007 -0 +5", {"7", "0", "5", "end"}},
    {"int32_limits", "2147483647 -2147483648", {"2147483647", "-2147483648", "end"}},
    {"many_leading_zeros", "00000000000000000000002147483647", {"2147483647", "end"}},
};

// Words that are not 32-bit numbers: each drops the rest of its line.
const ReadCase kWordCases[] = {
    {"letters", "abc\n3\n", {"?", "3", "end"}},
    {"digit_then_letter", "1x 5\n6", {"?", "6", "end"}},
    {"decimal_point", "3.5\n1", {"?", "1", "end"}},
    {"hex", "0x10\n1", {"?", "1", "end"}},
    {"signs_alone", "+\n-\n+-1\n-+1\n2", {"?", "?", "?", "?", "2", "end"}},
    {"int32_max_plus_1", "2147483648\n1", {"?", "1", "end"}},
    {"int32_min_minus_1", "-2147483649\n1", {"?", "1", "end"}},
    {"eleven_digits", "99999999999\n1", {"?", "1", "end"}},
    {"two_to_the_32", "4294967296\n1", {"?", "1", "end"}},
    {"after_a_number", "4 abc def\n5", {"4", "?", "5", "end"}},
    {"at_end_of_input", "abc", {"?", "end"}},
    {"two_at_end_of_input", "abc def", {"?", "end"}},
    {"gbk_colon", "\xa3\xba 1\n2", {"?", "2", "end"}},
    {"crlf_line_end", "abc\r\n9", {"?", "9", "end"}},
};

// A case of either table, named after its table: "reads_one_number",
// "rejects_letters".
struct TableCase {
    std::string name;
    const ReadCase *read;
};

// GoogleTest shows a case by its name.
void PrintTo(const TableCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<TableCase> BothTables() {
    std::vector<TableCase> cases;
    for (const ReadCase &c : kNumberCases) cases.push_back({std::string("reads_") + c.name, &c});
    for (const ReadCase &c : kWordCases) cases.push_back({std::string("rejects_") + c.name, &c});
    return cases;
}

using BlockCase = std::tuple<TableCase, size_t>;

// "rejects_letters_block3": the case's name and the block size ("1M" for 1 MiB).
std::string BlockCaseName(const testing::TestParamInfo<BlockCase> &info) {
    size_t block = std::get<1>(info.param);
    std::string size =
        block >= (1 << 20) ? std::to_string(block >> 20) + "M" : std::to_string(block);
    return std::get<0>(info.param).name + "_block" + size;
}

const auto kBlockSizes = testing::Values(size_t{1}, size_t{3}, size_t{1} << 20);

class ReadCases : public testing::TestWithParam<BlockCase> {};

TEST_P(ReadCases, AtEveryBlockSize) {
    const ReadCase &c = *std::get<0>(GetParam()).read;
    EXPECT_EQ(c.expected, ReadAll(c.input, std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(ConsoleReadInt, ReadCases,
                         testing::Combine(testing::ValuesIn(BothTables()), kBlockSizes),
                         BlockCaseName);

// ---------------------------------------------------------------- ConsoleReadInt

TEST(ConsoleReadInt, TreatsANulByteAsPartOfAWord) {
    EXPECT_EQ((std::vector<std::string>{"?", "3", "end"}),
              ReadAll(std::string("1\0002 x\n3", 7), 1));
}

TEST(ConsoleReadInt, DropsAVeryLongWordWithoutHoldingIt) {
    std::string word(3 << 20, '7');
    EXPECT_EQ((std::vector<std::string>{"?", "8", "end"}), ReadAll(word + "\n8", 1 << 20));
}

TEST(ConsoleReadInt, StaysAtTheEndOnceInputHasEnded) {
    ReadAll("5", 1);
    int calls = fake_platform.reads;
    int value = 0;
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value));
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value));
    EXPECT_EQ(calls, fake_platform.reads);
}

TEST(ConsoleReadInt, AsksForMoreInputOnlyWhenTheBufferIsUsedUp) {
    ReadAll("1 2 3 4 5 6 7 8 9 10\n", 1 << 20);
    EXPECT_EQ(2, fake_platform.reads);  // one block, then the end
}

}  // namespace

// ---------------------------------------------------------------- ConsoleExitStatus

namespace {

TEST(ConsoleExitStatus, IsZeroAtTheEndOfInput) {
    ReadAll("1 2", 1);
    EXPECT_EQ(0, ConsoleExitStatus());
    EXPECT_EQ("", fake_platform.errors);
}

TEST(ConsoleExitStatus, ReportsAFailedReadThatEndedTheInput) {
    ResetFakePlatform("1 2", 1);
    fake_platform.read_error = EISDIR;
    std::vector<std::string> results;
    int value = 0;
    ConsoleRead got;
    while ((got = ConsoleReadInt(value)) == ConsoleNumber) results.push_back(std::to_string(value));
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), results);
    int reads = fake_platform.reads;
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value)) << "the input stays ended";
    EXPECT_EQ(reads, fake_platform.reads) << "no read after the failed one";

    EXPECT_EQ("", fake_platform.errors) << "reported when the run ends, not before";
    EXPECT_EQ(1, ConsoleExitStatus());
    EXPECT_EQ("sq_stack: read error: Is a directory\n", fake_platform.errors);
}

}  // namespace
