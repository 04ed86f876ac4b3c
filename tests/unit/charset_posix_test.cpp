// Unit tests of the conversion for a UTF-8 terminal: which locales tell a
// terminal that reads UTF-8 (by the system's answer, by the locale's name,
// or for want of any), and that the converted bytes are the texts'
// characters, whole and in order, however many pieces they leave in. The
// texts here are stored as the program's are (the library's
// -fexec-charset); u8"" gives the same characters in UTF-8.

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/posix/charset.h"
#include "same_bytes.h"

namespace {

// ============================ The choice ===================================

// The three variables that name the locale, and each one's value before
// the tests: a case sets its own, and the choice is put back after it.
const char *const locale_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

struct LocaleCase {
    const char *name;
    const char *lc_all, *lc_ctype, *lang;  // nullptr: not set
    bool utf8;
};

void PrintTo(const LocaleCase &c, std::ostream *os) {
    *os << c.name;
}

class CharsetTerminalReadsUtf8 : public testing::TestWithParam<LocaleCase> {
  protected:
    void SetUp() override {
        for (const char *name : locale_variables) {
            const char *value = getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); i++)
            Set(locale_variables[i], saved[i] ? saved[i]->c_str() : nullptr);
        setlocale(LC_CTYPE, "C");
    }
    static void Set(const char *name, const char *value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::vector<std::optional<std::string>> saved;  // nullopt: not set
};

TEST_P(CharsetTerminalReadsUtf8, TellsUtf8ByTheLocaleOrForWantOfOne) {
    const LocaleCase &c = GetParam();
    Set("LC_ALL", c.lc_all);
    Set("LC_CTYPE", c.lc_ctype);
    Set("LANG", c.lang);
    EXPECT_EQ(c.utf8, ::CharsetTerminalReadsUtf8());
}

// The locales xx_NOWHERE.* are ones the system lacks; C.UTF-8 one it has.
INSTANTIATE_TEST_SUITE_P(
    Locales, CharsetTerminalReadsUtf8,
    testing::Values(
        // A locale the system has: the character set it gives.
        LocaleCase{"LangUtf8", nullptr, nullptr, "C.UTF-8", true},
        LocaleCase{"LcCtypeUtf8OverLangGbk", nullptr, "C.UTF-8", "xx_NOWHERE.GBK", true},
        LocaleCase{"LcAllUtf8OverLangGbk", "C.UTF-8", nullptr, "xx_NOWHERE.GBK", true},
        LocaleCase{"AnEmptyLcAllCountsForNothing", "", nullptr, "C.UTF-8", true},
        // No locale configured: UTF-8, as nearly every terminal reads.
        LocaleCase{"NoLocaleSet", nullptr, nullptr, nullptr, true},
        LocaleCase{"LangC", nullptr, nullptr, "C", true},
        LocaleCase{"LcAllPosix", "POSIX", nullptr, "xx_NOWHERE.GBK", true},
        LocaleCase{"LcAllCOverLangGbk", "C", nullptr, "xx_NOWHERE.GBK", true},
        // A locale the system lacks: the character set its name gives.
        LocaleCase{"AMissingUtf8Locale", nullptr, nullptr, "xx_NOWHERE.UTF-8", true},
        LocaleCase{"AMissingUtf8LocaleInLowerCase", nullptr, nullptr, "xx_NOWHERE.utf8", true},
        LocaleCase{"AMissingUtf8LocaleWithAModifier", nullptr, nullptr, "xx_NOWHERE.UTF-8@euro",
                   true},
        LocaleCase{"AMissingLcAllOverAUtf8Lang", "xx_NOWHERE.GBK", nullptr, "C.UTF-8", false},
        LocaleCase{"AMissingGbkLocale", nullptr, nullptr, "zh_CN.GBK", false},
        LocaleCase{"AMissingGb18030Locale", nullptr, nullptr, "xx_NOWHERE.GB18030", false},
        LocaleCase{"AMissingGb2312Locale", nullptr, nullptr, "xx_NOWHERE.gb2312", false},
        LocaleCase{"AMissingLocaleOfAnotherSet", nullptr, nullptr, "xx_NOWHERE.ISO-8859-1", false},
        LocaleCase{"AMissingLocaleOfASetThatOnlyBeginsAsUtf8", nullptr, nullptr,
                   "xx_NOWHERE.utf8mb4", false},
        LocaleCase{"AMissingLocaleOfASetCutShort", nullptr, nullptr, "xx_NOWHERE.UTF", false},
        LocaleCase{"AMissingLocaleThatNamesNoSet", nullptr, nullptr, "xx_NOWHERE", false}),
    [](const testing::TestParamInfo<LocaleCase> &info) { return std::string(info.param.name); });

TEST(CharsetOpen, FailsForASetTheCLibraryCannotConvert) {
    EXPECT_FALSE(::CharsetOpen("NO-SUCH-CHARSET"));
}

// ============================ The conversion ===============================

// What CharsetWrite handed on: each piece, and whether the next hand-on
// fails.
std::vector<std::string> pieces;
bool refuse = false;

bool Record(const char *bytes, size_t size) {
    if (refuse) return false;
    pieces.emplace_back(bytes, size);
    return true;
}

class CharsetWrite : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(::CharsetOpen(SQ_STACK_TEXTS_CHARSET));
    }
    void SetUp() override {
        pieces.clear();
        refuse = false;
    }
    // Everything handed on, in one string.
    static std::string All() {
        std::string all;
        for (const std::string &piece : pieces) all += piece;
        return all;
    }
    static bool Write(const std::string &text) {
        return ::CharsetWrite(text.data(), text.size(), Record);
    }
};

