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
 * through unchanged.
 *
 * It also plays another reader of the terminal that takes the key first:
 * SQ_STACK_TAKE="FILE" has the first pselect that finds standard input
 * readable read what is there itself, and write it to FILE, before the
 * program looks; the program then finds nothing to read.
 *
 * And a terminal whose device has no name in /dev, as a terminal passed in
 * from another mount namespace: SQ_STACK_NO_NAME=1 has ttyname_r find no
 * name for any descriptor; and a C library without its converters, as a
 * trimmed container's: SQ_STACK_NO_ICONV=1 has every iconv_open fail. */

/* The library replaces functions of the C library by their names, which a
 * fortified build's headers would define inline (ttyname_r). */
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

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

extern "C" int pselect(int count, fd_set *readable, fd_set *writable, fd_set *failed,
                       const struct timespec *limit, const sigset_t *mask) {
    using Real =
        int (*)(int, fd_set *, fd_set *, fd_set *, const struct timespec *, const sigset_t *);
    static Real real = (Real)dlsym(RTLD_NEXT, "pselect");
    static const char *take = getenv("SQ_STACK_TAKE");
    int ready = real(count, readable, writable, failed, limit, mask);
    if (take && ready > 0 && FD_ISSET(STDIN_FILENO, readable)) {
        char taken[64];
        ssize_t got = read(STDIN_FILENO, taken, sizeof taken);
        int file = open(take, O_WRONLY | O_CREAT | O_APPEND, 0600);
        bool kept = got > 0 && file >= 0 && write(file, taken, (size_t)got) == got;
        close(file);
        if (!kept) abort(); /* the test would wait for the file in vain */
        take = nullptr;
    }
    return ready;
}

extern "C" int ttyname_r(int fd, char *name, size_t size) {
    using Real = int (*)(int, char *, size_t);
    static Real real = (Real)dlsym(RTLD_NEXT, "ttyname_r");
    if (getenv("SQ_STACK_NO_NAME")) return ENODEV;
    return real(fd, name, size);
}

extern "C" iconv_t iconv_open(const char *to, const char *from) {
    using Real = iconv_t (*)(const char *, const char *);
    static Real real = (Real)dlsym(RTLD_NEXT, "iconv_open");
    if (getenv("SQ_STACK_NO_ICONV")) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    return real(to, from);
}
