/* wait_for_key.cpp -- the pause's wait for one key at a POSIX terminal: in
 * raw mode in the foreground alone, a whole key read at once, the rest of
 * a key that has begun waited for, what follows the key discarded, and the
 * foreground looked after through stops, continues and moves of the
 * foreground by others.
 *
 * Its promises, the functions that keep them, and the tests that hold them:
 * - a whole key ends the wait at once, and one that has begun waits for its
 *   rest, within a tenth of a second for each part and ten reads in all:
 *   ReadKey, key.h (key_posix_test.cpp, keys_test.py; bench/keys.py);
 * - what is pending after the key is discarded, in the foreground alone:
 *   PlatformWaitForKey's flush (signals_test.py's pastes,
 *   foreground_test.py);
 * - the key is read, and raw mode held, in the foreground alone, through a
 *   read that never waits, so that a key another reader took sends the
 *   wait back to its sleep: HoldRawMode, ReadKey (stops_test.py,
 *   instants_test.py);
 * - no flag of the open file of standard input, which the shell and others
 *   share, ever changes where the terminal can be opened afresh:
 *   OpenKeyDescriptor, ReadWithoutWaiting (any_terminal_test.py);
 * - for five seconds after a continue it looks whether a shell has taken
 *   the terminal back, and for a second, in the background, whether fg
 *   has given it back, before the terminal stops it; then it sleeps with
 *   no time limit: LookAgainIn, LookedAgainInTheBackground
 *   (any_terminal_test.py, foreground_test.py, shells_test.py's bg; fg);
 * - once back after a stop, it writes its line again, at a terminal
 *   alone: ShowTheLineAgain (stops_test.py, shells_test.py). */

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "console/platform.h"
#include "console/posix/key.h"
#include "console/posix/layer.h"

/* ============================ The wait's own state ====================== */

/* How long the wait sleeps, once continued, before it looks again whether
 * the program is in the foreground, and how many times it looks so: no
 * signal tells a job continued without fg that its shell, which saw it
 * stop, then takes the terminal back, nor that a shell puts its own
 * settings back after the continue; nor a job continued in the background
 * that fg then gives it the terminal, where the shell takes the job for
 * running and sends no continue (bash, after bg and fg typed at once).
 * Continued in the background, the wait looks for a second before it has
 * its terminal stop the job: a job stopped before fg gave it the terminal
 * would stay stopped. Otherwise a signal or the terminal wakes the wait,
 * and it sleeps without a time limit. */
static const struct timespec look_again = {0, 100 * 1000 * 1000};
static const int looks_after_a_continue = 50;
static const int looks_before_a_stop = 10;

/* How long the bytes of a key that has begun may come apart, and at most
 * how many reads take them: an escape sequence that reaches the terminal in
 * parts (a serial line, a remote terminal, a multiplexer) is the key's as
 * long as each part comes within a tenth of a second of the one before, as
 * in vim's 'ttimeoutlen'; a key held down repeats only later. A whole key
 * ends the wait at once (key.h). The reads are bounded so that a stream of
 * bytes that never completes a key cannot hold the pause. */
static const struct timespec key_gap = {0, 100 * 1000 * 1000};
static const int most_reads_of_a_key = 10;

/* One wait for a key, from PlatformWaitForKey's start to its end. */
struct Wait {
    KeyBytes key;                 /* the key's bytes so far */
    int reads;                    /* the reads since the key began */
    int looks_left;               /* in the foreground, since the last continue */
    int looks_left_before_a_stop; /* in the background, since the last continue */
    int descriptor;               /* the key's own descriptor (OpenKeyDescriptor) */
};

/* ============================ The looks after a continue =============== */

/* Count the looks afresh when the program has been continued since. */
static void LooksSinceAContinue(Wait &wait) {
    if (!TakeContinue()) return;
    wait.looks_left = looks_after_a_continue;
    wait.looks_left_before_a_stop = looks_before_a_stop;
}

/* The time limit of the next sleep in the foreground: look_again for a
 * while after a continue, else none. */
static const struct timespec *LookAgainIn(Wait &wait) {
    LooksSinceAContinue(wait);
    if (wait.looks_left == 0) return nullptr;
    wait.looks_left--;
    return &look_again;
}

/* In the background, for a while after a continue: sleep until the next
 * look, the pause's signals handled meanwhile. Returns false once the
 * looks have run out. */
static bool LookedAgainInTheBackground(Wait &wait) {
    LooksSinceAContinue(wait);
    if (wait.looks_left_before_a_stop == 0) return false;
    wait.looks_left_before_a_stop--;
    pselect(0, nullptr, nullptr, nullptr, &look_again, EntryMask());
    return true;
}

/* ============================ Raw mode in the foreground ================ */

/* In the background of its controlling terminal, the terminal's own
 * settings back: wait to be brought to the foreground, by looking for a
 * while after a continue, then stopped by the terminal until fg. Returns
 * true when the program should look again; false when it cannot wait so,
 * and no key can come. */
