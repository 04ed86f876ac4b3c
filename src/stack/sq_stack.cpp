/* sq_stack.cpp -- the five operations of the sequential stack. */

#include "stack/sq_stack.h"

#include <stdio.h>
#include <string.h>

#include "text/decimal.h"

static_assert(sizeof(datatype) == 4, "datatype must be a 32-bit integer");

void InitStack(SqStack &stack) {
    stack.top = 0;
}

int Push(SqStack &stack, int data) {
    if (stack.top >= StackCapacity) return 0;
    stack.data[stack.top] = data;
    stack.top++;
    return 1;
}

int Pop(SqStack &stack) {
    if (stack.top == 0) return EmptyStackValue;
    stack.top--;
    return stack.data[stack.top];
}

int GetTop(SqStack stack) {
    if (stack.top == 0) return EmptyStackValue;
    return stack.data[stack.top - 1];
}

void GetAll(SqStack stack) {
    if (stack.top == 0) {
        fputs("[WARNING] 栈表为为空\n\n", stdout);
        return;
    }
    /* The listing is put together here and written in one piece: the prefix,
     * every value with its separator ", " or the closing " ]\n", and the
     * empty line; the bytes that printf would write with "%d, " and "%d ]\n". */
    static const char prefix[] = "[SELECT] 输出全部数据：[ ";
    char listing[sizeof prefix + StackCapacity * (FormatIntMax + 2) + 3];
    memcpy(listing, prefix, sizeof prefix - 1);
    char *end = listing + sizeof prefix - 1;
    for (int size = stack.top - 1; size >= 1; size--) {
        end += FormatInt(end, stack.data[size]);
        *end++ = ',';
        *end++ = ' ';
    }
    end += FormatInt(end, stack.data[0]);
    memcpy(end, " ]\n\n", 4);
    end += 4;
    fwrite(listing, 1, (size_t)(end - listing), stdout);
}
