/* pause_signals.cpp -- the signals during the pause: each that would end or
 * stop the program gives the terminal its settings back first, whenever it
 * comes, and then takes its usual effect; the continue tells the wait to
 * look again. Signals that a system may lack are named only where it has
 * them.
 *
 * Its promises, the functions that keep them, and the tests that hold them:
 * - every signal that ends the program, the real-time ones too, gives the
 *   settings back first and then ends it: OnEndingSignal (signals_test.py,
 *   instants_test.py, any_terminal_test.py);
 * - a stop gives them back and stops; once continued, the wait goes on:
 *   OnStopSignal, OnContinue (stops_test.py, shells_test.py);
 * - a SIGTTIN or SIGTTOU, the terminal's word to a job in its background,
 *   stops nothing in the foreground: OnStopSignal (stops_test.py);
 * - the job's own wait for the foreground is stopped by the terminal alone,
 *   in one step with its look at the foreground: StopUntilBroughtBack
 *   (stops_test.py, shells_test.py);
 * - a signal ignored or blocked when the pause began stays so, and every
 *   signal has its handling from before the pause once it ends:
 *   CatchSignals, ReleaseSignals (signals_test.py, any_terminal_test.py). */

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/posix/layer.h"

/* ============================ The signals =============================== */

/* Every catchable signal whose default action ends the process; the
 * real-time signals are added at run time. */
static const int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,  SIGUSR1,   SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGPROF, SIGVTALRM,
#ifdef SIGPOLL
    SIGPOLL,
#endif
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

/* The signals the pause keeps waiting, and with which every handler runs:
 * all of them, so that the set is whole before the first handler is put
 * in place (the blocked ones that do nothing, SIGCHLD, SIGWINCH and SIGURG,
 * are delivered at the next sleep, to no effect); set by CatchSignals. */
static sigset_t pause_signals;

/* The state that the pause's start (CatchSignals) records and its end
 * (ReleaseSignals) puts back: the signal mask from before the pause, which
 * the waits give back, and each signal's handling, and whether the pause
 * replaced it. */
static sigset_t entry_mask;
static struct sigaction saved_actions[NSIG];
static bool caught[NSIG];

/* Set by OnContinue, and cleared by TakeContinue and TakeReturn each. */
static volatile sig_atomic_t continued = 0;
static volatile sig_atomic_t returned = 0;

void BlockPauseSignals(void) {
    sigprocmask(SIG_BLOCK, &pause_signals, nullptr);
}

void UnblockPauseSignals(void) {
    sigprocmask(SIG_SETMASK, &entry_mask, nullptr);
}

const sigset_t *EntryMask(void) {
    return &entry_mask;
}

/* ============================ The handlers ============================== */

/* Route 'sig' through 'handler', the pause's signals waiting while it runs.
 * Safe in a handler. */
static void Catch(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = pause_signals;
    sigaction(sig, &action, nullptr);
}

/* In the handler of 'sig': let it take its default effect now, ending or
 * stopping the process. Once continued, it waits again, as it did when the
 * handler began. */
static void TakeDefaultAction(int sig) {
    Catch(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    sigprocmask(SIG_BLOCK, &only, nullptr);
}

/* A signal that ends the process: give the terminal its settings back
 * first. */
static void OnEndingSignal(int sig) {
    GiveBackSettings();
    TakeDefaultAction(sig);
}

/* A signal that stops the process: give the terminal its settings back and
 * stop. Once continued, catch the signal again, so that the next stop is
 * handled as this one; the interrupted wait then looks again, and takes
 * raw mode once the program is in the foreground. A SIGTTIN or SIGTTOU is
 * the terminal's word to a job in its background: one that finds the
 * program in the foreground (sent by hand, or brought back meanwhile)
 * stops nothing, and the wait goes on. */
static void OnStopSignal(int sig) {
    int saved_errno = errno;
    if (sig == SIGTSTP || !InTheForeground()) {
        GiveBackSettings();
        TakeDefaultAction(sig);
        Catch(sig, OnStopSignal);
    }
    errno = saved_errno;
}

/* The program has been continued, after any stop (SIGSTOP too, which no
 * handler sees): the interrupted wait looks at once whether it is in the
 * foreground and in its raw mode, and for a while after; and once there,
 * it writes its line again. */
static void OnContinue(int) {
    continued = 1;
    returned = 1;
}

/* Cleared only once seen set, so that a continue that lands between the
 * look and the clearing is never lost: it is the one seen. */
bool TakeContinue(void) {
    if (!continued) return false;
    continued = 0;
    return true;
}

bool TakeReturn(void) {
    if (!returned) return false;
    returned = 0;
    return true;
}

/* ============================ The pause's start and end ================= */

/* Route 'sig' through 'handler' for the time of the pause, unless it was
 * ignored (as under nohup) or blocked when the pause began: that stays so,
 * since every wait gives the mask from before the pause back, and a stop
 * signal left so will not stop the program. Asking for a signal's handling
 * fails only for a number that is no signal. */
static void CatchUnlessIgnored(int sig, void (*handler)(int)) {
    sigaction(sig, nullptr, &saved_actions[sig]);
    if (saved_actions[sig].sa_handler == SIG_IGN || sigismember(&entry_mask, sig)) return;
    Catch(sig, handler);
    caught[sig] = true;
}

void CatchSignals(void) {
    sigprocmask(SIG_BLOCK, nullptr, &entry_mask);
    sigfillset(&pause_signals);
    BlockPauseSignals();
    for (int sig : ending_signals) CatchUnlessIgnored(sig, OnEndingSignal);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) CatchUnlessIgnored(sig, OnEndingSignal);
#endif
    for (int sig : stop_signals) CatchUnlessIgnored(sig, OnStopSignal);
    CatchUnlessIgnored(SIGCONT, OnContinue);
}

void ReleaseSignals(void) {
    for (int sig = 1; sig < NSIG; sig++) {
        if (!caught[sig]) continue;
        sigaction(sig, &saved_actions[sig], nullptr);
        caught[sig] = false;
    }
}

/* ============================ The wait for the foreground =============== */

/* tcdrain, which a job in the background may no more do than change the
 * settings, has the terminal stop the job with SIGTTOU until it is
 * continued; SIGTTOU takes its default action meanwhile, so that the
 * terminal alone decides, in one step, whether the job is in its
 * background and stops: a job that fg brings back before the stop takes
 * effect is not stopped (a SIGTTOU that a handler had taken could no
 * longer be called back). Any return but a failure means a look again (a
 * job brought back in the very instant tcdrain asks returns at once); an
 * orphaned process group or a hung-up terminal fails with EIO. */
bool TerminalCanStopTheJob(void) {
    return caught[SIGTTOU];
}

bool StopUntilBroughtBack(void) {
    Catch(SIGTTOU, SIG_DFL);
    bool waited = tcdrain(STDIN_FILENO) == 0 || errno == EINTR;
    Catch(SIGTTOU, OnStopSignal);
    return waited;
}
