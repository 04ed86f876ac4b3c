/* main.cpp -- the menu of the sequential stack demonstration.
 *
 * Shows a numbered menu, reads a choice, carries out one operation on the one
 * stack, reports the outcome after a bracketed tag and shows the menu again,
 * until a choice other than 1 to 4 (or the end of input) ends the run. A word
 * that is not a 32-bit number is answered with a warning and the menu. */

#include <stdio.h>

#include "console/console.h"
#include "stack/sq_stack.h"

/* The menu, written at every pass; it ends with the choice prompt. */
static void ShowMenu(void) {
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
}

/* The answer to a word that is not a 32-bit number. */
static void WarnNotNumber(void) {
    printf("[WARNING] 请输入整数\n");
    printf("\n");
}

int main() {
    SqStack stack;
    int ch;
    int data;
    ConsoleRead got;

    ConsoleInit();
    InitStack(stack);

Start:
    ShowMenu();
    got = ConsoleReadInt(ch);
    printf("\n");
    if (got == ConsoleEnd) goto End;
    if (got == ConsoleNotNumber) {
        WarnNotNumber();
        goto Start;
    }

    switch (ch) {
        case 1:
            printf("[INSERT] 请输入要插入元素：");
            got = ConsoleReadInt(data);
            if (got == ConsoleEnd) {
                printf("\n");
                goto End;
            }
            if (got == ConsoleNotNumber) {
                WarnNotNumber();
                goto Start;
            }
            if (Push(stack, data))
                printf("[SUCCESS] 入栈完成\n");
            else
                printf("[FAIL] 入栈失败\n");
            printf("\n");
            goto Start;
        case 2:
            printf("[OUTPUT] 出栈数据：%d\n", Pop(stack));
            printf("\n");
            goto Start;
        case 3:
            printf("[SELECT] 栈顶数据：%d\n", GetTop(stack));
            printf("\n");
            goto Start;
        case 4:
            GetAll(stack);
            goto Start;
        default:
            break;
    }

End:
    ConsolePause();
    return 0;
}
