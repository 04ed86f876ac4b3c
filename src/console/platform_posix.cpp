/* platform_posix.cpp -- the console's platform part on Linux and the other
 * POSIX systems: block reads of standard input; whole writes of standard
 * output, in UTF-8 at a terminal whose locale speaks it (charset_posix.h),
 * else as the texts are stored; and the wait for one key at the pause, with
 * the terminal in raw mode for that key while the program is in its
 * foreground, and always restored, whatever signal arrives meanwhile and
 * whenever it arrives, and whoever moves the foreground. Signals that a
 * system may lack are named only where it has them. */

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/charset_posix.h"
#include "console/key_posix.h"
#include "console/platform.h"

/* ============================ Reading and writing ======================= */

/* Whether standard input and standard output are terminals; whether the
 * terminal reads UTF-8, for the texts shown there and the keys typed there;
 * and whether the texts are converted to UTF-8 on their way out. All set
 * once, at the start, for the whole run. A pipe or a file gets the texts as
 * they are stored, whatever the locale, and where neither is a terminal the
 * locale is never looked at. */
static bool input_is_terminal;
static bool output_is_terminal;
static bool terminal_reads_utf8;
static bool output_converted;

void PlatformInit(void) {
    input_is_terminal = isatty(STDIN_FILENO);
    output_is_terminal = isatty(STDOUT_FILENO);
    terminal_reads_utf8 = (input_is_terminal || output_is_terminal) && CharsetTerminalReadsUtf8();
    output_converted =
        output_is_terminal && terminal_reads_utf8 && CharsetOpen(SQ_STACK_TEXTS_CHARSET);
}

/* Wait until 'fd' is ready for 'events'. Returns false, with errno set, when
 * it cannot wait. The program catches no signal while it reads or writes
 * (the pause's own wait is apart), so no signal interrupts this or them: a
 * stop and a continue resume them. */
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
            if (waited || !input_is_terminal || !ZeroMeansNothingYet()) return 0;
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
    if (output_converted) return CharsetWrite(buf, size, WriteOut);
    return WriteOut(buf, size);
}

void PlatformWriteError(const char *text, size_t size) {
    WriteAll(STDERR_FILENO, text, size);
}

bool PlatformAtConsole(void) {
    return input_is_terminal;
}

/* ============================ The terminal's settings =================== */

/* The terminal's own settings, and the raw ones the pause gave it, as the
 * terminal keeps them. Both are copied whole, padding and all, so that two
 * settings compare as bytes (StillRaw). */
static struct termios saved_termios;
static struct termios raw_termios;

/* True while the pause holds raw mode. It changes only with the pause's
 * signals blocked, in the same step as the settings (HoldRawMode,
 * GiveBackSettings), so a handler never finds the two disagreeing. */
static volatile sig_atomic_t raw_mode_on = 0;

/* Give the terminal 'settings'. Returns false when they cannot be set.
 * Called only with the pause's signals blocked, so no signal interrupts it.
 * Safe in a signal handler. */
static bool SetTerminal(const struct termios *settings) {
    return tcsetattr(STDIN_FILENO, TCSANOW, settings) == 0;
}

/* True when the terminal's settings are the raw ones the pause gave it last,
 * byte for byte: none that another program sets, since the pause's raw mode
 * bears a mark of its own (TakeSettings). Safe in a signal handler. */
static bool StillRaw(void) {
    struct termios now;
    memset(&now, 0, sizeof now);
    return tcgetattr(STDIN_FILENO, &now) == 0 && memcmp(&now, &raw_termios, sizeof now) == 0;
}

