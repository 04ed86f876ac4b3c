// fake_platform.cpp -- the platform functions of the console, over strings.

#include "fake_platform.h"

#include <string.h>

#include "console/input.h"
#include "console/output.h"
#include "console/platform.h"

FakePlatform fake_platform;

void ResetFakePlatform(const std::string &input, size_t block) {
    ConsoleFlush();
    fake_platform = FakePlatform{input, block, "", "", 0, 0};
    ConsoleInit();
}

std::string TakeOutput() {
    ConsoleFlush();
    std::string taken;
    taken.swap(fake_platform.output);
    return taken;
}

void PlatformInit(void) {}

size_t PlatformRead(char *buf, size_t size) {
    fake_platform.reads++;
    fake_platform.output_at_read = fake_platform.output;
    size_t n = fake_platform.input.size();
    if (n > size) n = size;
    if (n > fake_platform.block) n = fake_platform.block;
    memcpy(buf, fake_platform.input.data(), n);
    fake_platform.input.erase(0, n);
    return n;
}

void PlatformWrite(const char *buf, size_t size) {
    fake_platform.writes++;
    fake_platform.output.append(buf, size);
}
