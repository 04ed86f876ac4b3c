/* main.cpp -- the menu of the sequential stack demonstration.
 *
 * Shows a numbered menu, reads a choice, carries out one operation on the one
 * stack, reports the outcome after a bracketed tag and shows the menu again,
 * until a choice other than 1 to 4 (or the end of input) ends the run. A word
 * that is not a 32-bit number is answered with a warning and the menu. The
 * run ends with the pause, and with exit status 0 unless a read of standard
 * input failed (a failed write ends it at once, in the output module). */

#include "console/input.h"
#include "console/output.h"
#include "console/pause.h"
#include "stack/sq_stack.h"

/* The menu, written at every pass in one piece; it ends with the choice
 * prompt. */
static void ShowMenu(void) {
    ConsoleWriteText(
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

/* A report that ends in a value, as printf writes it with "%d\n", and the
 * empty line after it. */
static void Report(const char *text, int value) {
    ConsoleWriteText(text);
    ConsoleWriteInt(value);
    ConsoleWriteText("\n\n");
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
    ConsoleWriteText("\n");
    if (got != ConsoleNumber) goto NoNumber;

    switch (ch) {
        case 1:
            ConsoleWriteText("[INSERT] 请输入要插入元素：");
            got = ConsoleReadInt(data);
            if (got == ConsoleEnd) ConsoleWriteText("\n"); /* the prompt's line ends */
            if (got != ConsoleNumber) goto NoNumber;
            if (Push(stack, data))
                ConsoleWriteText("[SUCCESS] 入栈完成\n\n");
            else
                ConsoleWriteText("[FAIL] 入栈失败\n\n");
            goto Start;
        case 2:
            Report("[OUTPUT] 出栈数据：", Pop(stack));
            goto Start;
        case 3:
            Report("[SELECT] 栈顶数据：", GetTop(stack));
            goto Start;
        case 4:
            GetAll(stack);
            goto Start;
        default:
            goto End;
    }

NoNumber:
    /* A word that is no number is answered and the menu comes back; the end
     * of input ends the run. */
    if (got == ConsoleNotNumber) {
        ConsoleWriteText("[WARNING] 请输入整数\n\n");
        goto Start;
    }
End:
    ConsolePause();
    return ConsoleReportReadFailure();
}
