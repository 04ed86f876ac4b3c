/* platform_posix.cpp -- the console's platform part on Linux and other POSIX
 * systems: block reads of standard input, whole writes of standard output,
 * and a "press any key" pause that puts the terminal in raw mode for one key
 * and always restores it. */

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

size_t PlatformRead(char *buf, size_t size) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, size);
        if (n >= 0) return (size_t)n;
        if (errno != EINTR) return 0;
    }
}

void PlatformWrite(const char *buf, size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, buf, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        buf += n;
        size -= (size_t)n;
    }
}

/* ============================ Raw mode for the pause ==================== */

/* The terminal's settings from before the pause, restored afterwards. */
static struct termios saved_termios;

/* True while the terminal is in raw mode; read by the signal handler. */
static volatile sig_atomic_t raw_mode_on = 0;

/* Signals that could end the process while it waits for the key; the
 * handler restores the terminal before the signal takes its usual effect. */
static const int fatal_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
static const int fatal_signal_count = sizeof fatal_signals / sizeof fatal_signals[0];
static struct sigaction saved_actions[fatal_signal_count];

/* Put the terminal back as it was, if raw mode is on. Safe in a handler. */
static void DisableRawMode(void) {
    if (raw_mode_on) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_mode_on = 0;
    }
}

/* Restore the terminal, then let the signal do what it would have done. */
static void OnFatalSignal(int sig) {
    DisableRawMode();
    signal(sig, SIG_DFL);
    raise(sig);
}

/* Route the fatal signals through OnFatalSignal for the time of the pause. */
static void CatchFatalSignals(void) {
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < fatal_signal_count; i++)
        sigaction(fatal_signals[i], &action, &saved_actions[i]);
}

/* Give the fatal signals back their earlier handling. */
static void ReleaseFatalSignals(void) {
    for (int i = 0; i < fatal_signal_count; i++)
        sigaction(fatal_signals[i], &saved_actions[i], nullptr);
}

/* Switch the terminal to reading single keys: no line editing, no echo, and
 * no keys with special meaning, so that Ctrl-C, Ctrl-Z, Ctrl-S and the like
 * count as key presses too. Returns false when the settings cannot be read
 * or changed, and the terminal is then left alone. */
static bool EnableRawMode(void) {
    if (tcgetattr(STDIN_FILENO, &saved_termios) == -1) return false;
    struct termios raw = saved_termios;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(tcflag_t)(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    CatchFatalSignals();
    raw_mode_on = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == -1) {
        raw_mode_on = 0;
        ReleaseFatalSignals();
        return false;
    }
    return true;
}

/* Wait for one key press at the terminal. A key that sends several bytes
 * (an arrow key, say) arrives in one piece and is read whole, so none of it
 * is left over for the shell. */
static void WaitForKey(void) {
    if (!EnableRawMode()) return;
    char key[32];
    while (read(STDIN_FILENO, key, sizeof key) == -1 && errno == EINTR) {
    }
    DisableRawMode();
    ReleaseFatalSignals();
}

/* ============================ End of the run ============================ */

/* Ask for a key and, when a person is at the terminal, wait for it. */
void ConsolePause(void) {
    ConsoleWriteText("请按任意键继续. . .");
    ConsoleFlush();
    if (isatty(STDIN_FILENO)) WaitForKey();
    ConsoleWriteText("\n");
    ConsoleFlush();
}
