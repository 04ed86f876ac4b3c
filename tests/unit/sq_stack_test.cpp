// Unit tests of the sequential stack, grouped by operation. GetAll's listing
// is read back through the fake platform.

#include "stack/sq_stack.h"

#include <ctype.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

// A stack that holds 'values', pushed in order (the last one on top).
SqStack StackOf(const std::vector<int> &values) {
    SqStack stack;
    memset(&stack, 0x5a, sizeof stack);  // slots and count hold garbage at first
    InitStack(stack);
    for (int v : values) EXPECT_EQ(1, Push(stack, v));
    return stack;
}

// The values 1 to n, in order.
std::vector<int> Count(int n) {
    std::vector<int> values;
    for (int i = 1; i <= n; i++) values.push_back(i);
    return values;
}

// What GetAll writes for 'stack'.
std::string Listing(const SqStack &stack) {
    ResetFakePlatform();
    GetAll(stack);
    return TakeOutput();
}

bool SameRecord(const SqStack &a, const SqStack &b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// A test name made of a case's name, with anything but letters and digits
// turned into '_'.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case> &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}

// ---------------------------------------------------------------- InitStack

TEST(InitStack, EmptiesANewRecord) {
    SqStack stack;
    memset(&stack, 0xff, sizeof stack);
    InitStack(stack);
    EXPECT_EQ(0, stack.top);
}

TEST(InitStack, EmptiesAFilledStackAndKeepsItsSlots) {
    SqStack stack = StackOf({5, 6, 7});
    InitStack(stack);
    EXPECT_EQ(0, stack.top);
    EXPECT_EQ(7, stack.data[2]);  // slots are not cleared
    EXPECT_EQ(EmptyStackValue, Pop(stack));

    EXPECT_EQ(1, Push(stack, 9));
    EXPECT_EQ("[SELECT] 输出全部数据：[ 9 ]\n\n", Listing(stack));
}

// ---------------------------------------------------------------- Push

TEST(Push, StoresAtTheTopAndCountsIt) {
    SqStack stack = StackOf({});
    EXPECT_EQ(1, Push(stack, 7));
    EXPECT_EQ(1, stack.top);
    EXPECT_EQ(7, stack.data[0]);
    EXPECT_EQ(1, Push(stack, -3));
    EXPECT_EQ(2, stack.top);
    EXPECT_EQ(-3, stack.data[1]);
}

TEST(Push, AcceptsExactlyOneHundredElements) {
    SqStack stack = StackOf({});
    for (int i = 0; i < StackCapacity; i++) ASSERT_EQ(1, Push(stack, i)) << "push " << i + 1;
    EXPECT_EQ(100, stack.top);
}

TEST(Push, RefusesTheHundredAndFirstAndChangesNothing) {
    SqStack stack = StackOf(Count(100));
    SqStack before = stack;
    EXPECT_EQ(0, Push(stack, 12345));
    EXPECT_TRUE(SameRecord(before, stack));
    EXPECT_EQ(100, GetTop(stack));
}

// ---------------------------------------------------------------- Pop and GetTop

// What Pop and GetTop give, and what is left, for stacks of interest.
struct TopCase {
    const char *name;
    std::vector<int> pushed;
    int expected;  // the top element, or EmptyStackValue
};

const TopCase kTopCases[] = {
    {"empty", {}, EmptyStackValue},
    {"one element", {7}, 7},
    {"two elements", {10, 20}, 20},
    {"stored minus 99999", {-99999}, -99999},
    {"smallest int32", {INT32_MIN}, INT32_MIN},
    {"largest int32", {1, INT32_MAX}, INT32_MAX},
    {"full", Count(100), 100},
};

class TopCases : public testing::TestWithParam<TopCase> {};

TEST_P(TopCases, GetTopGivesTheTopAndLeavesTheStack) {
    SqStack stack = StackOf(GetParam().pushed);
    SqStack before = stack;
    for (int i = 0; i < 3; i++) EXPECT_EQ(GetParam().expected, GetTop(stack));
    EXPECT_TRUE(SameRecord(before, stack));
}

TEST_P(TopCases, PopGivesTheTopAndRemovesIt) {
    SqStack stack = StackOf(GetParam().pushed);
    int count = (int)GetParam().pushed.size();
    EXPECT_EQ(GetParam().expected, Pop(stack));
    EXPECT_EQ(count > 0 ? count - 1 : 0, stack.top);
}

INSTANTIATE_TEST_SUITE_P(Stacks, TopCases, testing::ValuesIn(kTopCases), CaseName<TopCase>);

TEST(Pop, ReturnsElementsInReverseOrderThenTheEmptyValue) {
    SqStack stack = StackOf({1, 2, 3});
    EXPECT_EQ(3, Pop(stack));
    EXPECT_EQ(2, Pop(stack));
    EXPECT_EQ(1, Pop(stack));
    EXPECT_EQ(EmptyStackValue, Pop(stack));
    EXPECT_EQ(0, stack.top);
    EXPECT_EQ(EmptyStackValue, Pop(stack));
    EXPECT_EQ(0, stack.top);
}

TEST(Pop, LeavesRoomForANewPushAfterAFullStack) {
    SqStack stack = StackOf(Count(100));
    EXPECT_EQ(100, Pop(stack));
    EXPECT_EQ(1, Push(stack, -1));
    EXPECT_EQ(-1, GetTop(stack));
    EXPECT_EQ(0, Push(stack, -2));
}

// ---------------------------------------------------------------- GetAll

struct ListingCase {
    const char *name;
    std::vector<int> pushed;
    const char *expected;
};

const ListingCase kListingCases[] = {
    {"empty", {}, "[WARNING] 栈表为为空\n\n"},
    {"one element", {42}, "[SELECT] 输出全部数据：[ 42 ]\n\n"},
    {"top first", {1, 2, 3}, "[SELECT] 输出全部数据：[ 3, 2, 1 ]\n\n"},
    {"int32 extremes",
     {INT32_MIN, INT32_MAX, -99999},
     "[SELECT] 输出全部数据：[ -99999, 2147483647, -2147483648 ]\n\n"},
};

class ListingCases : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingCases, WritesTheListingAndLeavesTheStack) {
    SqStack stack = StackOf(GetParam().pushed);
    SqStack before = stack;
    EXPECT_EQ(GetParam().expected, Listing(stack));
    EXPECT_EQ(GetParam().expected, Listing(stack));
    EXPECT_TRUE(SameRecord(before, stack));
}

