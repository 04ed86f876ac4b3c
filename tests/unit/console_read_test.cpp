// Unit tests of the number reader, fed by a scripted input source that hands
// out its bytes in blocks of a chosen size, as a pipe or a terminal would.

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_platform.h"

namespace {

// The scripted input: what is left to hand out and the block size.
std::string pending;
size_t block_size = 1;
int read_calls = 0;

}  // namespace

void PlatformInit(void) {}

size_t PlatformRead(char *buf, size_t size) {
    read_calls++;
    size_t n = pending.size();
    if (n > size) n = size;
    if (n > block_size) n = block_size;
    memcpy(buf, pending.data(), n);
    pending.erase(0, n);
    return n;
}

void ConsolePause(void) {}

namespace {

// One read's outcome, written as the menu would see it: "7" for a number,
// "?" for a word that is not one, "end" for the end of input.
std::string Describe(ConsoleRead got, int value) {
    if (got == ConsoleNumber) return std::to_string(value);
    return got == ConsoleNotNumber ? "?" : "end";
}

// Every read's outcome for 'text', up to and including the first "end".
std::vector<std::string> ReadAll(const std::string &text, size_t block) {
    pending = text;
    block_size = block;
    read_calls = 0;
    ConsoleInit();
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
    std::string input;
    std::vector<std::string> expected;
};

const ReadCase kReadCases[] = {
    // numbers and the white space between them
    {"", {"end"}},
    {" \t\r\n\v\f", {"end"}},
    {"42", {"42", "end"}},
    {"1 42\n", {"1", "42", "end"}},
    {"\t 7\r\n\v\f-8\n", {"7", "-8", "end"}},
    {"007 -0 +5", {"7", "0", "5", "end"}},
    {"2147483647 -2147483648", {"2147483647", "-2147483648", "end"}},
    {"00000000000000000000002147483647", {"2147483647", "end"}},
    // words that are not numbers drop the rest of their line
    {"abc\n3\n", {"?", "3", "end"}},
    {"1x 5\n6", {"?", "6", "end"}},
    {"3.5\n1", {"?", "1", "end"}},
    {"0x10\n1", {"?", "1", "end"}},
    {"+\n-\n+-1\n-+1\n2", {"?", "?", "?", "?", "2", "end"}},
    {"2147483648\n1", {"?", "1", "end"}},
    {"-2147483649\n1", {"?", "1", "end"}},
    {"99999999999\n1", {"?", "1", "end"}},
    {"4294967296\n1", {"?", "1", "end"}},
    {"4 abc def\n5", {"4", "?", "5", "end"}},
    {"abc", {"?", "end"}},
    {"abc def", {"?", "end"}},
    {"\xa3\xba 1\n2", {"?", "2", "end"}},
    {"abc\r\n9", {"?", "9", "end"}},
};

class ReadCases : public testing::TestWithParam<std::tuple<ReadCase, size_t>> {};

TEST_P(ReadCases, ReadsTheSameWhateverTheBlockSize) {
    const ReadCase &c = std::get<0>(GetParam());
    EXPECT_EQ(c.expected, ReadAll(c.input, std::get<1>(GetParam()))) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadCases,
                         testing::Combine(testing::ValuesIn(kReadCases),
                                          testing::Values(size_t{1}, size_t{3}, size_t{1} << 20)),
                         [](const testing::TestParamInfo<ReadCases::ParamType> &info) {
                             return "case" + std::to_string(info.index / 3) + "_block" +
                                    std::to_string(std::get<1>(info.param));
                         });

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
    int calls = read_calls;
    int value = 0;
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value));
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value));
    EXPECT_EQ(calls, read_calls);
}

TEST(ConsoleReadInt, AsksForMoreInputOnlyWhenTheBufferIsUsedUp) {
    ReadAll("1 2 3 4 5 6 7 8 9 10\n", 1 << 20);
    EXPECT_EQ(2, read_calls);  // one block, then the end
}

}  // namespace
