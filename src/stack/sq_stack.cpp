/* sq_stack.cpp -- the five operations of the sequential stack. */

#include "stack/sq_stack.h"

#include "console/output.h"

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
        ConsoleWriteText("[WARNING] 栈表为为空\n\n");
        return;
    }
    /* The bytes printf would write with "%d, " for each slot from the top
     * down to 1, then "%d ]\n" for slot 0, then the empty line. */
    ConsoleWriteText("[SELECT] 输出全部数据：[ ");
    for (int size = stack.top - 1; size >= 1; size--) {
        ConsoleWriteInt(stack.data[size]);
        ConsoleWrite(", ", 2);
    }
    ConsoleWriteInt(stack.data[0]);
    ConsoleWrite(" ]\n\n", 4);
}
