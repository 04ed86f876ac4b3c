/* raise_in_tcsetattr.cpp -- a library that a terminal test preloads into the
 * program, to raise a signal at an instant no signal from outside can be
 * aimed at: inside the tcsetattr call that takes the pause's raw mode or
 * gives the terminal its own settings back, just before the change or just
 * after it.
 *
 * SQ_STACK_RAISE="SIGNAL WHEN CHANGE" says where: the signal's number;
 * "before" or "after"; "raw" for the call that turns line editing off,
 * "cooked" for the one that turns it on. Only the first such call raises.
 * Without the variable every call goes through unchanged. */

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>

/* Where to raise, read once as the program starts; 'sig' 0 when nowhere. */
static struct {
    int sig;
    bool after; /* after the change rather than before it */
    bool raw;   /* at the change to raw mode rather than back from it */
} target;

__attribute__((constructor)) static void ReadTarget(void) {
    const char *where = getenv("SQ_STACK_RAISE");
    int sig;
    char when[8], change[8];
    if (!where || sscanf(where, "%d %7s %7s", &sig, when, change) != 3) return;
    target.sig = sig;
    target.after = strcmp(when, "after") == 0;
    target.raw = strcmp(change, "raw") == 0;
}

extern "C" int tcsetattr(int fd, int action, const struct termios *settings) {
    using Real = int (*)(int, int, const struct termios *);
    static Real real = (Real)dlsym(RTLD_NEXT, "tcsetattr");
    bool to_raw = !(settings->c_lflag & ICANON);
    int sig = target.sig != 0 && to_raw == target.raw ? target.sig : 0;
    if (sig != 0) target.sig = 0; /* once */
    if (sig != 0 && !target.after) raise(sig);
    int result = real(fd, action, settings);
    if (sig != 0 && target.after) raise(sig);
    return result;
}
