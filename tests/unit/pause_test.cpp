// Unit tests of the pause at the end of the run, on the fake platform: what
// it writes, when it leaves, and whether it waits for a key.

#include "console/pause.h"

#include <gtest/gtest.h>

#include <string>

#include "console/input.h"
#include "console/output.h"
#include "fake_platform.h"

namespace {

const std::string kPause(ConsolePauseText);

// ---------------------------------------------------------------- ConsolePause

TEST(ConsolePause, WithoutAConsoleLeavesInOneWriteAndDoesNotWait) {
    ResetFakePlatform();
    ConsoleWriteText("last report\n");
    ConsolePause();
    EXPECT_EQ("last report\n" + kPause + "\n", fake_platform.output);
    EXPECT_EQ(1, fake_platform.writes);
    EXPECT_EQ(0, fake_platform.key_waits);
}

TEST(ConsolePause, AtAConsoleShowsEverythingThenWaitsForOneKey) {
    ResetFakePlatform();
    fake_platform.at_console = true;
    ConsoleWriteText("last report\n");
    ConsolePause();
    EXPECT_EQ(0, ConsoleReportReadFailure());
    EXPECT_EQ(1, fake_platform.key_waits);
    EXPECT_EQ("last report\n" + kPause, fake_platform.output_at_wait);
    EXPECT_EQ("last report\n" + kPause + "\n", fake_platform.output)
        << "the line ends after the key";
    EXPECT_EQ(kPause, fake_platform.line_again) << "the line shown again after a stop";
}

TEST(ConsolePause, TextIsTheCommandProcessorsChinesePause) {
#ifdef SQ_STACK_TEXTS_GBK
    EXPECT_EQ("\xc7\xeb\xb0\xb4\xc8\xce\xd2\xe2\xbc\xfc\xbc\xcc\xd0\xf8. . .", kPause);
#else
    EXPECT_EQ("请按任意键继续. . .", kPause);
#endif
}

}  // namespace
