/* io.cpp -- the POSIX platform's reads and writes: block reads of standard
 * input, whole writes of standard output and of the error stream, in UTF-8
 * at a terminal that reads it (charset.h), else as the texts are stored.
 *
 * Its promises, the functions that keep them, and the tests that hold them:
 * - a pipe or a file gets the texts as stored, and never looks at the
 *   locale: PlatformInit (pipes/, any_terminal_test.py,
 *   character_sets_test.py's file under every locale);
 * - a descriptor left non-blocking changes nothing, but a hang-up at a
 *   terminal in non-canonical mode is the end: PlatformRead, WriteAll,
 *   ReadyToRetry (hostile_pipes_test.py, any_terminal_test.py);
 * - a job in the background learns at once that it may not read:
 *   PlatformRead reads before it polls (stops_test.py);
 * - a write is whole, or fails with errno for the one line of output.h:
 *   WriteAll (faults_test.py). */

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform.h"
#include "console/posix/charset.h"
#include "console/posix/layer.h"

/* ============================ The run's terminals ====================== */

/* What the run's standard input and output are: set by PlatformInit alone,
 * once at the start, for the whole run. Whether they are terminals; whether
 * the terminal reads UTF-8, for the texts shown there and the keys typed
 * there; and whether the texts are converted to UTF-8 on their way out. A
 * pipe or a file gets the texts as they are stored, whatever the locale,
 * and where neither is a terminal the locale is never looked at. */
static struct {
    bool input_is_terminal;
    bool output_is_terminal;
    bool reads_utf8;
    bool converted;
} run;

void PlatformInit(void) {
    run.input_is_terminal = isatty(STDIN_FILENO);
    run.output_is_terminal = isatty(STDOUT_FILENO);
    run.reads_utf8 =
        (run.input_is_terminal || run.output_is_terminal) && CharsetTerminalReadsUtf8();
    run.converted = run.output_is_terminal && run.reads_utf8 && CharsetOpen(SQ_STACK_TEXTS_CHARSET);
}

bool OutputIsTerminal(void) {
    return run.output_is_terminal;
}

bool TerminalReadsUtf8(void) {
    return run.reads_utf8;
}

/* ============================ Reading and writing ======================= */

/* Wait until 'fd' is ready for 'events'. Returns false, with errno set, when
 * it cannot wait. The program catches no signal while it reads or writes
 * (the pause's own wait is apart, wait_for_key.cpp), so no signal
 * interrupts this or them: a stop and a continue resume them. */
static bool WaitUntilReady(int fd, short events) {
    struct pollfd ready = {fd, events, 0};
    return poll(&ready, 1, -1) >= 0;
}

/* After a read or write on 'fd' failed with errno: true when it should be
 * tried again, because 'fd' was left non-blocking and had to wait (then
 * once poll says it is ready for 'events'). False for a real failure, with
 * errno saying why. */
static bool ReadyToRetry(int fd, short events) {
    if (errno == EAGAIN) return WaitUntilReady(fd, events);
#if EWOULDBLOCK != EAGAIN
    /* The same, on a system that gives it a name of its own. */
    if (errno == EWOULDBLOCK) return WaitUntilReady(fd, events);
#endif
    return false;
}

/* True when a read of 0 bytes from the terminal may mean "nothing yet": in
 * non-canonical mode (VMIN 0, as a crashed full-screen program may leave
 * it), where no key ends the input. A hung-up terminal has no settings. */
static bool ZeroMeansNothingYet(void) {
    struct termios now;
    return tcgetattr(STDIN_FILENO, &now) == 0 && !(now.c_lflag & ICANON);
}

/* Reads first and polls only after a read of "nothing yet", so that a job in
 * the background learns at once that it may not read the terminal. 0 bytes
 * after poll said "readable" is the end, whatever the settings say. */
long PlatformRead(char *buf, size_t size) {
    bool waited = false;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, size);
        if (n > 0) return (long)n;
        if (n == 0) {
            if (waited || !run.input_is_terminal || !ZeroMeansNothingYet()) return 0;
            if (!WaitUntilReady(STDIN_FILENO, POLLIN)) return -1;
            waited = true;
        } else if (!ReadyToRetry(STDIN_FILENO, POLLIN)) {
            return -1;
        }
    }
}

/* Write all 'size' bytes at 'buf' to 'fd', waiting out what ReadyToRetry
 * waits out. Returns false, with errno set, when a write failed. */
static bool WriteAll(int fd, const char *buf, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, buf, size);
        if (n < 0) {
            if (ReadyToRetry(fd, POLLOUT)) continue;
            return false;
        }
        buf += n;
        size -= (size_t)n;
    }
    return true;
}

/* Write all 'size' bytes at 'buf' to standard output, as WriteAll does. */
static bool WriteOut(const char *buf, size_t size) {
    return WriteAll(STDOUT_FILENO, buf, size);
}

bool PlatformWrite(const char *buf, size_t size) {
    if (run.converted) return CharsetWrite(buf, size, WriteOut);
    return WriteOut(buf, size);
}

void PlatformWriteError(const char *text, size_t size) {
    WriteAll(STDERR_FILENO, text, size);
}

bool PlatformAtConsole(void) {
    return run.input_is_terminal;
}
