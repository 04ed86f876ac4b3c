// Unit tests of the console's output buffer: texts keep their order, nothing
// reaches standard output before it is handed on, and everything written
// reaches it before the reader waits for input. Standard input is a scripted
// source here, and standard output is captured.

#include "console/console_output.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "console/console.h"
#include "console/console_platform.h"

namespace {

// The scripted input, and what standard output held at each read.
std::string pending;
std::string seen_at_read;
int read_calls = 0;

// Whatever has reached standard output since capturing began, then capture
// again from here on.
std::string TakeCaptured() {
    std::string captured = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return captured;
}

}  // namespace

void PlatformInit(void) {}

size_t PlatformRead(char *buf, size_t size) {
    read_calls++;
    fflush(stdout);
    seen_at_read += TakeCaptured();
    size_t n = pending.size() < size ? pending.size() : size;
    memcpy(buf, pending.data(), n);
    pending.erase(0, n);
    return n;
}

void ConsolePause(void) {}

namespace {

class ConsoleOutput : public testing::Test {
  protected:
    void SetUp() override {
        ConsoleFlushOutput();
        fflush(stdout);
        pending.clear();
        seen_at_read.clear();
        read_calls = 0;
        ConsoleInit();
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        ConsoleFlushOutput();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(ConsoleOutput, HoldsTextsUntilTheyAreHandedOn) {
    ConsoleWrite("menu: ", 6);
    EXPECT_EQ("", TakeCaptured());
    ConsoleFlushOutput();
    EXPECT_EQ("menu: ", TakeCaptured());
}

TEST_F(ConsoleOutput, HandsEverythingOnBeforeTheReaderWaits) {
    pending = "1\n2\n";
    ConsoleWrite("first prompt: ", 14);
    int value = 0;
    EXPECT_EQ(ConsoleNumber, ConsoleReadInt(value));
    EXPECT_EQ("first prompt: ", seen_at_read);

    // The answer was already waiting: no read, so nothing handed on.
    ConsoleWrite("second prompt: ", 15);
    EXPECT_EQ(ConsoleNumber, ConsoleReadInt(value));
    EXPECT_EQ(1, read_calls);
    EXPECT_EQ("", TakeCaptured());

    // The next read has to wait: the second prompt goes out before it.
    EXPECT_EQ(ConsoleEnd, ConsoleReadInt(value));
    EXPECT_EQ(2, read_calls);
    EXPECT_EQ("first prompt: second prompt: ", seen_at_read);
}

TEST_F(ConsoleOutput, KeepsTheOrderWhenTheBufferFillsAndForLongTexts) {
    std::string expected;
    // Texts of many sizes, one of them longer than the buffer itself.
    const size_t sizes[] = {1, 155, 4000, 65535, 2, 200000, 3, 65536, 7};
    char fill = 'a';
    for (size_t size : sizes) {
        std::string text(size, fill++);
        ConsoleWrite(text.data(), text.size());
        expected += text;
    }
    ConsoleFlushOutput();
    EXPECT_EQ(expected, TakeCaptured());
}

}  // namespace