INSTANTIATE_TEST_SUITE_P(Stacks, ListingCases, testing::ValuesIn(kListingCases),
                         CaseName<ListingCase>);

TEST(GetAll, ListsAFullStackFromTopToBottom) {
    SqStack stack = StackOf(Count(100));
    std::string expected = "[SELECT] 输出全部数据：[ ";
    for (int i = 100; i >= 2; i--) expected += std::to_string(i) + ", ";
    expected += "1 ]\n\n";
    EXPECT_EQ(expected, Listing(stack));
}

TEST(GetAll, ListsOnlyWhatIsHeldAfterPops) {
    SqStack stack = StackOf({1, 2, 3, 4});
    Pop(stack);
    Pop(stack);
    EXPECT_EQ("[SELECT] 输出全部数据：[ 2, 1 ]\n\n", Listing(stack));
}

#ifdef SQ_STACK_TEXTS_GBK
// The texts as GBK bytes, spelled out so that they do not depend on how the
// compiler converts the sources.
TEST(GetAll, WritesGbkBytes) {
    EXPECT_EQ(
        "[SELECT] "
        "\xca\xe4\xb3\xf6\xc8\xab\xb2\xbf\xca\xfd\xbe\xdd\xa3\xba"  // 输出全部数据：
        "[ 42 ]\n\n",
        Listing(StackOf({42})));
    EXPECT_EQ(
        "[WARNING] "
        "\xd5\xbb\xb1\xed\xce\xaa\xce\xaa\xbf\xd5\n\n",  // 栈表为为空
        Listing(StackOf({})));
}
#endif

}  // namespace
