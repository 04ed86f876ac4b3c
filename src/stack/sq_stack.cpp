/* sq_stack.cpp -- the five operations of the sequential stack. */

#include "stack/sq_stack.h"

#include <stdio.h>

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
        printf("[WARNING] 栈表为为空\n");
        printf("\n");
        return;
    }
    printf("[SELECT] 输出全部数据：[ ");
    for (int size = stack.top - 1; size >= 1; size--) printf("%d, ", stack.data[size]);
    printf("%d ]\n", stack.data[0]);
    printf("\n");
}
