"""Every text the sq_stack program writes, as Unicode: a test encodes them
with the character set the program was built with (Program.encode). The
line on the error stream is ASCII, in every build."""

import os

CHOICE_PROMPT = "\t选择(0, 1, 2, 3, 4): "
MENU_LINES = [
    "[INFO] 顺序栈操作\n",
    "\t======================\n",
    "\t请选择\n",
    "\t1：入栈\n",
    "\t2：出栈\n",
    "\t3：取栈项元素\n",
    "\t4：查看全部元素\n",
    "\t0：退出\n",
    "\t======================\n",
    CHOICE_PROMPT,
]
MENU = "".join(MENU_LINES)
INSERT = "[INSERT] 请输入要插入元素："
SUCCESS = "[SUCCESS] 入栈完成\n"
FAIL = "[FAIL] 入栈失败\n"
NOT_NUMBER = "[WARNING] 请输入整数\n"
EMPTY_LISTING = "[WARNING] 栈表为为空\n"
POPPED = "[OUTPUT] 出栈数据："
TOP = "[SELECT] 栈顶数据："
LISTING = "[SELECT] 输出全部数据：[ "
LISTING_SEPARATOR = ", "
LISTING_END = " ]\n"
PAUSE = "请按任意键继续. . ."

# What a pop or a look at the top reports on an empty stack.
EMPTY_VALUE = -99999


def popped(value):
    """The report of a pop that gave 'value'."""
    return f"{POPPED}{value}\n"


def top(value):
    """The report of a look at the top that found 'value'."""
    return f"{TOP}{value}\n"


def listing(values_top_first):
    """The report of a listing of these values, or of an empty stack."""
    if not values_top_first:
        return EMPTY_LISTING
    return LISTING + LISTING_SEPARATOR.join(str(v) for v in values_top_first) + LISTING_END


def error_prefix(what):
    """The start of the line on the error stream for a failed 'what'
    ("read error", "write error"), before the system's text for the
    error."""
    return f"sq_stack: {what}: "


def error_line(what, code):
    """The line on the error stream for a failed 'what' with errno 'code',
    as the C library on Linux names it."""
    return error_prefix(what) + os.strerror(code) + "\n"
