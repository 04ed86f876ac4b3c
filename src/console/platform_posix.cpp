/* platform_posix.cpp -- the console's platform part on Linux and other POSIX
 * systems: block reads of standard input, whole writes of standard output,
 * and a "press any key" pause that puts the terminal in raw mode for one key
 * and always restores it, whatever signal arrives meanwhile. */

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/input.h"
#include "console/output.h"
#include "console/platform.h"

/* ============================ Reading and writing ======================= */

/* Nothing to prepare: the descriptors are used as they are. */
void PlatformInit(void) {}

/* Wait until 'fd' is ready for 'events', for a descriptor that whoever
 * opened it left in non-blocking mode. Returns false when it cannot wait. */
static bool WaitUntilReady(int fd, short events) {
    struct pollfd ready = {fd, events, 0};
    for (;;) {
        if (poll(&ready, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

/* True when a read or write failed only because it would have had to wait,
 * or was interrupted by a signal, and should be tried again. */
static bool TryAgain(int fd, short events) {
    if (errno == EINTR) return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return WaitUntilReady(fd, events);
    return false;
}

size_t PlatformRead(char *buf, size_t size) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, size);
        if (n >= 0) return (size_t)n;
        if (!TryAgain(STDIN_FILENO, POLLIN)) return 0;
    }
}

void PlatformWrite(const char *buf, size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, buf, size);
        if (n < 0) {
            if (TryAgain(STDOUT_FILENO, POLLOUT)) continue;
            return;
        }
        buf += n;
        size -= (size_t)n;
    }
}

/* ============================ Raw mode for the pause ==================== */

/* The terminal's own settings from before the pause, and the raw ones it is
 * given while the pause waits. */
static struct termios saved_termios;
static struct termios raw_termios;

/* True while the pause has the terminal in raw mode; read by the handlers. */
static volatile sig_atomic_t raw_mode_on = 0;

/* Give the terminal 'settings'. Safe in a signal handler. */
static void SetTerminal(const struct termios *settings) {
    tcsetattr(STDIN_FILENO, TCSANOW, settings);
}

/* Switch the terminal to reading single keys: no line editing, no echo, and
 * no keys with special meaning, so that Ctrl-C, Ctrl-Z, Ctrl-S and the like
 * count as key presses too. Returns false when the settings cannot be read
 * or changed, and the terminal is then left alone. */
static bool EnableRawMode(void) {
    if (tcgetattr(STDIN_FILENO, &saved_termios) == -1) return false;
    raw_termios = saved_termios;
    raw_termios.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw_termios.c_iflag &= ~(tcflag_t)(IXON);
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
    raw_mode_on = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios) == -1) {
        raw_mode_on = 0;
        return false;
    }
    return true;
}

/* Put the terminal's own settings back. */
static void DisableRawMode(void) {
    raw_mode_on = 0;
    SetTerminal(&saved_termios);
}

/* ============================ Signals during the pause ================== */

/* Every catchable signal whose default action ends the process (the
 * real-time signals are added at run time), and SIGTSTP, which stops it. */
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

/* Each signal's handling from before the pause, and whether the pause
 * replaced it. */
static struct sigaction saved_actions[NSIG];
static bool caught[NSIG];

/* Route 'sig' through 'handler'. Safe in a handler. */
static void Catch(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

/* Let 'sig' take its default effect now: end or stop the process. */
static void TakeDefaultAction(int sig) {
    Catch(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

/* A signal that ends the process: restore the terminal first. */
static void OnEndingSignal(int sig) {
    if (raw_mode_on) SetTerminal(&saved_termios);
    TakeDefaultAction(sig);
}

/* SIGTSTP: restore the terminal and stop; once continued, take the signal
 * again and bring raw mode back, so that the pause still waits for a key. */
static void OnStopSignal(int sig) {
    int saved_errno = errno;
    if (raw_mode_on) SetTerminal(&saved_termios);
    TakeDefaultAction(sig);
    Catch(sig, OnStopSignal);
    if (raw_mode_on) SetTerminal(&raw_termios);
    errno = saved_errno;
}

/* Route 'sig' through 'handler' for the time of the pause, unless it was
 * ignored when the program started (as under nohup): that stays so. */
static void CatchUnlessIgnored(int sig, void (*handler)(int)) {
    if (sigaction(sig, nullptr, &saved_actions[sig]) == -1) return;
    if (saved_actions[sig].sa_handler == SIG_IGN) return;
    Catch(sig, handler);
    caught[sig] = true;
}

/* Catch every signal that would end or stop the process during the pause. */
static void CatchSignals(void) {
    for (int sig : ending_signals) CatchUnlessIgnored(sig, OnEndingSignal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) CatchUnlessIgnored(sig, OnEndingSignal);
    CatchUnlessIgnored(SIGTSTP, OnStopSignal);
}

/* Give every caught signal back its handling from before the pause. */
static void ReleaseSignals(void) {
    for (int sig = 1; sig < NSIG; sig++) {
        if (!caught[sig]) continue;
        sigaction(sig, &saved_actions[sig], nullptr);
        caught[sig] = false;
    }
}

/* ============================ End of the run ============================ */

/* Wait for one key press at the terminal. A key that sends several bytes
 * (an arrow key, say) arrives in one piece and is read whole; whatever else
 * is pending then (the rest of a paste) is discarded, so that none of it
 * reaches the shell. A key typed before the pause still counts. */
static void WaitForKey(void) {
    CatchSignals();
    if (EnableRawMode()) {
        char key[32];
        while (read(STDIN_FILENO, key, sizeof key) == -1 && TryAgain(STDIN_FILENO, POLLIN)) {
        }
        tcflush(STDIN_FILENO, TCIFLUSH);
        DisableRawMode();
    }
    ReleaseSignals();
}

/* Ask for a key and, when a person is at the terminal, wait for it. */
void ConsolePause(void) {
    ConsoleWriteText("请按任意键继续. . .");
    ConsoleFlush();
    if (isatty(STDIN_FILENO)) WaitForKey();
    ConsoleWriteText("\n");
    ConsoleFlush();
}
