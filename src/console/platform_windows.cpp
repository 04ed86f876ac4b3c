/* platform_windows.cpp -- the console's platform part on Windows, on the C
 * runtime in msvcrt.dll and the console functions of KERNEL32.dll: block
 * reads of standard input with _read; writes of standard output with
 * WriteConsoleW at a console and with _write anywhere else; and the wait for
 * one key at the console with _getch.
 *
 * Standard input is read in binary mode, so the reader sees the same bytes as
 * on POSIX systems (a carriage return is white space to it, and a Ctrl-Z in a
 * pipe is an ordinary byte); at a console, Ctrl-Z at the start of a line
 * still ends the input, since the console then delivers no bytes.
 *
 * A console holds characters, not bytes: the texts, stored in code page 936
 * (GBK), reach it converted to UTF-16 with MultiByteToWideChar, so that they
 * read the same at a console of any code page, which the program neither
 * sets nor asks. Anything else (a file, a pipe, the NUL device) gets the
 * stored bytes as they are, through the runtime's text mode, which ends
 * lines with CR LF; the console is given CR LF too, as it was when it got
 * those bytes.
 *
 * The pause needs no command processor: the program waits for the key
 * itself, so what runs at the end of the run is never chosen by the
 * environment (COMSPEC, PATH, the current folder). */

#include <conio.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <windows.h>

#include "console/platform.h"

/* Standard output when it is a console, else null: PlatformInit decides
 * once, for the whole run. */
static HANDLE console_output;

/* ============================ The start and reading ===================== */

/* Binary standard input; standard output as the runtime opened it, and
 * whether it is a console (only a console has a console mode). */
void PlatformInit(void) {
    _setmode(0, _O_BINARY);
    HANDLE output = (HANDLE)_get_osfhandle(1);
    DWORD mode;
    if (GetConsoleMode(output, &mode)) console_output = output;
}

/* msvcrt's _read already answers a pipe whose writer has gone with 0, the
 * end of input; -1 is a real failure. */
long PlatformRead(char *buf, size_t size) {
    return _read(0, buf, (unsigned)size);
}

/* ============================ Writing bytes ============================= */

/* Write all 'size' bytes at 'buf' to descriptor 'fd'. Returns false, with
 * errno set, when a write failed. */
static bool WriteAll(int fd, const char *buf, size_t size) {
    while (size > 0) {
        int n = _write(fd, buf, (unsigned)size);
        if (n < 0) return false;
        if (n == 0) {
            /* Nothing taken and no error: the device is full. */
            errno = ENOSPC;
            return false;
        }
        buf += n;
        size -= (size_t)n;
    }
    return true;
}

/* ============================ Writing to a console ====================== */

/* The code page the texts are stored in. */
const UINT TextsCodePage = 936;

/* The most bytes converted and written at once. Each byte gives at most two
 * UTF-16 units (a line feed gives CR LF; code page 936 has no character
 * outside the Basic Multilingual Plane, so no other character takes more
 * units than bytes), so that one piece fills at most 'wide', 32 KB: the
 * console of an older Windows takes no more than 64 KB in one write. */
const size_t PieceSize = 8 * 1024;

/* One piece, converted. */
static wchar_t wide[2 * PieceSize];

/* The length of the first piece of the 'size' bytes at 'text': all of them
 * when they fit in PieceSize, else as many whole characters as fit, so that
 * a lead byte is never parted from the byte after it (each piece is
 * converted on its own). */
static size_t PieceLength(const char *text, size_t size) {
    if (size <= PieceSize) return size;
    size_t len = 0;
    for (;;) {
        size_t next = len + (IsDBCSLeadByteEx(TextsCodePage, (BYTE)text[len]) ? 2 : 1);
        if (next > PieceSize) return len;
        len = next;
    }
}

/* Convert the 'size' bytes at 'text' (at most PieceSize) into 'wide', each
 * line feed as CR LF. A byte that begins no character becomes the code
 * page's default character, never nothing. Returns the number of units. */
static size_t Widen(const char *text, size_t size) {
    size_t len = 0;
    while (size > 0) {
        const char *feed = (const char *)memchr(text, '\n', size);
        size_t line = feed ? (size_t)(feed - text) : size;
        /* An empty line is no conversion: MultiByteToWideChar refuses it. */
        if (line > 0) {
            len += (size_t)MultiByteToWideChar(TextsCodePage, 0, text, (int)line, wide + len,
                                               (int)(sizeof wide / sizeof *wide - len));
        }
        if (feed) {
            wide[len++] = L'\r';
            wide[len++] = L'\n';
            line++;
        }
        text += line;
        size -= line;
    }
    return len;
}

/* The errno value for 'error', what GetLastError gave for a failed console
 * write: a handle that is no console's output, memory that the console ran
 * short of, a console whose host has gone (its connection a pipe) as the
 * runtime names them; any other, an input/output error. */
static int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return EPIPE;
        default:
            return EIO;
    }
}

/* Write all 'size' units at 'text' to the console. Returns false, with errno
 * set, when a write failed. */
static bool WriteWide(const wchar_t *text, size_t size) {
    while (size > 0) {
        DWORD n;
        if (!WriteConsoleW(console_output, text, (DWORD)size, &n, nullptr)) {
            errno = ErrnoOf(GetLastError());
            return false;
        }
        if (n == 0) {
            /* Nothing taken and no error: it would take nothing again. */
            errno = EIO;
            return false;
        }
        text += n;
        size -= n;
    }
    return true;
}

/* Write the 'size' bytes at 'text' to the console, converted piece by
 * piece. Returns false, with errno set, when a write failed. */
static bool WriteToConsole(const char *text, size_t size) {
    while (size > 0) {
        size_t piece = PieceLength(text, size);
        if (!WriteWide(wide, Widen(text, piece))) return false;
        text += piece;
        size -= piece;
    }
    return true;
}

/* ============================ The two streams =========================== */

bool PlatformWrite(const char *buf, size_t size) {
    if (console_output) return WriteToConsole(buf, size);
    return WriteAll(1, buf, size);
}

void PlatformWriteError(const char *text, size_t size) {
    WriteAll(2, text, size);
}

/* ============================ The wait for a key ======================== */

/* A console, and not the NUL device, which _isatty also counts as a
 * character device: only a console has a console mode. */
bool PlatformAtConsole(void) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

/* _getch takes one key without echo and without waiting for Enter; the rest
 * of a paste, or the keys typed meanwhile, are dropped after it. _getch
 * reports no failure. A console program is never stopped and brought back,
 * so the line is never written again. */
void PlatformWaitForKey(const char *, size_t) {
    _getch();
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}
