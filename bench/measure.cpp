/* measure.cpp -- runs one command and reports what it cost, for the
 * benchmark. bench.py starts each measured command through this small,
 * statically linked launcher: a process's peak memory (ru_maxrss) counts
 * the memory of the process it was started from, which must therefore be
 * smaller than anything measured.
 *
 *   measure [-c CPU] COMMAND [ARGUMENT...]
 *
 * With -c the command runs on that one CPU only. It inherits standard input
 * and output, and runs without address randomisation, so that its peak
 * memory is the same from run to run. When it has ended, one line goes to
 * standard error: its exit status, user and system CPU seconds, and peak
 * resident memory in KiB. */

#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

/* Start the command, wait for it, report its status and resource usage. */
int main(int argc, char **argv) {
    char **command = argv + 1;
    if (argc > 3 && argv[1][0] == '-' && argv[1][1] == 'c' && argv[1][2] == 0) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(atoi(argv[2]), &cpus);
        if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
            perror("measure: cannot run on that CPU");
            return 2;
        }
        command += 2;
    }
    if (*command == nullptr) {
        fprintf(stderr, "usage: measure [-c CPU] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    personality(ADDR_NO_RANDOMIZE);
    pid_t pid;
    if (posix_spawnp(&pid, command[0], nullptr, nullptr, command, environ) != 0) {
        perror("measure: cannot start the command");
        return 2;
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
        perror("measure: wait4");
        return 2;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fprintf(stderr, "%d %ld.%06ld %ld.%06ld %ld\n", code, (long)usage.ru_utime.tv_sec,
            (long)usage.ru_utime.tv_usec, (long)usage.ru_stime.tv_sec, (long)usage.ru_stime.tv_usec,
            usage.ru_maxrss);
    return 0;
}