TEST_F(CharsetWrite, GivesTheSameCharactersInUtf8AndAsciiUnchanged) {
    EXPECT_TRUE(Write("[INFO] 顺序栈操作\n\t1：入栈\n-2147483648 ]\n"));
    EXPECT_EQ(u8"[INFO] 顺序栈操作\n\t1：入栈\n-2147483648 ]\n", All());
    EXPECT_EQ(1u, pieces.size()) << "one piece for a short text";
}

TEST_F(CharsetWrite, LeavesALongTextInWholeCharactersAndInOrder) {
    // Far more than one piece of the conversion's buffer, with a
    // character across every place where a piece could end.
    std::string text, expected;
    for (int i = 0; i < 40000; i++) {
        text += i % 2 ? "栈" : "a栈";
        expected += i % 2 ? u8"栈" : u8"a栈";
    }
    EXPECT_TRUE(Write(text));
    EXPECT_GT(pieces.size(), 1u);
    EXPECT_PRED_FORMAT2(SameBytes, expected, All());
    // Each piece ends after a whole character: 'a' or 栈.
    const std::string whole = u8"栈";
    for (size_t i = 0; i < pieces.size(); i++) {
        const std::string &piece = pieces[i];
        ASSERT_TRUE(piece.back() == 'a' ||
                    (piece.size() >= whole.size() &&
                     piece.compare(piece.size() - whole.size(), whole.size(), whole) == 0))
            << "piece " << i << " of " << pieces.size() << " ends inside a character";
    }
}

TEST_F(CharsetWrite, PassesOnAByteThatBeginsNoCharacterAsItIs) {
    const std::string cut = std::string("栈").substr(0, 1);  // a character's first byte
    EXPECT_TRUE(Write("入\xff出" + cut));
    EXPECT_EQ(std::string(u8"入") + "\xff" + u8"出" + cut, All());
}

TEST_F(CharsetWrite, StopsAtTheFirstFailedHandOn) {
    refuse = true;
    EXPECT_FALSE(Write("出栈"));
    EXPECT_TRUE(pieces.empty());
}

}  // namespace
