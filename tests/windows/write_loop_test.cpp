// write_loop_test.cpp -- the Windows platform's writes, under Wine, with
// msvcrt's _write, the console's WriteConsoleW and GetConsoleMode replaced by
// scripted ones (scripted_writes.h).
//
// To a file or a pipe: Wine's _write takes the whole buffer or fails; msvcrt
// on Windows may take only a part (a disk that fills up), and the loop must
// then write the rest. At a console: the GBK texts arrive as UTF-16, each
// line feed as CR LF, every character whole however long the text and
// wherever its pieces are cut, no byte lost that begins no character; a
// console that takes part of a write is given the rest, and one that fails
// fails the write with errno set. The exit status is 0 when every case
// holds; each case that fails is named on the error stream.

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/platform.h"

// ---------------------------------------------------------------- the script

// What each next write does, _write or WriteConsoleW: take that many bytes or
// units (at most what it is given), or fail with 'error' (an errno value for
// _write, a system error code for WriteConsoleW) when the count is -1.
struct Step {
    int take;
    unsigned long error;
};

// A count of a step that takes all it is given.
const int TakeAll = 1 << 30;

static std::vector<Step> script;
static size_t next_step;
static std::string written[3];            // what each descriptor took, in order
static std::wstring console;              // what the console took, in order
static std::vector<size_t> console_asks;  // the units handed to each console write

// The next step of the script; past its end, take all.
static Step NextStep() {
    Step step = next_step < script.size() ? script[next_step] : Step{TakeAll, 0};
    next_step++;
    return step;
}

int ScriptedWrite(int fd, const void *buf, unsigned size) {
    Step step = NextStep();
    if (step.take < 0) {
        errno = (int)step.error;
        return -1;
    }
    unsigned n = std::min((unsigned)step.take, size);
    written[fd].append((const char *)buf, n);
    return (int)n;
}

BOOL WINAPI ScriptedWriteConsole(HANDLE, const VOID *buf, DWORD size, LPDWORD taken, LPVOID) {
    console_asks.push_back(size);
    Step step = NextStep();
    if (step.take < 0) {
        SetLastError(step.error);
        return FALSE;
    }
    DWORD n = std::min((DWORD)step.take, size);
    console.append((const wchar_t *)buf, n);
    *taken = n;
    return TRUE;
}

// Whether standard output is a console, as PlatformInit will ask.
static bool output_is_console;

BOOL WINAPI ScriptedConsoleMode(HANDLE, LPDWORD mode) {
    *mode = ENABLE_PROCESSED_OUTPUT;
    return output_is_console;
}

// Start a case afresh with 'steps' as the script.
static void Script(std::vector<Step> steps) {
    script = steps;
    next_step = 0;
    for (std::string &taken : written) taken.clear();
    console.clear();
    console_asks.clear();
}

// ---------------------------------------------------------------- the cases

static int failures;

// Count a failed case, named with 'what' (and 'which', if any), unless
// 'holds'.
static void Check(bool holds, const char *what, const char *which = "") {
    if (holds) return;
    fprintf(stderr, "write_loop_test: %s%s%s\n", which, *which ? ": " : "", what);
    failures++;
}

// Writes to a file or a pipe: every byte once, however much each _write
// takes; a _write that takes nothing or fails ends the write.
static void FileCases() {
    const std::string text = "[SELECT] 12345, 678 ]\n";

    Script({{3, 0}, {1, 0}, {5, 0}});
    Check(PlatformWrite(text.data(), text.size()), "short writes: PlatformWrite succeeds");
    Check(written[1] == text, "short writes: every byte once, in order");
    Check(next_step == 4, "short writes: the rest in one more write");
    Check(console.empty(), "short writes: nothing for a console");

    Script({{2, 0}, {2, 0}});
    PlatformWriteError(text.data(), text.size());
    Check(written[2] == text, "short writes to the error stream: every byte once, in order");

    Script({{4, 0}, {0, 0}});
    errno = 0;
    Check(!PlatformWrite(text.data(), text.size()), "nothing taken: PlatformWrite fails");
    Check(errno == ENOSPC, "nothing taken: errno is ENOSPC, a full device");
    Check(written[1] == text.substr(0, 4), "nothing taken: what left before stays");
    Check(next_step == 2, "nothing taken: no write after it");

    Script({{4, 0}, {-1, EBADF}});
    Check(!PlatformWrite(text.data(), text.size()), "a failed write: PlatformWrite fails");
    Check(errno == EBADF, "a failed write: its errno stays");
    Check(next_step == 2, "a failed write: no write after it");
}

// The pause line and a menu line as the program stores them, and as a
// console should receive them.
const std::string PauseBytes =
    "\xc7\xeb\xb0\xb4\xc8\xce\xd2\xe2\xbc\xfc\xbc\xcc\xd0\xf8\x2e\x20\x2e\x20\x2e";
const std::wstring PauseUnits = L"请按任意键继续. . .";
const std::string MenuLineBytes = "[INFO] \xcb\xb3\xd0\xf2\xd5\xbb\xb2\xd9\xd7\xf7\n";
const std::wstring MenuLineUnits = L"[INFO] 顺序栈操作\r\n";

// A text of 'count' copies of 'bytes' after 'start', and what the console
// should receive for it: as many copies of 'units' after 'start'.
struct Long {
    const char *name;
    std::string start;
    std::string bytes;
    std::wstring units;
    size_t count;
};

// The most UTF-16 units that the console of an older Windows takes in one
// write: 64 KB, from a heap it shares with the program.
const size_t ConsoleWriteMost = 32 * 1024;

