// fake_platform.h -- the unit tests' stand-in for the console's platform
// file: standard input is a scripted string handed out in blocks of a chosen
// size, as a pipe or a terminal would, and standard output is a string.

#ifndef SQ_TESTS_FAKE_PLATFORM_H
#define SQ_TESTS_FAKE_PLATFORM_H

#include <stddef.h>

#include <string>

struct FakePlatform {
    std::string input;           // what is left to read
    size_t block;                // the most one read hands out
    std::string output;          // everything written so far
    std::string output_at_read;  // 'output' as it stood at the latest read
    int reads;                   // calls of PlatformRead
    int writes;                  // calls of PlatformWrite
};

extern FakePlatform fake_platform;

// Start afresh: hand on whatever an earlier test left in the output buffer,
// forget it, and let 'input' be all of standard input, read 'block' bytes at
// a time; then ConsoleInit, as the program does first.
void ResetFakePlatform(const std::string &input = "", size_t block = 1 << 20);

// Flush the output buffer and return everything written since the last
// reset or the last call.
std::string TakeOutput();

#endif
