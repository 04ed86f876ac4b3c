/* main.cpp -- the menu of the sequential stack demonstration.
 *
 * Shows a numbered menu, reads a choice, carries out one operation on the one
 * stack, reports the outcome after a bracketed tag and shows the menu again,
 * until a choice other than 1 to 4 (or the end of input) ends the run. A word
 * that is not a 32-bit number is answered with a warning and the menu. */

#include <string.h>

#include "console/console.h"
#include "console/console_output.h"
#include "stack/sq_stack.h"
#include "text/decimal.h"

/* Write a text as it is: every text of the menu goes through the console's
 * output buffer, numbers through FormatInt; the bytes are those printf would
 * write, at a fraction of its cost per call. */
static void Write(const char *text) {
    ConsoleWrite(text, strlen(text));
}

/* The menu, written at every pass in one piece; it ends with the choice
 * prompt. */
static void ShowMenu(void) {
    Write(
        "[INFO] 顺序栈操作\n"
        "\t======================\n"
        "\t请选择\n"
        "\t1：入栈\n"
        "\t2：出栈\n"
        "\t3：取栈项元素\n"
        "\t4：查看全部元素\n"
        "\t0：退出\n"
        "\t======================\n"
        "\t选择(0, 1, 2, 3, 4): ");
}

/* The answer to a word that is not a 32-bit number, and its empty line. */
static void WarnNotNumber(void) {
    Write("[WARNING] 请输入整数\n\n");
}

/* The rest of a pop or top report after its text: 'value' as "%d" writes
 * it, the line break and the empty line that follows every report. */
static void EndValueReport(int value) {
    char line[FormatIntMax + 2];
    size_t size = FormatInt(line, value);
    line[size++] = '\n';
    line[size++] = '\n';
    ConsoleWrite(line, size);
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
    Write("\n");
    if (got == ConsoleEnd) goto End;
    if (got == ConsoleNotNumber) {
        WarnNotNumber();
        goto Start;
    }

    switch (ch) {
        case 1:
            Write("[INSERT] 请输入要插入元素：");
            got = ConsoleReadInt(data);
            if (got == ConsoleEnd) {
                Write("\n");
                goto End;
            }
            if (got == ConsoleNotNumber) {
                WarnNotNumber();
                goto Start;
            }
            if (Push(stack, data))
                Write("[SUCCESS] 入栈完成\n\n");
            else
                Write("[FAIL] 入栈失败\n\n");
            goto Start;
        case 2:
            Write("[OUTPUT] 出栈数据：");
            EndValueReport(Pop(stack));
            goto Start;
        case 3:
            Write("[SELECT] 栈顶数据：");
            EndValueReport(GetTop(stack));
            goto Start;
        case 4:
            /* GetAll writes to standard output itself. */
            ConsoleFlushOutput();
            GetAll(stack);
            goto Start;
        default:
            break;
    }

End:
    ConsoleFlushOutput();
    ConsolePause();
    return 0;
}
