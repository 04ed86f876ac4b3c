// Unit tests of the console's output: texts and numbers keep their order,
// nothing leaves before it is handed on, and everything written leaves
// before the reader waits for input. The fake platform records each write.

#include "console/output.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "console/input.h"
#include "fake_platform.h"
#include "same_bytes.h"

namespace {

class ConsoleOutput : public testing::Test {
  protected:
    void SetUp() override {
        ResetFakePlatform();
    }
};

TEST_F(ConsoleOutput, HoldsTextsUntilTheyAreHandedOn) {
    ConsoleWrite("menu: ", 6);
    EXPECT_EQ("", fake_platform.output);
    ConsoleFlush();
    EXPECT_EQ("menu: ", fake_platform.output);
    ConsoleFlush();
    EXPECT_EQ(1, fake_platform.writes) << "a flush with nothing held writes nothing";
}

TEST_F(ConsoleOutput, HandsEverythingOnBeforeTheReaderWaits) {
    ResetFakePlatform("1\n2\n");
    ConsoleWriteText("first prompt: ");
    int value = 0;
    EXPECT_EQ(ConsoleNumber, ConsoleReadInt(value));
    EXPECT_EQ("first prompt: ", fake_platform.output_at_read);

    // The answer was already waiting: no read, so nothing handed on.
    ConsoleWriteText("second prompt: ");
    EXPECT_EQ(ConsoleNumber, ConsoleReadInt(value));
    EXPECT_EQ(1, fake_platform.reads);
    EXPECT_EQ("first prompt: ", fake_platform.output);

    // The next read has to wait: the second prompt goes out before it.
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value));
    EXPECT_EQ(2, fake_platform.reads);
    EXPECT_EQ("first prompt: second prompt: ", fake_platform.output_at_read);
    EXPECT_EQ(2, fake_platform.writes);
}

TEST_F(ConsoleOutput, KeepsTheOrderWhenTheBufferFillsAndForLongTexts) {
    std::string expected;
    // Texts of many sizes: one a byte short of the buffer, one as long as
    // it, and one longer than a few buffers.
    const size_t sizes[] = {
        1, 155, 4000, ConsoleBufferSize - 1, 2, 3 * ConsoleBufferSize + 3, 3, ConsoleBufferSize, 7};
    char fill = 'a';
    for (size_t size : sizes) {
        std::string text(size, fill++);
        ConsoleWrite(text.data(), text.size());
        expected += text;
    }
    EXPECT_PRED_FORMAT2(SameBytes, expected, TakeOutput());
}

TEST_F(ConsoleOutput, WritesNumbersAsPercentDDoes) {
    const int values[] = {0, 7, -1, 10, -99999, INT_MAX, INT_MIN};
    std::string expected;
    for (int value : values) {
        ConsoleWriteInt(value);
        ConsoleWriteText(" ");
        char printed[16];
        snprintf(printed, sizeof printed, "%d ", value);
        expected += printed;
    }
    EXPECT_EQ(expected, TakeOutput());
}

TEST_F(ConsoleOutput, WritesANumberWholeWhenTheBufferIsNearlyFull) {
    // Every amount of room left, from more than a number needs to none.
    for (size_t room = 12; room-- > 0;) {
        std::string text(ConsoleBufferSize - room, 'x');
        ConsoleWrite(text.data(), text.size());
        ConsoleWriteInt(INT_MIN);
        EXPECT_PRED_FORMAT2(SameBytes, text + "-2147483648", TakeOutput())
            << "room for " << room << " bytes";
    }
}

}  // namespace

// ---------------------------------------------------------------- a failed write

namespace {

// Each way the buffer leaves: a flush, a text too large for the buffer, and
// a buffer that fills up. In each a failed write ends the run at once.
struct FailedWriteCase {
    const char *name;
    void (*write)(void);
};

const FailedWriteCase kFailedWrites[] = {
    {"flush", [] { ConsoleWriteText("menu"), ConsoleFlush(); }},
    {"text_larger_than_the_buffer",
     [] {
         std::string text(2 * ConsoleBufferSize, 'x');
         ConsoleWrite(text.data(), text.size());
     }},
    {"full_buffer",
     [] {
         for (size_t i = 0; i < ConsoleBufferSize; i++) ConsoleWriteInt(0);
     }},
};

class FailedWrite : public testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWrite, EndsTheRunWithStatus1) {
    EXPECT_EXIT(
        {
            ResetFakePlatform();
            fake_platform.write_error = ENOSPC;
            // The run ends in the death test's own process, whose real
            // error stream is what the test reads.
            fake_platform.errors_to_stderr = true;
            GetParam().write();
            fprintf(stderr, "went on after the failed write\n");
            exit(0);
        },
        testing::ExitedWithCode(1), "^sq_stack: write error: No space left on device\n$");
}

INSTANTIATE_TEST_SUITE_P(ConsoleFlush, FailedWrite, testing::ValuesIn(kFailedWrites),
                         [](const testing::TestParamInfo<FailedWriteCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
