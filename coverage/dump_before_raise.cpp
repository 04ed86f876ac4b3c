/* dump_before_raise.cpp -- the coverage build's own part: gcov's counters
 * written out before the program raises a signal on itself.
 *
 * The pause's handlers end or stop the program by raising the signal again
 * with its default action, which ends or stops the process without writing
 * the counters: the handlers would show as never run. The coverage build
 * links this in and has every call of raise in the program's objects reach
 * it instead (the linker's --wrap=raise): it writes the counters, counts
 * afresh from there, and raises. The handlers run only where the program
 * waits in a system call, outside the rest of the C library, so gcov's own
 * writing is safe there. Other builds have neither this nor the wrap. */

#include <signal.h>

extern "C" void __gcov_dump(void);
extern "C" void __gcov_reset(void);
extern "C" int __real_raise(int sig);

extern "C" int __wrap_raise(int sig) {
    __gcov_dump();
    __gcov_reset();
    return __real_raise(sig);
}
