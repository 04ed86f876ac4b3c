/* main.cpp -- the menu of the sequential stack demonstration.
 *
 * Shows a numbered menu, reads a choice, carries out one operation on the one
 * stack, reports the outcome after a bracketed tag and shows the menu again,
 * until a choice other than 1 to 4 (or the end of input) ends the run. A word
 * that is not a 32-bit number is answered with a warning and the menu. */

#include <stdio.h>

#include "console/console.h"
#include "stack/sq_stack.h"
#include "text/decimal.h"

/* Every text is written as it is with fputs (GCC turns a literal's fputs
 * into one fwrite of known length), and numbers through FormatInt: the
 * bytes printf would write, at a fraction of its cost per call. */

/* The menu, written at every pass in one piece; it ends with the choice
 * prompt. */
static void ShowMenu(void) {
    fputs(
        "[INFO] 顺序栈操作\n"
        "\t======================\n"
        "\t请选择\n"
        "\t1：入栈\n"
        "\t2：出栈\n"
        "\t3：取栈项元素\n"
        "\t4：查看全部元素\n"
        "\t0：退出\n"
        "\t======================\n"
        "\t选择(0, 1, 2, 3, 4): ",
        stdout);
}

/* The answer to a word that is not a 32-bit number, and its empty line. */
static void WarnNotNumber(void) {
    fputs("[WARNING] 请输入整数\n\n", stdout);
}

/* The rest of a pop or top report after its text: 'value' as "%d" writes
 * it, the line break and the empty line that follows every report. */
static void EndValueReport(int value) {
    char line[FormatIntMax + 2];
    size_t size = FormatInt(line, value);
    line[size++] = '\n';
    line[size++] = '\n';
    fwrite(line, 1, size, stdout);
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
    fputs("\n", stdout);
    if (got == ConsoleEnd) goto End;
    if (got == ConsoleNotNumber) {
        WarnNotNumber();
        goto Start;
    }

    switch (ch) {
        case 1:
            fputs("[INSERT] 请输入要插入元素：", stdout);
            got = ConsoleReadInt(data);
            if (got == ConsoleEnd) {
                fputs("\n", stdout);
                goto End;
            }
            if (got == ConsoleNotNumber) {
                WarnNotNumber();
                goto Start;
            }
            if (Push(stack, data))
                fputs("[SUCCESS] 入栈完成\n\n", stdout);
            else
                fputs("[FAIL] 入栈失败\n\n", stdout);
            goto Start;
        case 2:
            fputs("[OUTPUT] 出栈数据：", stdout);
            EndValueReport(Pop(stack));
            goto Start;
        case 3:
            fputs("[SELECT] 栈顶数据：", stdout);
            EndValueReport(GetTop(stack));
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
