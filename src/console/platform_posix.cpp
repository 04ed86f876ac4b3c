/* platform_posix.cpp -- the console's platform part on Linux and other POSIX
 * systems: block reads of standard input, whole writes of standard output,
 * and the wait for one key at the pause, with the terminal in raw mode for
 * that key and always restored, whatever signal arrives meanwhile. */

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform.h"

/* ============================ Reading and writing ======================= */

/* Whether standard input is a terminal; set once, at the start. */
static bool input_is_terminal;

void PlatformInit(void) {
    input_is_terminal = isatty(STDIN_FILENO);
}

/* Wait until 'fd' is ready for 'events'. Returns false, with errno set, when
 * it cannot wait. */
static bool WaitUntilReady(int fd, short events) {
    struct pollfd ready = {fd, events, 0};
    for (;;) {
        if (poll(&ready, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

/* After a read or write on 'fd' failed with errno: true when it only was
 * interrupted by a signal, or would have had to wait on a descriptor that
 * whoever opened it left in non-blocking mode, and should be tried again.
 * In that second case this waits in poll until 'fd' is ready for 'events'.
 * False for a real failure, with errno saying why. */
static bool WaitToRetry(int fd, short events) {
    if (errno == EINTR) return true;
    if (errno == EAGAIN) return WaitUntilReady(fd, events);
#if EWOULDBLOCK != EAGAIN
    /* The same, on a system that gives it a name of its own. */
    if (errno == EWOULDBLOCK) return WaitUntilReady(fd, events);
#endif
    return false;
}

/* True when a read of 0 bytes from the terminal may mean "nothing yet"
 * rather than the end of input: in non-canonical mode, where no key ends the
 * input; with VMIN 0, as a crashed full-screen program may leave the
 * terminal, a read returns at once with nothing. A terminal that has hung up
 * has no settings to read. */
static bool ZeroMeansNothingYet(void) {
    struct termios now;
    return tcgetattr(STDIN_FILENO, &now) == 0 && !(now.c_lflag & ICANON);
}

/* A read of 0 bytes at a terminal that may mean "nothing yet" is followed by
 * a wait in poll, so that such a terminal behaves like any other; 0 bytes
 * once poll has said "readable" is the end (a hang-up: on Linux the
 * terminal then has no settings either, but a system that keeps them would
 * go round poll and read for ever). Every other read goes first, without
 * poll: a job in the background then learns at once that it may not read
 * the terminal, rather than waiting for keys it cannot have. */
long PlatformRead(char *buf, size_t size) {
    bool waited = false;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, size);
        if (n > 0) return (long)n;
        if (n == 0) {
            if (waited || !input_is_terminal || !ZeroMeansNothingYet()) return 0;
            if (!WaitUntilReady(STDIN_FILENO, POLLIN)) return -1;
            waited = true;
        } else if (!WaitToRetry(STDIN_FILENO, POLLIN)) {
            return -1;
        }
    }
}

/* Write all 'size' bytes at 'buf' to 'fd', waiting out what WaitToRetry
 * waits out. Returns false, with errno set, when a write failed. */
static bool WriteAll(int fd, const char *buf, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, buf, size);
        if (n < 0) {
            if (WaitToRetry(fd, POLLOUT)) continue;
            return false;
        }
        buf += n;
        size -= (size_t)n;
    }
    return true;
}

bool PlatformWrite(const char *buf, size_t size) {
    return WriteAll(STDOUT_FILENO, buf, size);
}

void PlatformWriteError(const char *text, size_t size) {
    WriteAll(STDERR_FILENO, text, size);
}

bool PlatformAtConsole(void) {
    return input_is_terminal;
}

/* ============================ Raw mode for the pause ==================== */

/* The terminal's own settings from before the pause, and the raw ones it is
 * given while the pause waits. */
static struct termios saved_termios;
static struct termios raw_termios;