static bool WaitForForeground(Wait &wait) {
    if (!TerminalCanStopTheJob()) return false;
    if (LookedAgainInTheBackground(wait)) return true;
    return StopUntilBroughtBack();
}

/* Make sure that the pause holds raw mode in the foreground: in the
 * background, give the settings back and wait for the foreground; there,
 * whenever the settings are not the pause's raw ones (none yet, or a
 * shell's own that it put back at fg), take them as the terminal's own and
 * raw mode from them. Called and returning with the pause's signals
 * blocked. Returns true in the foreground (with raw mode, unless the
 * terminal refused it); false when no key can come, since the program
 * cannot wait for the foreground. */
static bool HoldRawMode(Wait &wait) {
    while (!MaySetTerminal()) {
        GiveBackSettings();
        UnblockPauseSignals();
        bool may_look_again = WaitForForeground(wait);
        BlockPauseSignals();
        if (!may_look_again) return false;
    }
    KeepRawMode();
    return true;
}

/* Once back in the foreground after a stop: write 'line' again, from the
 * start of the screen's line, so that what the program waits for is in
 * sight below whatever the shell wrote meanwhile; once for each return, and
 * only where standard output is a terminal. A write may wait (a terminal
 * that takes no more for now), so it waits with the pause's signals let
 * in, as every wait does: one that stops the program meanwhile makes it a
 * new return. A write that fails shows nothing, and the wait goes on.
 * Returns true when it wrote, so that the wait looks at the terminal
 * again. */
static bool ShowTheLineAgain(const char *line, size_t size) {
    if (!TakeReturn() || !OutputIsTerminal()) return false;
    UnblockPauseSignals();
    PlatformWrite("\r", 1);
    PlatformWrite(line, size);
    BlockPauseSignals();
    return true;
}

/* ============================ The key =================================== */

/* Open the terminal of standard input afresh for the key, of the wait's
 * own and non-blocking, so that no flag of the open file that standard
 * input shares with the shell and whoever else has it ever changes; -1
 * where the terminal cannot be opened so (its device is not the program's
 * user's to open, as after su, or has no name, or no descriptor is left). */
static int OpenKeyDescriptor(void) {
    char path[256];
    if (ttyname_r(STDIN_FILENO, path, sizeof path) != 0) return -1;
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

/* Read what the terminal has now, up to 'size' bytes, without waiting: as
 * read does, and -1 with EAGAIN when there is nothing. Without a descriptor
 * of its own, standard input is non-blocking for the moment of the read. */
static ssize_t ReadWithoutWaiting(const Wait &wait, char *bytes, size_t size) {
    if (wait.descriptor >= 0) return read(wait.descriptor, bytes, size);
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
    return pselect(STDIN_FILENO + 1, &ready, nullptr, nullptr, limit, EntryMask());
}

/* What a read for the key found. */
enum KeyRead {
    KeyNothing, /* nothing to take */
    KeyBegun,   /* bytes of a key that has not ended */
    KeyEnded,   /* the key's last bytes */
};

/* With the pause's signals blocked, when standard input is the program's to
 * read (MaySetTerminal): read what it has now without waiting, and take it
 * into the wait's key. Nothing when it is not the program's to read, or
 * when another reader of the terminal took what the wait woke for. A read
 * finds nothing, or fails, for nothing else but a hang-up, which the wait
 * then finds (HoldRawMode). */
static KeyRead ReadKey(Wait &wait) {
    if (!MaySetTerminal()) return KeyNothing;
    char bytes[32];
    ssize_t got = ReadWithoutWaiting(wait, bytes, sizeof bytes);
    if (got <= 0) return KeyNothing;
    return KeyTake(wait.key, bytes, (size_t)got) ? KeyEnded : KeyBegun;
}

/* ============================ The wait ================================== */

/* Everything but the sleeps and the line written again is one step with
 * the pause's signals blocked: the look at the foreground, the read of the
 * key and the flush, so that the key is read, and the input flushed, only
 * in the foreground; and the read never waits. A terminal that hangs up
 * ends the wait as a key does, and so does a terminal whose foreground the
 * program cannot wait for. A key typed before the pause still counts. */
void PlatformWaitForKey(const char *line, size_t size) {
    CatchSignals();
    Wait wait = {};
    KeyStart(wait.key, TerminalReadsUtf8());
    wait.descriptor = OpenKeyDescriptor();
    while (HoldRawMode(wait)) {
        if (ShowTheLineAgain(line, size)) continue;
        int ready = SleepUntilReadable(wait.reads == 0 ? LookAgainIn(wait) : &key_gap);
        if (ready == 0 && wait.reads > 0) break; /* the rest of the key has not come */
        if (ready <= 0) continue;
        KeyRead got = ReadKey(wait);
        if (got == KeyEnded) break;
        if (got == KeyBegun && ++wait.reads == most_reads_of_a_key) break;
    }
    if (MaySetTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
    if (wait.descriptor >= 0) close(wait.descriptor);
    GiveBackSettings();
    UnblockPauseSignals();
    ReleaseSignals();
}
