/* shape_check.cpp -- linked into the fuzzing build of sq_stack, and only there.
 *
 * Catches standard output and the error stream of each run in memory files
 * and checks, when the program exits, the shape every run must have: exit
 * status 0, output that begins with the menu's first tag and ends with the
 * pause line, and nothing on the error stream. A run of the wrong shape
 * aborts, which the fuzzer records as a crash. The program's own sources are
 * built unchanged. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/pause.h"

/* Compiled with the program's texts' character set, like the program. */
static const char kFirst[] = "[INFO] ";

/* The error stream as it was, for reporting a wrong shape. */
static int report_fd = -1;

/* Write a one-line reason to the original error stream and abort. */
static void Fail(const char *reason) {
    if (report_fd != -1) {
        dprintf(report_fd, "shape check: %s\n", reason);
    }
    abort();
}

/* Size of the file behind 'fd'. */
static off_t SizeOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) == -1) Fail("cannot stat a captured stream");
    return st.st_size;
}

/* True when the 'size' bytes at 'offset' of 'fd' are 'text'. */
static bool HasAt(int fd, off_t offset, const char *text, size_t size) {
    char bytes[64];
    if (size > sizeof bytes || offset < 0) return false;
    return pread(fd, bytes, size, offset) == (ssize_t)size && memcmp(bytes, text, size) == 0;
}

/* Runs inside exit(), after main has returned: check the run's shape. */
static void CheckShape(int status, void *) {
    fflush(stdout);
    fflush(stderr);
    if (status != 0) Fail("exit status is not 0");
    off_t size = SizeOf(STDOUT_FILENO);
    if (!HasAt(STDOUT_FILENO, 0, kFirst, sizeof kFirst - 1))
        Fail("the output does not begin with the menu");
    const size_t pause = sizeof ConsolePauseText - 1;
    if (!HasAt(STDOUT_FILENO, size - (off_t)(pause + 1), ConsolePauseText, pause) ||
        !HasAt(STDOUT_FILENO, size - 1, "\n", 1))
        Fail("the output does not end with the pause line");
    if (SizeOf(STDERR_FILENO) != 0) Fail("something was written to the error stream");
}

/* Point 'fd' at a new, empty memory file. */
static void CaptureInMemory(int fd, const char *name) {
    int file = memfd_create(name, 0);
    if (file == -1 || dup2(file, fd) == -1) Fail("cannot capture a stream");
    close(file);
}

/* Runs before main. Under AFL++ the fork server starts here, so that every
 * run gets memory files of its own. */
__attribute__((constructor)) static void StartShapeCheck(void) {
#ifdef __AFL_HAVE_MANUAL_CONTROL
    __AFL_INIT();
#endif
    report_fd = dup(STDERR_FILENO);
    CaptureInMemory(STDOUT_FILENO, "sq_stack_stdout");
    CaptureInMemory(STDERR_FILENO, "sq_stack_stderr");
    if (on_exit(CheckShape, nullptr) != 0) Fail("cannot register the check");
}