/* Take the terminal's settings now as its own, and make the raw ones from
 * them: no line editing, no echo, and no keys with special meaning, so that
 * Ctrl-C, Ctrl-Z, Ctrl-S and the like count as key presses too. Settings
 * that are the pause's own raw ones are never the terminal's own: a shell
 * that kept them for the stopped job and put them back at fg (ksh93, fish)
 * leaves the terminal's own as they were taken before. The raw ones read a
 * key as soon as it comes (VMIN 1), and their inter-byte timer (VTIME 1),
 * which does nothing when a single byte satisfies a read, is their mark:
 * the raw mode of line editors and full-screen programs has VTIME 0
 * (busybox's editor's is otherwise byte for byte the pause's). A terminal
 * whose settings cannot be read (it has hung up) cannot be set either, so
 * what is made then is never given to it. Safe in a signal handler. */
static void TakeSettings(void) {
    if (StillRaw()) return;
    tcgetattr(STDIN_FILENO, &saved_termios);
    memcpy(&raw_termios, &saved_termios, sizeof raw_termios);
    raw_termios.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw_termios.c_iflag &= ~(tcflag_t)(IXON);
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 1;
}

/* True when the program may set the terminal's settings: its process group
 * is in the terminal's foreground, or the terminal is not its controlling
 * one (tcgetpgrp fails with ENOTTY: under setsid or su -c, or another
 * terminal as standard input), where no job control applies. False in the
 * background, and once the terminal has hung up. Safe in a signal handler. */
static bool MaySetTerminal(void) {
    pid_t group = tcgetpgrp(STDIN_FILENO);
    if (group == -1) return errno == ENOTTY;
    return group == getpgrp();
}

/* Give the terminal its own settings back, when the pause holds raw mode:
 * in the foreground, and in the background only while they are still the
 * pause's raw ones, which another process moved the foreground away from;
 * any other settings there are another program's (a shell's own, as bash
 * sets them, or its line editor's), which it keeps. Called with the
 * pause's signals blocked: a job in the background with SIGTTOU blocked
 * may set the settings. A terminal that has hung up has none. Safe in a
 * signal handler. */
static void GiveBackSettings(void) {
    if (!raw_mode_on) return;
    raw_mode_on = 0;
    if (MaySetTerminal() || StillRaw()) SetTerminal(&saved_termios);
}

/* ============================ The coverage build ======================== */

/* A signal's default action ends or stops the process without writing the
 * counters of the coverage build (SQ_STACK_COVERAGE), which would then show
 * the handlers as never run: that build writes them first, and counts
 * afresh from there. The pause's handlers run only where the program waits
 * in a system call, outside the rest of the C library, so gcov's own
 * writing is safe there. Other builds have no counters and no code here. */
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

/* Every signal above, and SIGCONT. The pause keeps them waiting (blocked)
 * except where it sleeps: in the wait for the key or for the foreground.
 * So the program decides what to do with the terminal, and does it, in one
 * step that no handler cuts into; and a handler runs with them blocked
 * too. */
static sigset_t pause_signals;

/* The signal mask from before the pause, which the waits give back. */
static sigset_t entry_mask;

/* Each signal's handling from before the pause, and whether the pause
 * replaced it. */
static struct sigaction saved_actions[NSIG];
static bool caught[NSIG];

/* Set when the program has been continued (OnContinue), and cleared by the
 * wait that then looks at the foreground for a while (LookAgainIn). */
static volatile sig_atomic_t continued = 0;

/* Set when the program has been continued (OnContinue), and cleared once
 * the wait has shown its line again in the foreground (ShowTheLineAgain). */
static volatile sig_atomic_t line_again = 0;

/* Let the pause's signals wait, or give the mask from before the pause
 * back, when any that came meanwhile is delivered. */
static void BlockPauseSignals(void) {
    sigprocmask(SIG_BLOCK, &pause_signals, nullptr);
}
static void UnblockPauseSignals(void) {
    sigprocmask(SIG_SETMASK, &entry_mask, nullptr);
}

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
    SAVE_COVERAGE();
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

/* True when the program's process group is in the foreground of its
 * controlling terminal (and not of another terminal, where no job control
 * applies). Safe in a signal handler. */
