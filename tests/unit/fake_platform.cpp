// fake_platform.cpp -- the platform functions of the console, over strings.

#include "fake_platform.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "console/input.h"
#include "console/output.h"
#include "console/platform.h"

// Stands in for the console's platform with one shared record: reads consume its scripted input,
// writes append to its output, and counters and snapshots let tests check the order of events. A
// test resets it first, then sets errors or flags, since a reset clears them.
FakePlatform fake_platform;

void ResetFakePlatform(const std::string &input, size_t block) {
    // Cleared before the flush, because a write error left by an earlier test would end the run
    // there.
    fake_platform.write_error = 0;
    ConsoleFlush();
    fake_platform = FakePlatform{};
    fake_platform.input = input;
    fake_platform.block = block;
    ConsoleInit();
}

std::string TakeOutput() {
    ConsoleFlush();
    std::string taken;
    taken.swap(fake_platform.output);
    return taken;
}

void PlatformInit(void) {}

long PlatformRead(char *buf, size_t size) {
    fake_platform.reads++;
    fake_platform.output_at_read = fake_platform.output;
    // The error waits until the scripted bytes are used up; with none set, the read returns 0, the
    // end of input.
    if (fake_platform.input.empty() && fake_platform.read_error != 0) {
        errno = fake_platform.read_error;
        return -1;
    }
    size_t n = fake_platform.input.size();
    if (n > size) n = size;
    // With block 3, "1 42\n" comes as 3 bytes, then 2, then 0.
    if (n > fake_platform.block) n = fake_platform.block;
    memcpy(buf, fake_platform.input.data(), n);
    fake_platform.input.erase(0, n);
    return (long)n;
}

bool PlatformWrite(const char *buf, size_t size) {
    fake_platform.writes++;
    if (fake_platform.write_error != 0) {
        errno = fake_platform.write_error;
        return false;
    }
    fake_platform.output.append(buf, size);
    return true;
}

void PlatformWriteError(const char *text, size_t size) {
    fake_platform.errors.append(text, size);
    if (!fake_platform.errors_to_stderr) return;
    // A write may take only part of the text, so the rest is retried.
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= (size_t)n;
    }
}

bool PlatformAtConsole(void) {
    return fake_platform.at_console;
}

void PlatformWaitForKey(const char *line, size_t size) {
    fake_platform.key_waits++;
    fake_platform.line_again.assign(line, size);
    fake_platform.output_at_wait = fake_platform.output;
}
