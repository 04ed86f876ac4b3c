// write_loop_test.cpp -- the Windows platform's write loop, under Wine, with
// msvcrt's _write replaced by a scripted one (short_writes.h). Wine's _write
// takes the whole buffer or fails; msvcrt on Windows may take only a part
// (a disk that fills up), and the loop must then write the rest. The exit
// status is 0 when every case holds; each case that fails is named on the
// error stream.

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "console/platform.h"

// ---------------------------------------------------------------- the script

// What each next _write does: take that many bytes (at most what it is
// given), or fail with 'error' when the count is -1.
struct Step {
    int take;
    int error;
};

static std::vector<Step> script;
static size_t next_step;
static std::string written[3];  // what each descriptor took, in order

int ScriptedWrite(int fd, const void *buf, unsigned size) {
    Step step = next_step < script.size() ? script[next_step] : Step{(int)size, 0};
    next_step++;
    if (step.take < 0) {
        errno = step.error;
        return -1;
    }
    unsigned n = (unsigned)step.take < size ? (unsigned)step.take : size;
    written[fd].append((const char *)buf, n);
    return (int)n;
}

// Start a case afresh with 'steps' as the script.
static void Script(std::vector<Step> steps) {
    script = steps;
    next_step = 0;
    for (std::string &taken : written) taken.clear();
}

// ---------------------------------------------------------------- the cases

static int failures;

// Count a failed case, named with 'what', unless 'holds'.
static void Check(bool holds, const char *what) {
    if (holds) return;
    fprintf(stderr, "write_loop_test: %s\n", what);
    failures++;
}

int main() {
    const std::string text = "[SELECT] 12345, 678 ]\n";

    Script({{3, 0}, {1, 0}, {5, 0}});
    Check(PlatformWrite(text.data(), text.size()), "short writes: PlatformWrite succeeds");
    Check(written[1] == text, "short writes: every byte once, in order");
    Check(next_step == 4, "short writes: the rest in one more write");

    Script({{2, 0}, {2, 0}});
    PlatformWriteError(text.data(), text.size());
    Check(written[2] == text, "short writes to the error stream: every byte once, in order");

    Script({{4, 0}, {0, 0}});
    errno = 0;
    Check(!PlatformWrite(text.data(), text.size()), "nothing taken: PlatformWrite fails");
    Check(errno == ENOSPC, "nothing taken: errno is ENOSPC, a full device");
    Check(written[1] == text.substr(0, 4), "nothing taken: what left before stays");
    Check(next_step == 2, "nothing taken: no write after it");

    Script({{4, 0}, {-1, EBADF}});
    Check(!PlatformWrite(text.data(), text.size()), "a failed write: PlatformWrite fails");
    Check(errno == EBADF, "a failed write: its errno stays");
    Check(next_step == 2, "a failed write: no write after it");

    return failures == 0 ? 0 : 1;
}
