// fake_platform.h -- the unit tests' platform, the only one in their link:
// standard input is a scripted string handed out in blocks of a chosen
// size, as a pipe or a terminal would, standard output is a string, a read
// or a write can be made to fail, the error stream is recorded, and the
// console's key is a counter whose read can be made to fail too.

#ifndef SQ_TESTS_FAKE_PLATFORM_H
#define SQ_TESTS_FAKE_PLATFORM_H

#include <stddef.h>

#include <string>

struct FakePlatform {
    std::string input;              // what is left to read
    size_t block = 1 << 20;         // the most one read hands out
    std::string output;             // everything written so far
    std::string output_at_read;     // 'output' as it stood at the latest read
    std::string output_at_wait;     // 'output' as it stood when the key was awaited
    int reads = 0;                  // calls of PlatformRead
    int writes = 0;                 // calls of PlatformWrite
    int read_error = 0;             // errno for the read after 'input' is used up, or 0
    int write_error = 0;            // errno for every write from now on, or 0
    bool at_console = false;        // what PlatformAtConsole answers
    int key_waits = 0;              // calls of PlatformWaitForKey
    std::string line_again;         // the line it would write again after a stop
    std::string errors;             // everything written to the error stream
    bool errors_to_stderr = false;  // whether it goes to the real one too, for a
                                    // run that ends in a death test's process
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
