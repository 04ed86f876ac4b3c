/* terminal_settings.cpp -- the terminal's settings during the pause: its
 * raw mode, taken in the foreground alone, and the terminal's own settings,
 * always given back.
 *
 * Its promises, the functions that keep them, and the tests that hold them:
 * - the terminal's own settings come back at the end, never the pause's
 *   raw mode, whoever put the terminal back meanwhile: TakeSettings,
 *   GiveBackSettings (stops_test.py, shells_test.py, instants_test.py);
 * - raw mode is held only in the foreground, and in the background a
 *   shell's settings are left to it: MaySetTerminal, GiveBackSettings
 *   (foreground_test.py);
 * - the pause's raw mode bears a mark, so that it never takes a line
 *   editor's raw mode for its own, nor its own for the terminal's:
 *   TakeSettings, StillRaw (shells_test.py's continue in the background
 *   under busybox, and ksh93's and fish's fg after SIGSTOP). */

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/posix/layer.h"

/* ============================ The settings ============================== */

/* The terminal's own settings, and the raw ones the pause gave it, as the
 * terminal keeps them; changed by TakeSettings and KeepRawMode alone, with
 * the pause's signals blocked, and read by the handlers' GiveBackSettings.
 * Both are copied whole, padding and all, so that two settings compare as
 * bytes (StillRaw). */
static struct termios saved_termios;
static struct termios raw_termios;

/* True while the pause holds raw mode; changed only with the pause's
 * signals blocked, in the same step as the settings (KeepRawMode,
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
 * which does nothing to a read that does not wait, is their mark: the raw
 * mode of line editors and full-screen programs has VTIME 0 (busybox's
 * editor's is otherwise byte for byte the pause's). A terminal whose
 * settings cannot be read (it has hung up) cannot be set either, so what is
 * made then is never given to it. */
static void TakeSettings(void) {
    if (StillRaw()) return;
    tcgetattr(STDIN_FILENO, &saved_termios);
    memcpy(&raw_termios, &saved_termios, sizeof raw_termios);
    raw_termios.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw_termios.c_iflag &= ~(tcflag_t)(IXON);
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 1;
}

void KeepRawMode(void) {
    if (raw_mode_on && StillRaw()) return;
    TakeSettings();
    raw_mode_on = SetTerminal(&raw_termios);
    tcgetattr(STDIN_FILENO, &raw_termios); /* as the terminal keeps them */
}

/* Give the terminal its own settings back, when the pause holds raw mode:
 * in the foreground, and in the background only while they are still the
 * pause's raw ones, which another process moved the foreground away from;
 * any other settings there are another program's (a shell's own, as bash
 * sets them, or its line editor's), which it keeps. A job in the
 * background with SIGTTOU blocked may set the settings. A terminal that has
 * hung up has none. */
void GiveBackSettings(void) {
    if (!raw_mode_on) return;
    raw_mode_on = 0;
    if (MaySetTerminal() || StillRaw()) SetTerminal(&saved_termios);
}

/* ============================ The foreground ============================ */

/* Its process group is in the terminal's foreground, or the terminal is
 * not its controlling one (tcgetpgrp fails with ENOTTY: under setsid or su
 * -c, or another terminal as standard input), where no job control
 * applies. False in the background, and once the terminal has hung up. */
bool MaySetTerminal(void) {
    pid_t group = tcgetpgrp(STDIN_FILENO);
    if (group == -1) return errno == ENOTTY;
    return group == getpgrp();
}

/* Of its controlling terminal alone: on another terminal tcgetpgrp fails. */
bool InTheForeground(void) {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}