// Writes to a console: converted, line feeds as CR LF; texts far longer
// than a buffer arrive whole, in writes no console refuses.
static void ConsoleCases() {
    Script({});
    Check(PlatformWrite(PauseBytes.data(), PauseBytes.size()), "the pause line: written");
    Check(console == PauseUnits, "the pause line: its characters at the console");
    Check(written[1].empty(), "the pause line: no bytes through _write");

    const std::string lines = MenuLineBytes + "\n\t" + PauseBytes;
    Script({});
    PlatformWrite(lines.data(), lines.size());
    Check(console == MenuLineUnits + L"\r\n\t" + PauseUnits,
          "lines: each line feed as CR LF, an empty line too");

    const Long longs[] = {
        // Odd after 'x': a cut after a whole number of bytes parts a
        // character.
        {"a Chinese text longer than the buffer", "x", PauseBytes, PauseUnits, 10000},
        {"menu lines longer than the buffer", "", MenuLineBytes, MenuLineUnits, 8000},
        {"line feeds alone", "", "\n", L"\r\n", 70000},
        {"ASCII alone", "", "7", L"7", 140000},
    };
    for (const Long &each : longs) {
        std::string text = each.start;
        std::wstring expected(each.start.begin(), each.start.end());
        for (size_t i = 0; i < each.count; i++) {
            text += each.bytes;
            expected += each.units;
        }
        Script({});
        Check(PlatformWrite(text.data(), text.size()), "written", each.name);
        Check(console == expected, "every character whole, once, in order", each.name);
        Check(*std::max_element(console_asks.begin(), console_asks.end()) <= ConsoleWriteMost,
              "no write longer than a console takes", each.name);
    }

    // Bytes that begin no character, or a lead byte cut short: each shows
    // as one character (the code page's stand-in), and what follows stays.
    struct Stray {
        const char *name;
        std::string bytes;
        std::wstring before, after;
    };
    const Stray strays[] = {
        {"a lead byte at the end", "ab\x81", L"ab", L""},
        {"a lead byte before a line feed", "a\x81\nb", L"a", L"\r\nb"},
        {"0x80", "a\x80z", L"a", L"z"},
        {"0xff", "a\xffz", L"a", L"z"},
    };
    for (const Stray &each : strays) {
        Script({});
        Check(PlatformWrite(each.bytes.data(), each.bytes.size()), "written", each.name);
        Check(console.size() == each.before.size() + 1 + each.after.size() &&
                  console.compare(0, each.before.size(), each.before) == 0 &&
                  console[each.before.size()] != L'\0' &&
                  console.compare(each.before.size() + 1, std::wstring::npos, each.after) == 0,
              "one character for it, the rest as it is", each.name);
    }
}

// A console that takes part of a write, or nothing, or fails.
static void ConsoleFaultCases() {
    Script({{3, 0}, {1, 0}});
    Check(PlatformWrite(PauseBytes.data(), PauseBytes.size()),
          "short console writes: PlatformWrite succeeds");
    Check(console == PauseUnits, "short console writes: every character once, in order");
    Check(next_step == 3, "short console writes: the rest in one more write");

    Script({{4, 0}, {0, 0}});
    errno = 0;
    Check(!PlatformWrite(PauseBytes.data(), PauseBytes.size()),
          "nothing taken by the console: PlatformWrite fails");
    Check(errno == EIO, "nothing taken by the console: errno is EIO");
    Check(console == PauseUnits.substr(0, 4), "nothing taken by the console: what left stays");
    Check(next_step == 2, "nothing taken by the console: no write after it");

    // A failure after the first piece of a long text.
    const std::string text(100000, '7');
    Script({{TakeAll, 0}, {-1, ERROR_INVALID_HANDLE}});
    Check(!PlatformWrite(text.data(), text.size()), "a failed later piece: PlatformWrite fails");
    Check(next_step == 2, "a failed later piece: no write after it");
    Check(!console.empty() && console == std::wstring(console.size(), L'7'),
          "a failed later piece: the pieces before it stay");

    // Each system error a console write may meet, and the errno it reports.
    struct Failure {
        const char *name;
        unsigned long error;
        int errno_value;
    };
    const Failure failures_met[] = {
        {"no console's handle", ERROR_INVALID_HANDLE, EBADF},
        {"the console short of memory", ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {"the system short of memory", ERROR_OUTOFMEMORY, ENOMEM},
        {"the console's host gone", ERROR_BROKEN_PIPE, EPIPE},
        {"the console's host closing", ERROR_NO_DATA, EPIPE},
        {"the console's host not connected", ERROR_PIPE_NOT_CONNECTED, EPIPE},
        {"any other failure", ERROR_GEN_FAILURE, EIO},
    };
    for (const Failure &each : failures_met) {
        Script({{-1, each.error}});
        errno = 0;
        Check(!PlatformWrite(PauseBytes.data(), PauseBytes.size()), "PlatformWrite fails",
              each.name);
        Check(errno == each.errno_value, "errno names it", each.name);
        Check(next_step == 1, "no write after it", each.name);
    }
}

int main() {
    output_is_console = false;
    PlatformInit();
    FileCases();

    output_is_console = true;
    PlatformInit();
    ConsoleCases();
    ConsoleFaultCases();

    // The error stream is never the console's: a line there is bytes.
    Script({});
    PlatformWriteError(MenuLineBytes.data(), MenuLineBytes.size());
    Check(written[2] == MenuLineBytes && console.empty(),
          "the error stream at a console: its bytes through _write");

    return failures == 0 ? 0 : 1;
}