static bool InTheForeground(void) {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

/* A signal that stops the process: give the terminal its settings back and
 * stop. Once continued, catch the signal again, so that the next stop is
 * handled as this one; the interrupted wait then looks again, and takes
 * raw mode once the program is in the foreground (HoldRawMode). A SIGTTIN
 * or SIGTTOU is the terminal's word to a job in its background: one that
 * finds the program in the foreground (brought back meanwhile, by bg and fg
 * typed at once, say) stops nothing, and the wait goes on. */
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
 * foreground and in its raw mode, and for a while after (LookAgainIn); and
 * once there, it shows its line again (ShowTheLineAgain). */
static void OnContinue(int) {
    continued = 1;
    line_again = 1;
}

/* Call 'visit' with each of the pause's signals and its handler. */
static void ForEachPauseSignal(void (*visit)(int sig, void (*handler)(int))) {
    for (int sig : ending_signals) visit(sig, OnEndingSignal);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) visit(sig, OnEndingSignal);
#endif
    for (int sig : stop_signals) visit(sig, OnStopSignal);
    visit(SIGCONT, OnContinue);
}

/* Count 'sig' among the pause's signals. */
static void AddPauseSignal(int sig, void (*)(int)) {
    sigaddset(&pause_signals, sig);
}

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

/* Catch every signal that would end or stop the process during the pause,
 * and the continue. */
static void CatchSignals(void) {
    sigprocmask(SIG_BLOCK, nullptr, &entry_mask);
    sigemptyset(&pause_signals);
    ForEachPauseSignal(AddPauseSignal);
    ForEachPauseSignal(CatchUnlessIgnored);
}

/* Give every caught signal back its handling from before the pause. */
static void ReleaseSignals(void) {
    for (int sig = 1; sig < NSIG; sig++) {
        if (!caught[sig]) continue;
        sigaction(sig, &saved_actions[sig], nullptr);
        caught[sig] = false;
    }
}

/* ============================ The looks after a continue =============== */

/* How long the wait sleeps, once continued, before it looks again whether
 * the program is in the foreground, and how many times it looks so: no
 * signal tells a job continued without fg that its shell, which saw it
 * stop, then takes the terminal back, nor that a shell puts its own
 * settings back after the continue; nor a job continued in the background
 * that fg then gives it the terminal, where the shell takes the job for
 * running and sends no continue (bash, after bg and fg typed at once).
 * Continued in the background, the wait looks for a second before it has
 * its terminal stop the job (WaitForForeground): a job stopped before fg
 * gave it the terminal would stay stopped. Otherwise a signal or the
 * terminal wakes the wait, and it sleeps without a time limit. */
static const struct timespec look_again = {0, 100 * 1000 * 1000};
static const int looks_after_a_continue = 50;
static const int looks_before_a_stop = 10;

/* The looks left since the last continue, in the foreground and in the
 * background; changed by the wait alone (LooksSinceAContinue). */
static int looks_left = 0;
static int looks_left_before_a_stop = 0;

/* Count the looks afresh when the program has been continued since. */
static void LooksSinceAContinue(void) {
    if (!continued) return;
    continued = 0;
    looks_left = looks_after_a_continue;
    looks_left_before_a_stop = looks_before_a_stop;
}

/* The time limit of the wait's next sleep in the foreground: look_again
 * for a while after a continue, else none. */
static const struct timespec *LookAgainIn(void) {
    LooksSinceAContinue();
    if (looks_left == 0) return nullptr;
    looks_left--;
    return &look_again;
}

/* In the background, for a while after a continue: sleep until the next
 * look, the pause's signals handled meanwhile. Returns false once the
 * looks have run out. */
static bool LookedAgainInTheBackground(void) {
    LooksSinceAContinue();
    if (looks_left_before_a_stop == 0) return false;
    looks_left_before_a_stop--;
    pselect(0, nullptr, nullptr, nullptr, &look_again, &entry_mask);
    return true;
}