/* True while the pause has the terminal in raw mode; read by the handlers. */
static volatile sig_atomic_t raw_mode_on = 0;

/* Each signal's handling from before the pause, and whether the pause
 * replaced it (see the signals below). */
static struct sigaction saved_actions[NSIG];
static bool caught[NSIG];

/* Give the terminal 'settings', trying again when a signal interrupts.
 * Returns false when they cannot be set. Safe in a signal handler. */
static bool SetTerminal(const struct termios *settings) {
    for (;;) {
        if (tcsetattr(STDIN_FILENO, TCSANOW, settings) == 0) return true;
        if (errno != EINTR) return false;
    }
}

/* True when the program may change the terminal's settings: its process
 * group is in the foreground of the terminal, or the terminal is not the
 * program's controlling terminal at all (tcgetpgrp then fails with ENOTTY),
 * as under setsid or su -c, or when another terminal is its standard input:
 * no job control applies there, and that terminal is the program's own. A
 * job in the background leaves the settings to the job in the foreground,
 * and a terminal that has hung up has none. Safe in a signal handler. */
static bool HasTerminal(void) {
    pid_t group = tcgetpgrp(STDIN_FILENO);
    if (group == -1) return errno == ENOTTY;
    return group == getpgrp();
}

/* Switch the terminal to reading single keys: no line editing, no echo, and
 * no keys with special meaning, so that Ctrl-C, Ctrl-Z, Ctrl-S and the like
 * count as key presses too. Returns false when the settings cannot be read
 * or changed, and the terminal is then left alone. */
static bool EnableRawMode(void) {
    /* In the background, setting the terminal stops the program (SIGTTOU)
     * until it is brought back, when raw mode is taken (OnStopSignal); with
     * SIGTTOU ignored it would change the settings under the job in the
     * foreground instead. */
    if (!caught[SIGTTOU] && !HasTerminal()) return false;
    if (tcgetattr(STDIN_FILENO, &saved_termios) == -1) return false;
    raw_termios = saved_termios;
    raw_termios.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw_termios.c_iflag &= ~(tcflag_t)(IXON);
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
    raw_mode_on = 1;
    if (!SetTerminal(&raw_termios)) {
        raw_mode_on = 0;
        return false;
    }
    return true;
}

/* Put the terminal's own settings back while the program has the terminal
 * (HasTerminal): a job sent to the background meanwhile gave them back at
 * its stop, and a terminal that has hung up has none. */
static void DisableRawMode(void) {
    raw_mode_on = 0;
    if (HasTerminal()) SetTerminal(&saved_termios);
}

/* True while the pause has the terminal in raw mode and the program may
 * change its settings (HasTerminal). Safe in a signal handler. */
static bool RawModeIsOurs(void) {
    /* Off only for a signal in the instant before raw mode is taken or
     * after it is given back, which no test can aim at. */
    if (!raw_mode_on) return false; /* GCOVR_EXCL_BR_LINE: a race */
    return HasTerminal();
}

/* ============================ The coverage build ======================== */

/* A signal's default action ends or stops the process without writing the
 * counters of the coverage build (SQ_STACK_COVERAGE), which would then show
 * the handlers as never run: that build writes them first, and counts
 * afresh from there. The pause's handlers run while the program waits in a
 * read, outside the C library, so gcov's own writing is safe there. Other
 * builds have no counters and no code here. */
#ifdef SQ_STACK_COVERAGE
extern "C" void __gcov_dump(void);
extern "C" void __gcov_reset(void);
#define SAVE_COVERAGE() (__gcov_dump(), __gcov_reset())
#else
#define SAVE_COVERAGE() ((void)0)
#endif

/* ============================ Signals during the pause ================== */

/* Every catchable signal whose default action ends the process; the
 * real-time signals are added at run time. */
static const int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGPROF, SIGPOLL, SIGVTALRM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

/* The signals that stop the process: Ctrl-Z's, and those the terminal sends
 * a job in the background that reads it or changes its settings. */
