/* plain_menu.cpp -- a plain rendering of the sequential stack menu, for the
 * benchmark only: the same texts and the same bytes as sq_stack on a session
 * of whole numbers, written the plain way, with printf for every text and
 * scanf("%d") for every read. Built twice: with PLAIN_FLUSH=1 it flushes
 * standard output before each read, as a session driven through a pipe needs;
 * with PLAIN_FLUSH=0 it never flushes, which only works when all the answers
 * are waiting beforehand. */

#include <stdio.h>

#ifndef PLAIN_FLUSH
#define PLAIN_FLUSH 1
#endif

/* The stack: 100 slots and a count. */
struct SqStack {
    int data[100];
    int top;
};

/* Empty the stack. */
static void InitStack(SqStack &stack) {
    stack.top = 0;
}

/* Store 'data' on top; 1 when stored, 0 when the stack is full. */
static int Push(SqStack &stack, int data) {
    if (stack.top >= 100) return 0;
    stack.data[stack.top++] = data;
    return 1;
}

/* Remove and return the top value, or -99999 when the stack is empty. */
static int Pop(SqStack &stack) {
    if (stack.top == 0) return -99999;
    return stack.data[--stack.top];
}

/* Return the top value, or -99999 when the stack is empty. */
static int GetTop(SqStack stack) {
    if (stack.top == 0) return -99999;
    return stack.data[stack.top - 1];
}

/* Write the listing, top first, and an empty line. */
static void GetAll(SqStack stack) {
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

/* Read one "%d" value; false at the end of input or on a word that is not a
 * number, which ends the run here. */
static bool ReadInt(int &value) {
    if (PLAIN_FLUSH) fflush(stdout);
    return scanf("%d", &value) == 1;
}

int main() {
    SqStack stack;
    int ch;
    int data;

    InitStack(stack);
    for (;;) {
        printf("[INFO] 顺序栈操作\n");
        printf("\t======================\n");
        printf("\t请选择\n");
        printf("\t1：入栈\n");
        printf("\t2：出栈\n");
        printf("\t3：取栈项元素\n");
        printf("\t4：查看全部元素\n");
        printf("\t0：退出\n");
        printf("\t======================\n");
        printf("\t选择(0, 1, 2, 3, 4): ");
        bool got = ReadInt(ch);
        printf("\n");
        if (!got) break;
        if (ch == 1) {
            printf("[INSERT] 请输入要插入元素：");
            if (!ReadInt(data)) {
                printf("\n");
                break;
            }
            if (Push(stack, data))
                printf("[SUCCESS] 入栈完成\n");
            else
                printf("[FAIL] 入栈失败\n");
            printf("\n");
        } else if (ch == 2) {
            printf("[OUTPUT] 出栈数据：%d\n", Pop(stack));
            printf("\n");
        } else if (ch == 3) {
            printf("[SELECT] 栈顶数据：%d\n", GetTop(stack));
            printf("\n");
        } else if (ch == 4) {
            GetAll(stack);
        } else {
            break;
        }
    }
    printf("请按任意键继续. . .");
    printf("\n");
    return 0;
}