/* ============================ Raw mode in the foreground ================ */

/* In the background of its controlling terminal, with the terminal's own
 * settings back: wait to be brought to the foreground, for a while after a
 * continue by looking (LookedAgainInTheBackground), then stopped. tcdrain,
 * which a job
 * there may no more do than change the settings, has the terminal stop the
 * job with SIGTTOU until it is continued; SIGTTOU takes its default action
 * meanwhile, so that the terminal alone decides, in one step, whether the
 * job is in its background and stops: a job that fg brings back before the
 * stop takes effect is not stopped (a SIGTTOU that a handler had taken
 * could no longer be called back). Returns true when the program should
 * look again, after any return that is not a failure (a job brought back
 * in the very instant tcdrain asks returns at once); false when it cannot
 * wait so: SIGTTOU ignored or blocked, so that it would not stop the job,
 * or the process group orphaned or the terminal hung up (tcdrain fails
 * with EIO). */
static bool WaitForForeground(void) {
    if (!caught[SIGTTOU]) return false;
    if (LookedAgainInTheBackground()) return true;
    Catch(SIGTTOU, SIG_DFL);
    bool waited = tcdrain(STDIN_FILENO) == 0 || errno == EINTR;
    Catch(SIGTTOU, OnStopSignal);
    return waited;
}

/* Make sure that the pause holds raw mode in the foreground: in the
 * background, give the settings back and wait for the foreground; there,
 * whenever the settings are not the pause's raw ones (none yet, or a
 * shell's own that it put back at fg), take them as the terminal's own and
 * raw mode from them (TakeSettings). Called and returning with the pause's
 * signals blocked. Returns true in the foreground (with raw mode, unless
 * the terminal refused it); false when no key can come, since the program
 * cannot wait for the foreground. */
static bool HoldRawMode(void) {
    while (!MaySetTerminal()) {
        GiveBackSettings();
        UnblockPauseSignals();
        bool may_look_again = WaitForForeground();
        BlockPauseSignals();
        if (!may_look_again) return false;
    }
    if (!raw_mode_on || !StillRaw()) {
        TakeSettings();
        raw_mode_on = SetTerminal(&raw_termios);
        tcgetattr(STDIN_FILENO, &raw_termios); /* as the terminal keeps them */
    }
    return true;
}

/* ============================ The wait for a key ======================== */

/* How long the bytes of a key that has begun may come apart, and at most
 * how many reads take them: an escape sequence that reaches the terminal in
 * parts (a serial line, a remote terminal, a multiplexer) is the key's as
 * long as each part comes within a tenth of a second of the one before, as
 * in vim's 'ttimeoutlen'; a key held down repeats only later. A whole key
 * ends the wait at once (key_posix.h). The reads are bounded so that a
 * stream of bytes that never completes a key cannot hold the pause. */
static const struct timespec key_gap = {0, 100 * 1000 * 1000};
static const int most_reads_of_a_key = 10;

/* The descriptor the key is read through: the terminal opened afresh, of
 * the pause's own, and non-blocking, so that no flag of the open file that
 * standard input shares with the shell and whoever else has it ever
 * changes; -1 where the terminal cannot be opened so (its device is not
 * the program's user's to open, as after su, or no descriptor is left),
 * and standard input is made non-blocking for the moment of each read
 * instead. Set at the start of the wait, closed at its end. */
static int key_descriptor = -1;

