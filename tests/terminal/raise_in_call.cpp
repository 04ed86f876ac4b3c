/* raise_in_call.cpp -- a library that a terminal test preloads into the
 * program, to raise a signal at an instant no signal from outside can be
 * aimed at: inside one of the pause's calls that change the terminal or
 * wait for it, just before the call or just after it.
 *
 * SQ_STACK_RAISE="SIGNAL WHEN CALL [N]" says where: the signal's number;
 * "before" or "after"; the call: "raw" for the tcsetattr that turns line
 * editing off, "cooked" for the one that turns it on, "tcflush" or
 * "tcdrain"; and which of those calls, counted from 1 (the first by
 * default). Only that call raises. Without the variable every call goes
 * through unchanged. */

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>

/* Where to raise, read once as the program starts; 'sig' 0 when nowhere. */
static struct {
    int sig;
    bool after;    /* after the call rather than before it */
    char call[8];  /* raw, cooked, tcflush or tcdrain */
    int countdown; /* calls of that kind still to go through first */
} target;

__attribute__((constructor)) static void ReadTarget(void) {
    const char *where = getenv("SQ_STACK_RAISE");
    int sig, nth = 1;
    char when[8];
    if (!where || sscanf(where, "%d %7s %7s %d", &sig, when, target.call, &nth) < 3) return;
    target.sig = sig;
    target.after = strcmp(when, "after") == 0;
    target.countdown = nth - 1;
}

/* The signal to raise around this call of kind 'call', or 0: the target's
 * signal once, at the call it names. */
static int SignalFor(const char *call) {
    if (target.sig == 0 || strcmp(call, target.call) != 0) return 0;
    if (target.countdown-- > 0) return 0;
    int sig = target.sig;
    target.sig = 0;
    return sig;
}

/* Call 'real' with 'args', raising the signal for 'call' before or after. */
template <typename Real, typename... Args>
static int Around(const char *call, Real real, Args... args) {
    int sig = SignalFor(call);
    if (sig != 0 && !target.after) raise(sig);
    int result = real(args...);
    if (sig != 0 && target.after) raise(sig);
    return result;
}

extern "C" int tcsetattr(int fd, int action, const struct termios *settings) {
    using Real = int (*)(int, int, const struct termios *);
    static Real real = (Real)dlsym(RTLD_NEXT, "tcsetattr");
    return Around(settings->c_lflag & ICANON ? "cooked" : "raw", real, fd, action, settings);
}

extern "C" int tcflush(int fd, int queue) {
    using Real = int (*)(int, int);
    static Real real = (Real)dlsym(RTLD_NEXT, "tcflush");
    return Around("tcflush", real, fd, queue);
}

extern "C" int tcdrain(int fd) {
    using Real = int (*)(int);
    static Real real = (Real)dlsym(RTLD_NEXT, "tcdrain");
    return Around("tcdrain", real, fd);
}