static const int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

/* Route 'sig' through 'handler'. While a handler runs, the stop signals wait:
 * so a handler may set the terminal even from the background (SIGTTOU would
 * stop it there) and is not stopped halfway. Safe in a handler. */
static void Catch(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int stop : stop_signals) sigaddset(&action.sa_mask, stop);
    sigaction(sig, &action, nullptr);
}

/* Let 'sig' take its default effect now: end or stop the process. */
static void TakeDefaultAction(int sig) {
    Catch(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    SAVE_COVERAGE();
    raise(sig);
}

/* Put the terminal's own settings back for a signal's default action, when
 * the pause has it in raw mode and the program has it at all. */
static void RestoreBeforeSignal(void) {
    if (RawModeIsOurs()) SetTerminal(&saved_termios);
}

/* A signal that ends the process: restore the terminal first. */
static void OnEndingSignal(int sig) {
    RestoreBeforeSignal();
    TakeDefaultAction(sig);
}

/* A signal that stops the process: restore the terminal and stop. Once
 * continued, catch the signal again, so that the next stop is handled as
 * this one, and bring raw mode back when the program has the terminal, so
 * that the pause still waits for its key (a job continued in the background
 * takes raw mode when it is brought to the foreground, by this same path). */
static void OnStopSignal(int sig) {
    int saved_errno = errno;
    RestoreBeforeSignal();
    TakeDefaultAction(sig);
    Catch(sig, OnStopSignal);
    if (RawModeIsOurs()) SetTerminal(&raw_termios);
    errno = saved_errno;
}

/* Route 'sig' through 'handler' for the time of the pause, unless it was
 * ignored when the program started (as under nohup): that stays so. Asking
 * for a signal's handling fails only for a number that is no signal. */
static void CatchUnlessIgnored(int sig, void (*handler)(int)) {
    sigaction(sig, nullptr, &saved_actions[sig]);
    if (saved_actions[sig].sa_handler == SIG_IGN) return;
    Catch(sig, handler);
    caught[sig] = true;
}

/* Catch every signal that would end or stop the process during the pause. */
static void CatchSignals(void) {
    for (int sig : ending_signals) CatchUnlessIgnored(sig, OnEndingSignal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) CatchUnlessIgnored(sig, OnEndingSignal);
    for (int sig : stop_signals) CatchUnlessIgnored(sig, OnStopSignal);
}

/* Give every caught signal back its handling from before the pause. */
static void ReleaseSignals(void) {
    for (int sig = 1; sig < NSIG; sig++) {
        if (!caught[sig]) continue;
        sigaction(sig, &saved_actions[sig], nullptr);
        caught[sig] = false;
    }
}

/* ============================ The wait for a key ======================== */

/* Read one key press. A key that sends several bytes (an arrow key, say)
 * arrives in one piece and is read whole. Returns 1 for a key; 0 when the
 * terminal has hung up and there is nothing to read; -1 when the read
 * failed, with errno saying why (the terminal hung up while the read waited,
 * or a job in the background may not read it). */
static int ReadKey(void) {
    char key[32];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, key, sizeof key);
        if (n > 0) return 1;
        if (n == 0) return 0;
        if (!WaitToRetry(STDIN_FILENO, POLLIN)) return -1;
    }
}

/* Once the key has come, whatever else is pending (the rest of a paste) is
 * discarded, so that none of it reaches the shell; a read that brought no
 * key leaves the input alone, since what is there was typed for another
 * program. A key typed before the pause still counts. The errno of a failed
 * read outlives the settings' restoring. */
bool PlatformWaitForKey(void) {
    int error = 0;
    CatchSignals();
    if (EnableRawMode()) {
        int got = ReadKey();
        if (got > 0) tcflush(STDIN_FILENO, TCIFLUSH);
        if (got < 0) error = errno;
        DisableRawMode();
    }
    ReleaseSignals();
    errno = error;
    return error == 0;
}