/* Open the terminal of standard input afresh for the key (key_descriptor). */
static void OpenKeyDescriptor(void) {
    char path[256];
    key_descriptor = -1;
    if (ttyname_r(STDIN_FILENO, path, sizeof path) != 0) return;
    key_descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

/* Read what the terminal has now, up to 'size' bytes, without waiting: as
 * read does, and -1 with EAGAIN when there is nothing. */
static ssize_t ReadWithoutWaiting(char *bytes, size_t size) {
    if (key_descriptor >= 0) return read(key_descriptor, bytes, size);
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    ssize_t got = read(STDIN_FILENO, bytes, size);
    fcntl(STDIN_FILENO, F_SETFL, flags);
    return got;
}

/* Sleep until standard input has something to read, a signal comes, or
 * 'limit' (none when null) has passed, the pause's signals handled
 * meanwhile alone. Returns more than 0 when there is something to read, 0
 * once the limit has passed, less than 0 when a signal came. pselect is not
 * held to the limit of open descriptors, and standard input is open and
 * alone in the set: an interruption is its only failure. */
static int SleepUntilReadable(const struct timespec *limit) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(STDIN_FILENO, &ready);
    return pselect(STDIN_FILENO + 1, &ready, nullptr, nullptr, limit, &entry_mask);
}

/* Once back in the foreground after a stop: write 'line' again, from the
 * start of the screen's line, so that what the program waits for is in
 * sight below whatever the shell wrote meanwhile; once for each return, and
 * only where standard output is a terminal. A write that fails shows
 * nothing, and the wait goes on. */
static void ShowTheLineAgain(const char *line, size_t size) {
    if (!line_again) return;
    line_again = 0;
    if (output_is_terminal && PlatformWrite("\r", 1)) PlatformWrite(line, size);
}

/* What a read for the key found. */
enum KeyRead {
    KeyNothing, /* nothing to take */
    KeyBegun,   /* bytes of a key that has not ended */
    KeyEnded,   /* the key's last bytes, or the end of the terminal's input */
};

/* With the pause's signals blocked, when standard input is the program's to
 * read (MaySetTerminal): read what it has now without waiting, and take it
 * into 'key'. Nothing when it is not the program's to read, or when
 * another reader of the terminal took what the wait woke for. A read fails
 * for nothing else but a hang-up, which the wait then finds (HoldRawMode). */
static KeyRead ReadKey(KeyBytes &key) {
    if (!MaySetTerminal()) return KeyNothing;
    char bytes[32];
    ssize_t got = ReadWithoutWaiting(bytes, sizeof bytes);
    if (got < 0) return KeyNothing;
    if (got == 0 || KeyTake(key, bytes, (size_t)got)) return KeyEnded;
    return KeyBegun;
}

/* Once the key has come, what else is pending (the rest of a paste that has
 * reached the terminal) is discarded, in the foreground alone: a key typed
 * for another job is left to it. Everything but the sleeps is one step with
 * the pause's signals blocked: the look at the foreground, the read of the
 * key and the flush, so that the key is read, and the input flushed, only
 * in the foreground; and the read never waits: a key that another reader
 * of the terminal took sends the pause back to its sleep. A key whose
 * bytes have begun waits for their rest (key_gap). The nothing of a
 * terminal that hangs up ends the wait as a key does, and so does a
 * terminal whose foreground the program cannot wait for. A key typed
 * before the pause still counts. After a stop, once back in the
 * foreground, the wait shows 'line' again (ShowTheLineAgain). */
void PlatformWaitForKey(const char *line, size_t size) {
    CatchSignals();
    BlockPauseSignals();
    OpenKeyDescriptor();
    KeyBytes key;
    KeyStart(key, terminal_reads_utf8);
    int reads = 0; /* the reads since the key began */
    while (HoldRawMode()) {
        ShowTheLineAgain(line, size);
        int ready = SleepUntilReadable(reads == 0 ? LookAgainIn() : &key_gap);
        if (ready == 0 && reads > 0) break; /* the rest of the key has not come */
        if (ready <= 0) continue;
        KeyRead got = ReadKey(key);
        if (got == KeyEnded) break;
        if ((got == KeyBegun || reads > 0) && ++reads == most_reads_of_a_key) break;
    }
    if (MaySetTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
    if (key_descriptor >= 0) close(key_descriptor);
    GiveBackSettings();
    UnblockPauseSignals();
    ReleaseSignals();
}
