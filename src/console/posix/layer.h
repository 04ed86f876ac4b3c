/* layer.h -- what the files of the POSIX platform share, and no one else:
 * the run's terminals (io.cpp), the terminal's settings
 * (terminal_settings.cpp) and the pause's signals (pause_signals.cpp), on
 * which the wait for the key (wait_for_key.cpp) stands. Only those files
 * include this; the console's shared code sees the platform through
 * platform.h alone.
 *
 * The rule of the pause, kept by all of them: the pause's signals are
 * blocked except where it may wait (asleep in pselect, stopped, or writing
 * its line again), so that what the program decides about the terminal and
 * what it does about it is one step that no handler cuts into, and nothing
 * waits with them blocked; a handler runs with them blocked too. */

#ifndef SQ_CONSOLE_POSIX_LAYER_H
#define SQ_CONSOLE_POSIX_LAYER_H

#include <signal.h>

/* ============================ The run's terminals (io.cpp) ============== */

/* True when standard output is a terminal. Set once, at the start. */
bool OutputIsTerminal(void);

/* True when the terminal of standard input or output reads UTF-8 (else its
 * characters are taken for GBK). Set once, at the start. */
bool TerminalReadsUtf8(void);

/* ============================ The terminal's settings =================== */

/* True when the program may set the terminal's settings: in the foreground
 * of its controlling terminal, or on a terminal that is not its controlling
 * one. Safe in a signal handler. */
bool MaySetTerminal(void);

/* True when the program's process group is in the foreground of its
 * controlling terminal. Safe in a signal handler. */
bool InTheForeground(void);

/* Where the program may set the terminal's settings: make sure the terminal
 * is in the pause's raw mode, taking whatever settings it has otherwise as
 * its own. With the pause's signals blocked. */
void KeepRawMode(void);

/* Give the terminal its own settings back, when the pause holds raw mode.
 * With the pause's signals blocked; safe in a signal handler. */
void GiveBackSettings(void);

/* ============================ The pause's signals ======================= */

/* Catch every signal that would end or stop the program, and the continue,
 * for the time of the pause; block the pause's signals. */
void CatchSignals(void);

/* Give every caught signal its handling from before the pause. */
void ReleaseSignals(void);

/* Block the pause's signals, or give the mask from before the pause back,
 * when any that came meanwhile is delivered. */
void BlockPauseSignals(void);
void UnblockPauseSignals(void);

/* The signal mask from before the pause, for a sleep that lets the pause's
 * signals in. */
const sigset_t *EntryMask(void);

/* True once after each continue, for the looks at the foreground that
 * follow it; and, apart, for the line written again once back. */
bool TakeContinue(void);
bool TakeReturn(void);

/* True when the terminal can stop the job in its background: SIGTTOU was
 * neither ignored nor blocked when the pause began. */
bool TerminalCanStopTheJob(void);

/* In the background of the controlling terminal, the settings given back:
 * have the terminal stop the job until it is brought back. Returns true
 * when the program should look again; false when it cannot wait so (the
 * process group orphaned, the terminal hung up). */
bool StopUntilBroughtBack(void);

#endif
