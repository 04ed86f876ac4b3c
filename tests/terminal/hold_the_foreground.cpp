/* hold_the_foreground.cpp -- a library that a terminal test preloads into
 * the shell, to hold the shell at the instant it takes its terminal back
 * from a job that has stopped, before it does: the job can then be
 * continued while it is still in the foreground, which on a busy machine
 * happens to a shell that is slow to run.
 *
 * SQ_STACK_HOLD="FOLDER" says where the test and the library meet. When
 * FOLDER/hold exists, the shell's next tcsetpgrp that gives the terminal
 * to its own process group removes it, creates FOLDER/held, and waits
 * until FOLDER/go exists (at most a minute) before it goes on. Every other
 * call goes through unchanged. */

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* The path of 'name' in the meeting folder, in 'path'. */
static const char *InFolder(char *path, size_t size, const char *folder, const char *name) {
    snprintf(path, size, "%s/%s", folder, name);
    return path;
}

/* Wait until 'path' exists, looking every 10 ms, at most a minute. */
static void WaitFor(const char *path) {
    const struct timespec pace = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000 && access(path, F_OK) != 0; i++) nanosleep(&pace, nullptr);
}

extern "C" int tcsetpgrp(int fd, pid_t group) {
    using Real = int (*)(int, pid_t);
    static Real real = (Real)dlsym(RTLD_NEXT, "tcsetpgrp");
    const char *folder = getenv("SQ_STACK_HOLD");
    char path[4096];
    if (folder && group == getpgrp() && unlink(InFolder(path, sizeof path, folder, "hold")) == 0) {
        close(open(InFolder(path, sizeof path, folder, "held"), O_WRONLY | O_CREAT, 0600));
        WaitFor(InFolder(path, sizeof path, folder, "go"));
    }
    return real(fd, group);
}
