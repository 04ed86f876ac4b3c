// Unit tests of where a key's bytes end: which bytes make a whole key at a
// UTF-8 and at a GBK terminal, which only begin one, and that a key whose
// bytes come in parts ends with its last part, whatever the cut.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/posix/key.h"

namespace {

// Whether 'bytes', taken at once at a terminal of the set 'utf8', make a
// whole key.
bool Whole(const std::string &bytes, bool utf8) {
    KeyBytes key;
    KeyStart(key, utf8);
    return ::KeyTake(key, bytes.data(), bytes.size());
}

struct KeyCase {
    const char *name;
    std::string bytes;
    bool utf8;
    bool whole;
};

void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

class KeyTake : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTake, SaysWhetherTheBytesMakeAWholeKey) {
    const KeyCase &c = GetParam();
    EXPECT_EQ(c.whole, Whole(c.bytes, c.utf8));
}

// 中, as UTF-8 and as GBK bytes.
const std::string zhong_utf8 = "\xe4\xb8\xad", zhong_gbk = "\xd6\xd0";

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTake,
    testing::Values(
        // One byte.
        KeyCase{"ALetter", "x", true, true}, KeyCase{"ControlC", "\x03", true, true},
        KeyCase{"Enter", "\r", false, true}, KeyCase{"Delete", "\x7f", true, true},
        // Escape sequences, whole and begun.
        KeyCase{"ALoneEsc", "\x1b", true, false}, KeyCase{"EscAndBracket", "\x1b[", true, false},
        KeyCase{"F5WithoutItsFinalByte", "\x1b[15", true, false},
        KeyCase{"Up", "\x1b[A", true, true}, KeyCase{"F5", "\x1b[15~", false, true},
        KeyCase{"ShiftF5", "\x1b[15;2~", true, true},
        KeyCase{"AnIntermediateByte", "\x1b[ q", true, true},
        KeyCase{"Ss3Begun", "\x1bO", true, false}, KeyCase{"F1AsSs3", "\x1bOP", true, true},
        KeyCase{"AltX", "\x1bx", true, true}, KeyCase{"AltEscBegun", "\x1b\x1b", true, false},
        KeyCase{"AltUp", "\x1b\x1b[A", true, true},
        KeyCase{"ACsiThatAControlByteBreaksOff", "\x1b[1\x03", true, true},
        // Characters of the terminal's set.
        KeyCase{"AUtf8Character", zhong_utf8, true, true},
        KeyCase{"AUtf8CharactersFirstByte", zhong_utf8.substr(0, 1), true, false},
        KeyCase{"AUtf8CharacterLessItsLastByte", zhong_utf8.substr(0, 2), true, false},
        KeyCase{"ATwoByteUtf8Character", "\xc3\xbc", true, true},
        KeyCase{"AFourByteUtf8CharactersFirstThree", "\xf0\x9f\x98", true, false},
        KeyCase{"AFourByteUtf8Character", "\xf0\x9f\x98\x80", true, true},
        KeyCase{"AltAndAUtf8CharacterBegun", "\x1b\xe4", true, false},
        KeyCase{"AUtf8CharacterThatALetterBreaksOff", "\xe4x", true, true},
        KeyCase{"AUtf8ContinuationByteAlone", "\xad", true, true},
        KeyCase{"AByteThatBeginsNoUtf8Character", "\xff", true, true},
        KeyCase{"AGbkCharacter", zhong_gbk, false, true},
        KeyCase{"AGbkCharactersFirstByte", zhong_gbk.substr(0, 1), false, false},
        KeyCase{"AGbkFirstByteThatALineFeedBreaksOff", "\xd6\n", false, true},
        KeyCase{"AByteThatBeginsNoGbkCharacter", "\x80", false, true},
        KeyCase{"TheLastByteThatBeginsNoGbkCharacter", "\xff", false, true},
        KeyCase{"AUtf8FirstByteThatAnotherFirstByteBreaksOff", "\xe4\xe4", true, true},
        KeyCase{"AGbkFirstByteThatDeleteBreaksOff", "\xd6\x7f", false, true},
        KeyCase{"AGbkFirstByteThatAByteAboveItsSecondsBreaksOff", "\xd6\xff", false, true},
        KeyCase{"AUtf8CharactersFirstTwoBytesAtAGbkTerminal", zhong_utf8.substr(0, 2), false, true},
        // Nothing yet.
        KeyCase{"NoBytes", "", true, false}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(KeyTakeInParts, EndsWithTheLastPartOfAKeyWhereverItIsCut) {
    const std::string keys[] = {"\x1b[15;2~", "\x1bOP", "\x1b\xe4\xb8\xad", "\xf0\x9f\x98\x80"};
    for (const std::string &bytes : keys) {
        for (size_t cut = 1; cut < bytes.size(); cut++) {
            KeyBytes key;
            KeyStart(key, true);
            EXPECT_FALSE(::KeyTake(key, bytes.data(), cut)) << "the first " << cut << " bytes";
            EXPECT_TRUE(::KeyTake(key, bytes.data() + cut, bytes.size() - cut))
                << "the rest after " << cut << " bytes";
        }
    }
}

TEST(KeyTakeInParts, LooksAtNoByteAfterTheKey) {
    KeyBytes key;
    KeyStart(key, true);
    EXPECT_TRUE(::KeyTake(key, "x\x1b[", 3)) << "a letter, then a sequence only begun";
}

}  // namespace
